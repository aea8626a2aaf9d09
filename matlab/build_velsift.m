function build_velsift(outputFolder)
%BUILD_VELSIFT  Compile the velsift MEX module with the host's mex command.
%   BUILD_VELSIFT compiles velsift from the C++ sources of this source tree
%   into velsift.<mexext> in the folder of this file, beside the help file
%   velsift.m. It runs in MATLAB and in GNU Octave alike.
%
%   BUILD_VELSIFT(OUTPUTFOLDER) writes the module into OUTPUTFOLDER and
%   copies velsift.m and the front end velsift_emd.m beside it.
%
%   The sources are those listed in cmake/module_sources.txt, the list the
%   Octave package builds from too. In MATLAB it needs a C++ compiler set up
%   for mex (run "mex -setup C++" once): MinGW-w64 or Microsoft Visual C++
%   on Windows, GCC on Linux, Clang on macOS; the module uses the 32-bit-index
%   compatibility API (-compatibleArrayDims). In Octave it needs Octave's
%   development files (mkoctfile). The code is compiled as C++17, without
%   fused multiply-add contraction and without fast-math (and with SSE2
%   rather than x87 on 32-bit x86), so that the results are the same bits as
%   those of every other build of velsift.
%
%   See also VELSIFT, MEX.

here = fileparts(mfilename('fullpath'));
root = fileparts(here);
if nargin < 1 || isempty(outputFolder)
    outputFolder = here;
end

isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if isOctave
    % computer() names the target, such as x86_64-pc-linux-gnu.
    processor = regexp(computer(), '^[^-]*', 'match', 'once');
    is32BitX86 = ~isempty(regexp(processor, '^i[3-6]86$', 'once'));
    isX86 = is32BitX86 || strcmp(processor, 'x86_64');
else
    arch = computer('arch');
    is32BitX86 = any(strcmp(arch, {'win32', 'glnx86'}));
    isX86 = is32BitX86 || any(strcmp(arch, {'win64', 'glnxa64', 'maci64'}));
end
conditions = {};
if isOctave
    conditions{end + 1} = 'octave';
end
if isX86
    conditions{end + 1} = 'x86';
end
[sources, definitions] = moduleSources(fullfile(root, 'cmake', 'module_sources.txt'), root, conditions);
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

if isOctave
    % Octave's mex is mkoctfile --mex, which takes the compiler's options
    % from the environment (replacing its defaults, hence -O2) and names
    % the output with -o.
    gnuFlags = ['-O2 -std=c++17 ' gnuFloatingPoint(is32BitX86)];
    savedFlags = getenv('CXXFLAGS');
    restoreFlags = onCleanup(@() setenv('CXXFLAGS', savedFlags));
    setenv('CXXFLAGS', strtrim([savedFlags ' ' gnuFlags]));
    hostName = 'Octave''s mkoctfile';
    flags = {};
    output = {'-o', fullfile(outputFolder, ['velsift.' mexext])};
else
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler)
        error('velsift:build', 'No C++ compiler is set up for mex: run "mex -setup C++" first.');
    end
    hostName = compiler.Name;
    if ~isempty(strfind(lower(compiler.Manufacturer), 'microsoft'))
        % Visual C++: precise floating point (no contraction, no
        % reassociation); its 32-bit code generation uses SSE2 by default.
        flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
    else
        % GCC (MinGW-w64 on Windows) and Clang take the same options; the
        % later -std wins over the one of mex's defaults.
        gnuFlags = ['-std=c++17 ' gnuFloatingPoint(is32BitX86)];
        flags = {['CXXFLAGS=$CXXFLAGS ' gnuFlags], ['CFLAGS=$CFLAGS ' gnuFlags]};
    end
    flags = [{'-compatibleArrayDims', '-O'}, flags];
    output = {'-outdir', outputFolder, '-output', 'velsift'};
end

if ~exist(outputFolder, 'dir')
    mkdir(outputFolder);
end
writeConfigured(fullfile(root, 'cmake', 'velsift_version.h.in'), ...
                fullfile(generated, 'velsift_version.h'), version{1}, releaseDate{1});
writeConfigured(fullfile(here, 'Contents.m.in'), fullfile(outputFolder, 'Contents.m'), ...
                version{1}, releaseDate{1});
fprintf('Building velsift.%s with %s\n', mexext, hostName);
mex(flags{:}, includes{:}, definitions{:}, output{:}, sources{:});

% The help file and the front end go beside the module.
for name = {'velsift.m', 'velsift_emd.m'}
    shipped = fullfile(here, name{1});
    if ~strcmp(fullfile(outputFolder, name{1}), shipped)
        copyfile(shipped, outputFolder);
    end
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

function flags = gnuFloatingPoint(is32BitX86)
% The floating-point options of every GCC and Clang build of velsift.
flags = '-ffp-contract=off -fno-fast-math';
if is32BitX86
    % SSE2 arithmetic, and a realigned stack for callers that keep only
    % 4-byte alignment.
    flags = [flags ' -msse2 -mfpmath=sse -mincoming-stack-boundary=2'];
end
end

function [sources, definitions] = moduleSources(listFile, root, conditions)
% The lines of the source list whose conditions all hold here: the sources
% as full paths and their NAME=VALUE words as -D options.
sources = {};
definitions = {};
lines = regexp(fileread(listFile), '\r?\n', 'split');
for k = 1:numel(lines)
    words = regexp(regexp(lines{k}, '^[^#]*', 'match', 'once'), '\S+', 'match');
    if isempty(words)
        continue;
    end
    required = {};
    defined = {};
    for w = 2:numel(words)
        if isempty(strfind(words{w}, '='))
            required{end + 1} = words{w}; %#ok<AGROW>
        else
            defined{end + 1} = ['-D' words{w}]; %#ok<AGROW>
        end
    end
    if all(ismember(required, conditions))
        sources{end + 1} = fullfile(root, words{1}); %#ok<AGROW>
        definitions = [definitions, defined]; %#ok<AGROW>
    end
end
if isempty(sources)
    error('velsift:build', 'No sources listed in %s.', listFile);
end
end
