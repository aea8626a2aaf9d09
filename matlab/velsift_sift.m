function varargout = velsift_sift(varargin)
%VELSIFT_SIFT  Empirical mode decomposition with a stop rule and a report.
%   COLUMNS = velsift_sift(signal, settings)
%   [COLUMNS, REPORT] = velsift_sift(signal, settings)
%   decomposes the row vector SIGNAL (1 x N real doubles, N >= 1) into
%   IMFs and a residue as VELSIFT does, with the sifting of each IMF ended
%   by a stop rule and the decomposition by MATLAB emd's rules, and
%   reports what it did. The fixed rule with no decomposition-level rule
%   gives VELSIFT's bits exactly.
%
%   SETTINGS is a 1 x 1 struct; a missing field takes the default shown,
%   an unknown field is refused. Numbers are real double scalars, flags
%   true or false (or a double 0 or 1), text a char row in any case.
%     EndCondition           'none', 'extrapolation' (modified linear
%                            extrapolation) or 'mirror' (default).
%     Interpolation          envelopes: 'clamped', 'notaknot' (default;
%                            'spline' is the same, MATLAB's name),
%                            'natural' cubic splines, or 'pchip'.
%     MaxNumIMF              most IMFs, a whole number from 0 to
%                            2147483646 (default 10); COLUMNS has
%                            MaxNumIMF + 1 columns.
%     AutoIMF                true lets extrapolated ends stop early where
%                            too few extrema are left, as VELSIFT's
%                            automatic count does (default false).
%     StopRule               how the sifting of each IMF ends:
%                            'fixed'     SiftIterations passes;
%                            'cauchy'    (default) sum((h_prev - h).^2) /
%                                        sum(h_prev.^2) below
%                                        SiftRelativeTolerance (Huang et
%                                        al. 1998);
%                            'snumber'   SNumber passes in a row whose
%                                        counts of extrema and of zero
%                                        crossings differ by at most one
%                                        and do not change (Huang et al.
%                                        2003);
%                            'threshold' the mean envelope below Theta2
%                                        times the mode amplitude
%                                        everywhere and below Theta1 but
%                                        for an Alpha share of the samples
%                                        (Rilling, Flandrin and Goncalves
%                                        2003).
%     SiftIterations         the fixed rule's passes, whole >= 1 (default 10).
%     SiftMaxIterations      the other rules' most passes, whole >= 1
%                            (default 100).
%     SiftRelativeTolerance  finite, above 0 (default 0.2).
%     SNumber                whole >= 1 (default 4).
%     Theta1, Theta2         finite, above 0, Theta1 <= Theta2 (defaults
%                            0.05 and 0.5).
%     Alpha                  at least 0 and below 1 (default 0.05).
%     MaxNumExtrema          the decomposition ends when what is left has
%                            at most this many extrema: whole >= 0
%                            (default 1), or [] for no such rule.
%     MaxEnergyRatio         the decomposition ends when the signal's
%                            energy is more than this many dB above what
%                            is left: above 0 and at most 300 (default
%                            20), or [] or Inf for no such rule.
%     MeasureModes           true (default) measures each IMF for the
%                            report; false leaves those fields empty and,
%                            with the fixed rule and no decomposition-level
%                            rule, runs at VELSIFT's own speed.
%   Every rule is defined to the bit in velsift_sift.h and
%   docs/stop-rules.md of the sources.
%
%   Outputs:
%     COLUMNS  N x (MaxNumIMF + 1): the IMFs, the residue after them, and
%              zero columns after an early end (as VELSIFT's output).
%     REPORT   a struct:
%       NumIMF              K, the IMFs written; column K + 1 is the residue.
%       StopReason          why the decomposition ended: 'MaxNumIMF
%                           reached', 'too few extrema', 'MaxNumExtrema
%                           reached' or 'MaxEnergyRatio reached'.
%       NumSifting          K x 1, the sifting passes of each IMF.
%       SiftStopReason      K x 1 cell, why each IMF's sifting ended:
%                           'SiftIterations done', 'SiftRelativeTolerance
%                           met', 'SNumber met', 'threshold met' or
%                           'SiftMaxIterations reached'.
%       NumExtrema          K x 1, the extrema of each IMF.
%       NumZerocrossing     K x 1, its zero crossings.
%       MeanEnvelopeEnergy  K x 1, sum of squares of the mean envelope its
%                           last pass took away.
%       RelativeTolerance   K x 1, that energy over the energy of what the
%                           last pass started from.
%   The signal is never changed.
%
%   Errors carry identifiers velsift:sift:NAME for try/catch:
%     argumentCount, outputCount, badSignal (not a real double row vector
%     of at least one sample), badSettings (not a 1 x 1 struct),
%     unknownField (the message names the field), badEndCondition,
%     badInterpolation, badMaxNumIMF, badAutoIMF, badStopRule,
%     badSiftIterations, badSiftMaxIterations, badSiftRelativeTolerance,
%     badSNumber, badTheta1 (also Theta1 above Theta2), badTheta2,
%     badAlpha, badMaxNumExtrema, badMaxEnergyRatio, badMeasureModes (the
%     message names the field and what it takes), signalTooLong,
%     outOfMemory, and overflow (a finite signal whose envelopes
%     overflowed; see HELP VELSIFT).
%
%   Example:
%     t = 0:999;
%     x = sin(2*pi*t/25) + 0.5*sin(2*pi*t/180) + t/1000;
%     [c, report] = velsift_sift(x, struct('StopRule', 'cauchy'));
%     imf = c(:, 1:report.NumIMF);  residue = c(:, report.NumIMF + 1);
%     fixed = velsift_sift(x, struct('StopRule', 'fixed', 'MaxNumIMF', 5, ...
%                                    'MaxNumExtrema', [], 'MaxEnergyRatio', []));
%     isequal(fixed, velsift(x, 2, 2, 6, 10))   % true
%
%   Folders: this file holds the help text only, and the module beside it
%   is what runs (see HELP VELSIFT for the folders of a checkout).
%
%   See also VELSIFT, VELSIFT_EMD.

% Reached only when this help file is found before the module: say so rather
% than do nothing.
error('velsift:sift:helpFileOnly', ['velsift_sift: %s holds the help text only, and the module velsift_sift.%s ' ...
      'is not in its folder. Put the folder of the built module (build/octave in a checkout) ' ...
      'before this one on the path, e.g. addpath(''%s'', ''-end'') for this folder.'], ...
      [mfilename('fullpath') '.m'], mexext, fileparts(mfilename('fullpath')));
end
