// The members' decompositions: runEmd's, or runSift's under the call's
// record, and the decomposition-level rules the ensembles apply themselves
// where a member's decomposition goes on from a residue.
#ifndef VELSIFT_ENSEMBLE_DECOMPOSITION_H
#define VELSIFT_ENSEMBLE_DECOMPOSITION_H

#include <velsift/velsift.h>
#include <velsift/velsift_sift.h>
#include "ensemble/call.h"

namespace velsift {

// Whether the members' decompositions are runEmd's passes, which the
// ensembles may run a few modes per kernel call, going on from the
// envelopes of the call before: runEmd's own, or a record of the fixed rule
// without a decomposition-level rule (pchip envelopes too). Else each is
// one runSift call.
bool modeByMode(const Call &c);

// D(y, columns) with the call's rules and this autoIMF, as runEmd's call:
// y becomes the residue, *written the columns written. `modes` holds
// columns - 1 entries for runSift's report (unused without a record).
// Returns 1, or -1 when runSift ran out of its scratch.
int decompose(const Call &c, int columns, int autoIMF, double *y, double **cols,
              EmdWorkspace *ws, SiftModeReport *modes, int *written);

// Whether D(y, 2) stops before its first IMF: the record's maxNumExtrema, or
// the first pass finding too few knots (one pass tells). y is overwritten
// and cols (two columns) written. 1 or 0, -1 when memory ran out.
int stopsBeforeFirstImf(const Call &c, double *y, double **cols, EmdWorkspace *ws);

// What a worker holds for runSift beside its workspace, 0 without a record:
// the most scratch any call above allocates, and a report of K - 1 entries.
long long workerSiftBytes(const Call &c);

// The scratch of stopsBeforeFirstImf alone.
long long firstCheckScratchBytes(const Call &c);

// Whether a decomposition of a signal of energy `signalEnergy` ends at its
// residue r by the energy ratio rule (c.ratio 0: never).
bool endsByEnergyRatio(const Call &c, double signalEnergy, const double *r);

}  // namespace velsift

#endif
