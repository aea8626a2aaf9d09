function varargout = velsift_hht_mex(varargin)
%VELSIFT_HHT_MEX  Instantaneous amplitude and frequency of IMFs (engine of VELSIFT_HHT).
%   [AMPLITUDE, FREQUENCY] = velsift_hht_mex(IMF, FS, METHOD, ENDCONDITION, INTERPOLATION)
%   is the MEX module behind VELSIFT_HHT, which gives the Hilbert spectrum
%   with MATLAB hht's names and defaults; call that instead.
%
%   IMF is an N x K real double matrix, one IMF a column (N >= 3, no NaN
%   or Inf, no constant column). FS is the sample rate, a finite number
%   above 0. METHOD is 1 (hilbert), 2 (nht), 3 (dq) or 4 (gzc);
%   ENDCONDITION 0 (none), 1 (extrapolation) or 2 (mirror) and
%   INTERPOLATION 1 (clamped), 2 (not-a-knot), 3 (natural) or 4 (pchip)
%   are those of the AM-FM split of nht, dq and gzc (velsift_emd's
%   INFO.EndConditionCode and INFO.InterpolationCode). AMPLITUDE and
%   FREQUENCY are N x K: the instantaneous amplitude and the frequency in
%   cycles per sample times FS.
%
%   hilbert and nht take the discrete Fourier transform from the host's
%   own fft and ifft; dq and gzc use none and give the same bits as the C
%   library and the command line's --hht on every build.
%
%   Errors carry identifiers velsift:hht:NAME for try/catch:
%     argumentCount, outputCount, badImf, badSampleRate, badMethod,
%     badEndCondition, badInterpolation, tooShort (N < 3), tooLong,
%     tooManyImfs (more than 715827882), notFinite, constantColumn, hostFft (the host's fft or ifft failed),
%     outOfMemory, and overflow (IMFs or a sample rate near the end of the
%     double range).
%
%   Folders: this file holds the help text only, and the module beside it
%   is what runs (see HELP VELSIFT for the folders of a checkout).
%
%   See also VELSIFT_HHT, VELSIFT_EMD.

% Reached only when this help file is found before the module: say so rather
% than do nothing.
error('velsift:hht:helpFileOnly', ['velsift_hht_mex: %s holds the help text only, and the module velsift_hht_mex.%s ' ...
      'is not in its folder. Put the folder of the built module (build/octave in a checkout) ' ...
      'before this one on the path, e.g. addpath(''%s'', ''-end'') for this folder.'], ...
      [mfilename('fullpath') '.m'], mexext, fileparts(mfilename('fullpath')));
end
