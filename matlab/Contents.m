% velsift: empirical mode decomposition
% Version 1.0.0 22-Dec-2026
%
% Decomposition
%   velsift       - Empirical mode decomposition of a signal (MEX module).
%
% Demonstration (source folder)
%   velsift_demo  - Decompose the weekly Mauna Loa CO2 record and plot it.
%
% Building from source (source folder)
%   build_velsift - Compile velsift with MATLAB's mex command.
%
% The Windows release holds the compiled modules velsift.mexw64 (64-bit)
% and velsift.mexw32 (32-bit), this file, velsift.m, README.md, LICENSE and
% SHA256SUMS.
