function build_velsift(outputFolder)
%BUILD_VELSIFT  Compile the velsift MEX module with MATLAB's mex command.
%   BUILD_VELSIFT compiles velsift from the C++ sources of this source tree
%   (gateway/, include/, core/, spline/) into velsift.<mexext> in the
%   folder of this file, beside the help file velsift.m.
%
%   BUILD_VELSIFT(OUTPUTFOLDER) writes the module into OUTPUTFOLDER and
%   copies velsift.m beside it.
%
%   It needs a C++ compiler set up for mex (run "mex -setup C++" once):
%   MinGW-w64 or Microsoft Visual C++ on Windows, GCC on Linux, Clang on
%   macOS. The module uses the 32-bit-index compatibility API
%   (-compatibleArrayDims). Floating point is compiled without fused
%   multiply-add contraction and without fast-math (and with SSE2 rather
%   than x87 on 32-bit x86), so that the results are the same bits as those
%   of every other build of velsift.
%
%   See also VELSIFT, MEX.

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1 || isempty(outputFolder)
    outputFolder = here;
end

sources = [ ...
    fullfile(root, 'gateway', {'mex_function.cpp', 'emd_arguments.cpp'}), ...
    fullfile(root, 'core', {'workspace.cpp', 'run_emd.cpp', 'end_conditions.cpp', ...
                            'passes_dispatch.cpp', 'passes_scalar.cpp'}), ...
    fullfile(root, 'spline', {'spline_work.cpp'})];
includes = {['-I' fullfile(root, 'gateway')], ['-I' fullfile(root, 'include', 'velsift')], ...
            ['-I' fullfile(root, 'core')], ['-I' fullfile(root, 'spline')]};

% The version is written only in project() of CMakeLists.txt. What a CMake
% build makes from it with configure_file is made here the same way: the
% header velsift_version.h that velsift.h includes, in a temporary folder,
% and Contents.m, which `ver` reads, beside the module.
cmakeLists = fileread(fullfile(root, 'CMakeLists.txt'));
version = regexp(cmakeLists, 'project\(velsift VERSION ([0-9.]+)', 'tokens', 'once');
releaseDate = regexp(cmakeLists, 'set\(VELSIFT_RELEASE_DATE ([^)\s]+)\)', 'tokens', 'once');
if isempty(version) || isempty(releaseDate)
    error('velsift:build', 'No project(velsift VERSION ...) or VELSIFT_RELEASE_DATE in %s.', ...
          fullfile(root, 'CMakeLists.txt'));
end
generated = tempname;
mkdir(generated);
removeGenerated = onCleanup(@() rmdir(generated, 's'));
includes{end + 1} = ['-I' generated];

compiler = mex.getCompilerConfigurations('C++', 'Selected');
if isempty(compiler)
    error('velsift:build', 'No C++ compiler is set up for mex: run "mex -setup C++" first.');
end
arch = computer('arch');
is32BitX86 = strcmp(arch, 'win32') || strcmp(arch, 'glnx86');
% On x86 the SSE2 build of the passes is the baseline; elsewhere (Apple
% Silicon, 64-bit ARM Linux) the scalar one, with the same bits.
if is32BitX86 || any(strcmp(arch, {'win64', 'glnxa64', 'maci64'}))
    sources{end + 1} = fullfile(root, 'core', 'passes_sse2.cpp');
    includes{end + 1} = '-DVELSIFT_WITH_SSE2=1';
end

if ~isempty(strfind(lower(compiler.Manufacturer), 'microsoft'))
    % Visual C++: precise floating point (no contraction, no reassociation);
    % its 32-bit code generation uses SSE2 by default.
    flags = {'COMPFLAGS=$COMPFLAGS /fp:precise'};
else
    % GCC (MinGW-w64 on Windows) and Clang take the same options.
    gnuFlags = '-ffp-contract=off -fno-fast-math';
    if is32BitX86
        % SSE2 arithmetic, and a realigned stack for callers that keep
        % only 4-byte alignment.
        gnuFlags = [gnuFlags ' -msse2 -mfpmath=sse -mincoming-stack-boundary=2'];
    end
    flags = {['CXXFLAGS=$CXXFLAGS ' gnuFlags], ['CFLAGS=$CFLAGS ' gnuFlags]};
end

if ~exist(outputFolder, 'dir')
    mkdir(outputFolder);
end
writeConfigured(fullfile(root, 'cmake', 'velsift_version.h.in'), ...
                fullfile(generated, 'velsift_version.h'), version{1}, releaseDate{1});
writeConfigured(fullfile(here, 'Contents.m.in'), fullfile(outputFolder, 'Contents.m'), ...
                version{1}, releaseDate{1});
fprintf('Building velsift.%s with %s\n', mexext, compiler.Name);
mex('-compatibleArrayDims', '-O', flags{:}, includes{:}, ...
    '-outdir', outputFolder, '-output', 'velsift', sources{:});

helpFile = fullfile(here, 'velsift.m');
if ~strcmp(fullfile(outputFolder, 'velsift.m'), helpFile)
    copyfile(helpFile, outputFolder);
end
fprintf('Built %s\n', fullfile(outputFolder, ['velsift.' mexext]));
end

function writeConfigured(template, target, version, releaseDate)
% What CMake's configure_file(... @ONLY) writes, for the two names used.
text = fileread(template);
text = strrep(text, '@PROJECT_VERSION@', version);
text = strrep(text, '@VELSIFT_RELEASE_DATE@', releaseDate);
fid = fopen(target, 'w');
if fid < 0
    error('velsift:build', 'Cannot write %s.', target);
end
fprintf(fid, '%s', text);
fclose(fid);
end
