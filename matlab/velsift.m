function varargout = velsift(varargin)
%VELSIFT  Empirical mode decomposition of a signal.
%   IMF = velsift(signal, toModifyBC, typeSpline, numIMF, numIteration)
%   decomposes the row vector SIGNAL into intrinsic mode functions (IMFs)
%   and a residue. Each IMF is extracted by exactly NUMITERATION sifting
%   passes: a pass finds the strict local maxima and minima, draws an upper
%   and a lower envelope through them with cubic splines, and subtracts the
%   mean of the two envelopes.
%
%   Arguments (all real double; arguments 2 to 5 are scalars, of which only
%   the first element is read; "truncated" below means toward zero):
%     signal        1 x N row vector of samples (not an array of more
%                   than two dimensions). Every |sample| below 1e200 is
%                   safe; see Magnitude below.
%     toModifyBC    end condition of the envelopes:
%                     0  none
%                     1  modified linear extrapolation
%                     2  mirror
%                   A fraction is truncated (1.7 counts as 1, -0.5 as 0);
%                   NaN and anything that truncates to another number are
%                   refused.
%     typeSpline    end condition of the cubic spline, a whole number
%                   (a fraction such as 2.5 is refused):
%                     1  clamped
%                     2  not-a-knot
%                     3  natural
%     numIMF        number of output columns (the IMFs and the residue).
%                   A fraction is truncated (3.7 gives 3 columns). If it
%                   truncates to 0 (0, 0.5, -0.5) or is negative, the count
%                   is chosen automatically: the largest k with 2^k <= N
%                   (9 for N = 1000). Only one that truncates to 0 also
%                   marks the count as automatic for the decomposition,
%                   which matters only for the early stop with
%                   toModifyBC 1. NaN, and values of 2^31 or more or of
%                   -2^31 - 1 or less, count as negative.
%     numIteration  sifting passes per IMF, a whole number from 1 to
%                   2147483647; a fraction (10.5) is refused.
%
%   Output:
%     IMF           N x numIMF real double matrix. Column 1 holds the first
%                   IMF, column 2 the second, and so on; the last column
%                   written holds the residue. When the residue has too few
%                   extrema to go on, the decomposition stops early and the
%                   columns after the residue are zero. The written columns
%                   add up, sample by sample and up to rounding, to SIGNAL.
%                   An empty signal (1 x 0) gives an empty 0 x numIMF
%                   matrix (0 x 0 with the automatic count). The input
%                   signal is never changed.
%
%   With an automatic count the line
%     Automatically determine number of IMF.....
%   is printed before the decomposition.
%
%   Magnitude: the envelopes are cubic splines, which can swing far beyond
%   the samples they pass through (most over long stretches without an
%   extremum), and sifting subtracts them again and again. Keep every
%   sample below 1e200 in magnitude: the worst signals tried stay finite
%   there with a wide margin, and overflow only near 1e300.
%   When a signal of finite samples still gives a value that is not finite
%   (samples near realmax, or one huge outlier), the call raises
%     ERROR : signal magnitude too large for the envelope arithmetic: ...
%   instead of returning it; scale such a signal down first. NaN and
%   infinite samples are decomposed as they are.
%
%   Time: a call takes time in proportion to N x (numIMF - 1) x
%   numIteration, about 1.5 ns per sample and pass on a current x86-64
%   core (N = 100000, numIMF = 10, numIteration = 1000: 1.4 s).
%   A call has no progress hook, so Ctrl-C cannot stop it: in MATLAB and
%   Octave alike Ctrl-C takes effect only when it returns (the ensembles
%   VELSIFT_EEMD and VELSIFT_CEEMDAN do stop on it in Octave). Choose
%   numIteration with that in mind (velsift(x, 2, 2, 10, 2e9) on 1000
%   samples would run for about 15 hours).
%
%   Errors, checked in this order (the first problem found is raised).
%   Each carries an identifier, shown in brackets, for try/catch
%   (err.identifier); the text is as shown:
%     ERROR : number of arguments should be as 5   [velsift:argumentCount]
%     ERROR : signal must be a real double row vector.   [velsift:badSignal]
%     ERROR : toModifyBC must be a real double scalar.   [velsift:badToModifyBC]
%     ERROR : typeSpline must be a real double scalar.   [velsift:badTypeSpline]
%     ERROR : numIMF must be a real double scalar.   [velsift:badNumIMF]
%     ERROR : numIteration must be a real double scalar.   [velsift:badNumIteration]
%       (an argument that is not a real, full double array, or an empty
%       argument 2 to 5)
%     ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).
%       [velsift:badTypeSpline]
%     ERROR : Number of Iteration must be an integer more than 0.   [velsift:badNumIteration]
%     ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)
%       [velsift:badToModifyBC]
%     ERROR: the input must be row major   [velsift:columnSignal]
%       (a column vector of more than one sample)
%     ERROR : Input is a matrix, not an array.   [velsift:matrixSignal]
%       (also an array of more than two dimensions)
%     ERROR : signal is too long: at most 2147483647 samples with toModifyBC 0, 2147483645 with 1, 1073741825 with 2.
%       [velsift:signalTooLong]
%     ERROR : out of memory.   [velsift:outOfMemory]
%     ERROR : signal magnitude too large for the envelope arithmetic: the decomposition is not finite. Keep every |sample| below 1e200.
%       [velsift:overflow] (raised after the decomposition, see Magnitude)
%
%   Example:
%     t = 0:999;
%     x = sin(2*pi*t/25) + 0.5*sin(2*pi*t/180) + t/1000;
%     imf = velsift(x, 2, 2, 0, 10);   % 1000 x 9, prints the notice
%     max(abs(sum(imf, 2)' - x))       % rounding only
%     plot(t, imf(:, 1));
%
%   Folders: this file holds the help text only, and the module
%   (velsift.mex in Octave, velsift.mexw64 in MATLAB on Windows) beside it
%   is what runs; a module takes precedence over the .m file of its own
%   folder. In a source checkout, matlab/ holds the help file without the
%   module: add build/octave (where the build puts both) to the path, and
%   if you add matlab/ too (for the demos), add it behind the module's
%   folder with addpath('matlab', '-end'). Otherwise this file shadows the
%   module, and a call raises the error velsift:helpFileOnly saying so.
%   The source tree's matlab/velsift_demo.m (./demo.sh) decomposes the
%   bundled CO2 record.
%
%   See also VELSIFT_EMD, VELSIFT_EEMD, VELSIFT_CEEMDAN.

% Reached only when this help file is found before the module: say so rather
% than do nothing.
error('velsift:helpFileOnly', ['velsift: %s holds the help text only, and the module velsift.%s ' ...
      'is not in its folder. Put the folder of the built module (build/octave in a checkout) ' ...
      'before this one on the path, e.g. addpath(''%s'', ''-end'') for this folder.'], ...
      [mfilename('fullpath') '.m'], mexext, fileparts(mfilename('fullpath')));
end
