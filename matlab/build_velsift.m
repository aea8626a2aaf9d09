function build_velsift(outputFolder)
%BUILD_VELSIFT  Compile the MEX modules of velsift with the host's mex command.
%   BUILD_VELSIFT compiles velsift, velsift_eemd, velsift_ceemdan,
%   velsift_sift and velsift_hht_mex from the C++ sources of this source
%   tree into NAME.<mexext> in the folder of this file, beside their help
%   files NAME.m. It runs in MATLAB and in GNU Octave alike.
%
%   BUILD_VELSIFT(OUTPUTFOLDER) writes the modules into OUTPUTFOLDER and
%   copies their help files and the front ends velsift_emd.m and
%   velsift_hht.m beside them.
%
%   The modules and their sources are those listed in
%   cmake/module_sources.txt, the list CMake and the Octave package build
%   from too; each module is one mex call. In MATLAB it needs a C++ compiler set up
%   for mex (run "mex -setup C++" once): MinGW-w64 or Microsoft Visual C++
%   on Windows, GCC on Linux, Clang on macOS; the modules use the
%   32-bit-index compatibility API (-compatibleArrayDims). velsift_eemd and
%   velsift_ceemdan run worker threads (std::thread): with MinGW-w64 they
%   need a MinGW-w64 with the posix thread model, which the build checks
%   before it compiles them. In Octave it needs Octave's development files
%   (mkoctfile). The code is compiled as C++17, without fused multiply-add
%   contraction and without fast-math (and with SSE2 rather than x87 on
%   32-bit x86), so that the results are the same bits as those of every
%   other build of velsift.
%
%   See also VELSIFT, VELSIFT_EEMD, VELSIFT_CEEMDAN, MEX.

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
machine = {};
if isOctave
    machine{end + 1} = 'octave';
else
    machine{end + 1} = 'matlab';
end
if isX86
    machine{end + 1} = 'x86';
end
listFile = fullfile(root, 'cmake', 'module_sources.txt');
[modules, lines] = readSourceList(listFile);
% The sources name each other from the source root and the public headers
% from include/ (<velsift/velsift.h>).
includes = {['-I' root], ['-I' fullfile(root, 'include')]};

% The version is written only in project() of CMakeLists.txt. What a CMake
% build makes from it with configure_file is made here the same way: the
% header velsift/velsift_version.h that velsift.h includes, in a temporary
% folder, and Contents.m, which `ver` reads, beside the modules.
cmakeLists = fileread(fullfile(root, 'CMakeLists.txt'));
version = regexp(cmakeLists, 'project\(velsift VERSION ([0-9.]+)', 'tokens', 'once');
releaseDate = regexp(cmakeLists, 'set\(VELSIFT_RELEASE_DATE ([^)\s]+)\)', 'tokens', 'once');
if isempty(version) || isempty(releaseDate)
    error('velsift:build', 'No project(velsift VERSION ...) or VELSIFT_RELEASE_DATE in %s.', ...
          fullfile(root, 'CMakeLists.txt'));
end
generated = tempname;
mkdir(generated);
mkdir(generated, 'velsift');
removeGenerated = onCleanup(@() rmdir(generated, 's'));
includes{end + 1} = ['-I' generated];

% velsift_eemd and velsift_ceemdan start std::threads; what each compiler
% needs for them is said with its options.
isMinGW = false;
if isOctave
    % Octave's mex is mkoctfile --mex, which takes the compiler's options
    % from the environment (replacing its defaults, hence -O2) and names
    % the output with -o. For the threads it adds nothing: mkoctfile puts
    % the -pthread that Octave was built with (its XTRA_CXXFLAGS) on every
    % compile and link line, and the modules run inside Octave, which has
    % the threads library loaded in any case.
    gnuFlags = ['-O2 -std=c++17 ' gnuFloatingPoint(is32BitX86)];
    savedFlags = getenv('CXXFLAGS');
    restoreFlags = onCleanup(@() setenv('CXXFLAGS', savedFlags));
    setenv('CXXFLAGS', strtrim([savedFlags ' ' gnuFlags]));
    hostName = 'Octave''s mkoctfile';
    flags = {};
