"""What a decomposition of one channel did."""
from collections.abc import Mapping
from dataclasses import dataclass

# runSift's VELSIFT_MODE_* and VELSIFT_END_* codes, by name.
SIFT_STOP_REASONS = {1: "fixed count", 2: "tolerance", 3: "s-number", 4: "threshold",
                     5: "sift_max_iterations"}
STOP_REASONS = {1: "max_num_imf reached", 2: "too few extrema", 3: "max_num_extrema",
                4: "max_energy_ratio"}


@dataclass(slots=True)
class Info:
    """The report of one channel.

    method             'emd', 'eemd' or 'ceemdan'.
    settings           the keywords in force, defaults filled in, a read-only
                       mapping (max_num_imf the limit in force, automatic or
                       given).
    num_imf            the IMFs of this channel (rows of imfs before any
                       zero rows of a longer channel).
    num_sifts          the sifting passes of each IMF (for eemd and
                       ceemdan those of each member's).
    sift_stop_reasons  why the sifting of each IMF stopped: 'fixed count',
                       'tolerance', 's-number', 'threshold' or
                       'sift_max_iterations' (the rule not met by then).
    stop_reason        why the decomposition ended: 'max_num_imf reached',
                       'too few extrema', 'max_num_extrema' or
                       'max_energy_ratio'.
    With emd, of each IMF h and the mean envelope d its last pass took
    away (docs/stop-rules.md); None with eemd and ceemdan and with
    emd(..., measure=False):
    num_extrema        the extrema of h (MATLAB's NumExtrema).
    num_zerocrossing   its zero crossings (NumZerocrossing).
    mean_envelope_energy  the sum of d * d (MeanEnvelopeEnergy).
    relative_tolerance    that sum over the sum of squares of h before the
                       pass, the Cauchy rule's measure (RelativeTolerance).
    """
    method: str
    settings: Mapping
    num_imf: int
    num_sifts: tuple
    sift_stop_reasons: tuple
    stop_reason: str
    num_extrema: tuple | None = None
    num_zerocrossing: tuple | None = None
    mean_envelope_energy: tuple | None = None
    relative_tolerance: tuple | None = None

    @property
    def stopped_early(self):
        """True when the decomposition ended before max_num_imf IMFs."""
        return self.stop_reason != "max_num_imf reached"
