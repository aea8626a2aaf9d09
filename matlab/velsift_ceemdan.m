function varargout = velsift_ceemdan(varargin)
%VELSIFT_CEEMDAN  Complete ensemble EMD with adaptive noise (CEEMDAN) of a signal.
%   IMF = velsift_ceemdan(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble)
%   IMF = velsift_ceemdan(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble, seed)
%   IMF = velsift_ceemdan(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble, seed, numThreads)
%   IMF = velsift_ceemdan(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble, seed, numThreads, pairs)
%   IMF = velsift_ceemdan(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble, seed, numThreads, pairs, settings)
%   decomposes the row vector SIGNAL by CEEMDAN in the improved form of
%   Colominas, Schlotthauer and Torres 2014: stage k adds to the current
%   residue the k-th IMF of each member's noise w_i, scaled by
%   noiseStrength (times std(signal) in stage 1, divided by the std of the
%   noise's first IMF; times the std of the residue later), and takes the
%   mean over the members of the local mean (the residue after one IMF of
%   VELSIFT's sifting) as the next residue; the mode is the difference.
%   It stops when the residue has too few extrema for another IMF, or after
%   numIMF - 1 modes. The modes and the last residue add up to SIGNAL.
%
%   Arguments 1 to 5 are VELSIFT's, checked as VELSIFT checks them (see
%   HELP VELSIFT):
%     signal        1 x N row vector of real doubles, all finite (a NaN
%                   or an infinity would spread through std(signal) into
%                   every member).
%     toModifyBC    0 none, 1 modified linear extrapolation, 2 mirror.
%     typeSpline    1 clamped, 2 not-a-knot, 3 natural.
%     numIMF        output columns; 0 or negative: the largest k with
%                   2^k <= N, and the notice below is printed.
%     numIteration  sifting passes per IMF, an integer >= 1.
%   The further arguments (real double scalars unless said otherwise):
%     noiseStrength the noise's size in standard deviations of SIGNAL:
%                   finite, at least 0 (0.2 is usual).
%     ensemble      either the number of members E, a whole number >= 1,
%                   whose noise is generated from SEED; or an E x N matrix
%                   whose row i is member i's noise, used as given (finite;
%                   no SEED then). A 1 x 1 ENSEMBLE is always the count,
%                   also for N = 1: give one sample of noise per member as
%                   an E x 1 matrix with E >= 2.
%     seed          seed of the generated noise, a whole number from 0 to
%                   2^53 (default 0; [] also gives the default).
%     numThreads    worker threads, a whole number from 0 to 1024; 0 (the
%                   default; also []) uses all cores.
%     pairs         complementary pairs: true (or 1) makes member 2j + 1's
%                   noise the negation of member 2j's, so that each pair's
%                   noise cancels exactly; false (or 0, the default; also
%                   []) takes every member's own. A logical scalar or a
%                   real double scalar 0 or 1, true only with generated
%                   noise and an even count E. Give [] for seed and
%                   numThreads to keep their defaults, e.g.
%                   velsift_ceemdan(x, 2, 2, 0, 10, 0.2, 100, [], [], true).
%     settings      the members' sifting: [] (the default, as when left
%                   out) or a 1 x 1 struct of VELSIFT_SIFT's fields (see
%                   HELP VELSIFT_SIFT), e.g. struct('StopRule', 'cauchy').
%                   A field left out keeps the positional argument's value
%                   (EndCondition: toModifyBC, Interpolation: typeSpline,
%                   SiftIterations: numIteration) or the ensemble's own
%                   rules (StopRule 'fixed', MaxNumExtrema and
%                   MaxEnergyRatio off), not VELSIFT_SIFT's defaults; the
%                   rules' parameters are VELSIFT_SIFT's (SiftMaxIterations
%                   100, SiftRelativeTolerance 0.2, SNumber 4, Theta1 0.05,
%                   Theta2 0.5, Alpha 0.05). A field given wins over its
%                   positional argument: 'Interpolation' 'pchip' gives the
%                   members pchip envelopes. 'MaxNumIMF' and 'AutoIMF' are
%                   refused: numIMF alone gives the columns. So
%                   velsift_ceemdan(x, 1, 2, 8, 10, 0.2, 100, 0, [], false, struct('StopRule', 'cauchy'))
%                   sifts each member's IMFs by the Cauchy rule (tolerance
%                   0.2, at most 100 passes) with extrapolated ends,
%                   not-a-knot splines and 8 columns. An empty struct gives
%                   the bits of the call without it.
%                   MaxNumExtrema and MaxEnergyRatio also end the stages:
%                   before stage k, when the residue has at most that many
%                   extrema or the signal's energy is more than that many dB
%                   above the residue's (velsift_ensemble.h defines both).
%
%   Output:
%     IMF           N x numIMF real double matrix: the modes, then zero
%                   columns after an early stop, and the last residue
%                   always in the last column. An empty signal gives an
%                   empty 0 x numIMF matrix (0 x 0 with the automatic
%                   count). The input signal is never changed.
%
%   With an automatic count the line
%     Automatically determine number of IMF.....
%   is printed once every argument is accepted, just before the
%   decomposition.
%
%   Noise and threads: member i's generated noise is a function of SEED and
%   i alone, made with integer arithmetic and +, -, *, / and sqrt only, so
%   every build gives the same bits; the members run on worker threads and
%   each stage's mean is added up in member order, so any numThreads gives
%   the same bits.
%   The result is bit for bit that of the command line
%     velsift --method ceemdan --ensemble E --noise-strength S --seed R ...
%   (with --pairs for pairs true; --noise FILE, with N rows and E columns,
%   for a matrix ENSEMBLE; --stop R and its options, --spline pchip,
%   --max-extrema and --max-energy-ratio for the fields of SETTINGS).
%
%   Ctrl-C: in Octave it stops a running call within about 50 ms (the
%   members in flight end first) with the error velsift:ceemdan:interrupted
%   below, and no result. MATLAB documents no way for a MEX file to see a
%   pending Ctrl-C (the calls that read it are outside the MEX API, with
%   no promise that they stay), so the MATLAB modules do not ask: there
%   Ctrl-C takes effect when the call returns. VELSIFT itself has no such
%   hook in either host.
%
%   Errors, checked in this order (the first problem found is raised).
%   Each carries an identifier, shown in brackets, for try/catch
%   (err.identifier); the text is as shown:
%     ERROR : number of arguments should be 7 to 11   [velsift:ceemdan:argumentCount]
%     the errors of VELSIFT on arguments 1 to 5, in VELSIFT's order, with
%       VELSIFT's mnemonics under velsift:ceemdan (velsift:ceemdan:badSignal, ...)
%     ERROR : noiseStrength must be a real double scalar, finite and at least 0.   [velsift:ceemdan:badNoiseStrength]
%     ERROR : ensemble must be a whole number from 1 to 2147483647, or an E x N real double matrix of noise with one row per member.
%       [velsift:ceemdan:badEnsemble]
%     ERROR : ensemble noise must have N columns, one per sample of the signal.   [velsift:ceemdan:noiseColumns]
%     ERROR : ensemble noise must be finite (no NaN or Inf).   [velsift:ceemdan:nonFiniteNoise]
%     ERROR : seed must be absent or [] when ensemble holds the noise.   [velsift:ceemdan:seedWithNoise]
%     ERROR : seed must be a whole number from 0 to 9007199254740992 (2^53), or [].   [velsift:ceemdan:badSeed]
%     ERROR : numThreads must be a whole number from 0 to 1024 (0 for all cores), or [].   [velsift:ceemdan:badNumThreads]
%     ERROR : pairs must be true or false (a logical scalar, or a real double scalar 0 or 1), or [].
%       [velsift:ceemdan:badPairs]
%     ERROR : pairs must be false or [] when ensemble holds the noise.   [velsift:ceemdan:pairsWithNoise]
%     ERROR : pairs needs an even ensemble: the members come in pairs of opposite noise.
%       [velsift:ceemdan:pairsOddEnsemble]
%     settings (argument 11) must be [] or a 1 x 1 struct of velsift_sift's fields, as in struct('StopRule', 'cauchy')
%       [velsift:ceemdan:badSettings]
%     settings fields 'MaxNumIMF' and 'AutoIMF' are not taken here: numIMF (argument 4) gives the columns, 0 for the automatic count
%       [velsift:ceemdan:settingsNumIMF]
%     the errors of VELSIFT_SIFT on the struct's fields, in the struct's order, with its
%       mnemonics under velsift:ceemdan (velsift:ceemdan:unknownField, velsift:ceemdan:badStopRule, ...)
%     VELSIFT's signalTooLong error, for a signal too long for the struct's EndCondition
%     ERROR : signal must be finite (no NaN or Inf) for an ensemble: the noise is scaled by its standard deviation. Sample K is NaN.
%       [velsift:ceemdan:nonFiniteSignal] (K the first such sample; or Inf, -Inf)
%     ERROR : out of memory.   [velsift:ceemdan:outOfMemory]
%     ERROR : ensemble result not finite: the decomposition of a stage's residue + scaled noise (or a mean over the members) overflowed.
%       CEEMDAN is safe while max|noise| < 1e200 and max|signal| * (1 + 1.5 * noiseStrength * max(sqrt(N), max|noise|)) < 1e200,
%       with max|noise| < 9 for generated noise; here the second is V.
%       [velsift:ceemdan:overflow] (when max|noise| < 1e200; else:)
%     ERROR : ensemble result not finite: the decomposition of the supplied noise overflowed.
%       CEEMDAN is safe while max|noise| < 1e200 and max|signal| * (1 + 1.5 * noiseStrength * max(sqrt(N), max|noise|)) < 1e200;
%       here max|noise| is V.   [velsift:ceemdan:overflow]
%     (both raised after the decomposition of a finite input; V is the call's value of the bound)
%     ERROR : interrupted: Ctrl-C stopped the ensemble before its end, so there is no result.
%       [velsift:ceemdan:interrupted] (Octave only, raised while the call runs)
%
%   Example:
%     t = 0:999;
%     x = sin(2*pi*t/25) + (mod(t, 250) < 60) .* sin(2*pi*t/4);
%     imf = velsift_ceemdan(x, 2, 2, 8, 10, 0.2, 100, 7);   % 1000 x 8
%     max(abs(sum(imf, 2)' - x))                            % rounding only
%     plot(t, imf(:, 1));
%
%   Folders: this file holds the help text only, and the module beside it
%   is what runs (see HELP VELSIFT for the folders of a checkout).
%
%   See also VELSIFT, VELSIFT_EMD, VELSIFT_EEMD.

% Reached only when this help file is found before the module: say so rather
% than do nothing.
error('velsift:ceemdan:helpFileOnly', ['velsift_ceemdan: %s holds the help text only, and the module velsift_ceemdan.%s ' ...
      'is not in its folder. Put the folder of the built module (build/octave in a checkout) ' ...
      'before this one on the path, e.g. addpath(''%s'', ''-end'') for this folder.'], ...
      [mfilename('fullpath') '.m'], mexext, fileparts(mfilename('fullpath')));
end