else
    compiler = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(compiler)
        error('velsift:build', 'No C++ compiler is set up for mex: run "mex -setup C++" first.');
    end
    hostName = compiler.Name;
    if ~isempty(strfind(lower(compiler.Manufacturer), 'microsoft'))
        % Visual C++: precise floating point (no contraction, no
        % reassociation); its 32-bit code generation uses SSE2 by default.
        % std::thread needs no option.
        flags = {'COMPFLAGS=$COMPFLAGS /std:c++17 /fp:precise'};
    else
        % GCC (MinGW-w64 on Windows) and Clang take the same options; the
        % later -std wins over the one of mex's defaults.
        gnuFlags = ['-std=c++17 ' gnuFloatingPoint(is32BitX86)];
        isMinGW = ~isempty(strfind(lower(compiler.Name), 'mingw'));
        if isMinGW
            % MinGW's runtime linked in: otherwise a module that starts a
            % std::thread imports libwinpthread-1.dll, which MATLAB does
            % not ship.
            linkFlags = '-static';
        else
            % -pthread on the compile and the link line, where glibc before
            % 2.34 keeps the threads in a library of their own.
            gnuFlags = [gnuFlags ' -pthread'];
            linkFlags = '-pthread';
        end
        flags = {['CXXFLAGS=$CXXFLAGS ' gnuFlags], ['CFLAGS=$CFLAGS ' gnuFlags], ...
                 ['LDFLAGS=$LDFLAGS ' linkFlags]};
    end
    flags = [{'-compatibleArrayDims', '-O'}, flags];
end

if ~exist(outputFolder, 'dir')
    mkdir(outputFolder);
end
writeConfigured(fullfile(root, 'cmake', 'velsift_version.h.in'), ...
                fullfile(generated, 'velsift', 'velsift_version.h'), version{1}, releaseDate{1});
writeConfigured(fullfile(here, 'Contents.m.in'), fullfile(outputFolder, 'Contents.m'), ...
                version{1}, releaseDate{1});
threadsChecked = false;
for m = 1:numel(modules)
    name = modules(m).name;
    [sources, definitions] = moduleSources(lines, [machine, modules(m).conditions], root, name, listFile);
    if isMinGW && ~threadsChecked && any(strcmp(modules(m).conditions, 'ensemble'))
        requireStdThread(flags, generated, hostName);
        threadsChecked = true;
    end
    if isOctave
        output = {'-o', fullfile(outputFolder, [name '.' mexext])};
    else
        output = {'-outdir', outputFolder, '-output', name};
    end
    fprintf('Building %s.%s with %s\n', name, mexext, hostName);
    mex(flags{:}, includes{:}, definitions{:}, output{:}, sources{:});

    helpFile = fullfile(here, [name '.m']);
    if ~strcmp(fullfile(outputFolder, [name '.m']), helpFile)
        copyfile(helpFile, outputFolder);
    end
    fprintf('Built %s\n', fullfile(outputFolder, [name '.' mexext]));
end

% The front ends over the modules go beside them.
frontEnds = {'velsift_emd.m', 'velsift_hht.m'};
for k = 1:numel(frontEnds)
    frontEnd = fullfile(here, frontEnds{k});
    if ~strcmp(fullfile(outputFolder, frontEnds{k}), frontEnd)
        copyfile(frontEnd, outputFolder);
    end
end
end

function requireStdThread(flags, folder, hostName)
% A MinGW-w64 of the win32 thread model has no std::thread; velsift_eemd
% and velsift_ceemdan cannot be built with it. One small unit tells, before
% the long compile lines would.
probe = fullfile(folder, 'thread_probe.cpp');
fid = fopen(probe, 'w');
if fid < 0
    error('velsift:build', 'Cannot write %s.', probe);
end
fprintf(fid, '#include <thread>\nvoid velsiftThreadProbe() { std::thread t([] {}); t.join(); }\n');
fclose(fid);
try
    mex(flags{:}, '-c', '-outdir', folder, probe);
catch
    error('velsift:build', ['%s has no std::thread, which velsift_eemd and velsift_ceemdan ' ...
          'need: they need a MinGW-w64 with the posix thread model (one of the win32 thread ' ...
          'model has no std::thread).'], hostName);
end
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

function [modules, lines] = readSourceList(listFile)
% The "module NAME CONDITION..." lines of the source list, as a struct array
% of name and conditions, and its other lines, each as a cell of words.
modules = struct('name', {}, 'conditions', {});
lines = {};
text = regexp(fileread(listFile), '\r?\n', 'split');
for k = 1:numel(text)
    words = regexp(regexp(text{k}, '^[^#]*', 'match', 'once'), '\S+', 'match');
    if isempty(words)
        continue;
    end
    if strcmp(words{1}, 'module')
        if numel(words) < 2
            error('velsift:build', 'A module line without a name in %s.', listFile);
        end
        modules(end + 1) = struct('name', words{2}, 'conditions', {words(3:end)}); %#ok<AGROW>
    else
        lines{end + 1} = words; %#ok<AGROW>
    end
end
if isempty(modules)
    error('velsift:build', 'No modules listed in %s.', listFile);
end
end

function [sources, definitions] = moduleSources(lines, conditions, root, name, listFile)
% The source lines whose conditions are all among CONDITIONS: the sources
% as full paths and their NAME=VALUE words as -D options.
sources = {};
definitions = {};
for k = 1:numel(lines)
    words = lines{k};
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
    error('velsift:build', 'No sources of %s listed in %s.', name, listFile);
end
end
