function test_build_velsift(sourceRoot, cli, workFolder, compiledFile)
% matlab/build_velsift.m builds the module in Octave from the source tree
% into a fresh folder; every compile line has C++17 and the floating-point
% options; the module it made gives the command-line tool's bits. The
% sources and definitions it compiled are written to COMPILEDFILE, for the
% source list's check.
  folder = tempname(workFolder);
  mkdir(folder);
  removeFolder = onCleanup(@() rmdir(folder, 's'));

  % The compiler, wrapped to record every command mkoctfile runs.
  logFile = fullfile(folder, 'compiler.log');
  wrapper = fullfile(folder, 'cxx');
  handle = fopen(wrapper, 'w');
  fprintf(handle, '#!/bin/sh\nprintf ''%%s\\n'' "$*" >> "%s"\nexec %s "$@"\n', logFile, mkoctfile('-p', 'CXX'));
  fclose(handle);
  system(sprintf('chmod +x "%s"', wrapper));
  savedCxx = getenv('CXX');
  setenv('CXX', wrapper);
  restoreCxx = onCleanup(@() setenv('CXX', savedCxx));

  moduleFolder = fullfile(folder, 'module');
  addpath(fullfile(sourceRoot, 'matlab'));
  build_velsift(moduleFolder);
  rmpath(fullfile(sourceRoot, 'matlab'));
  setenv('CXX', savedCxx);
  for name = {'velsift.mex', 'velsift.m', 'Contents.m'}
    velsift_check(exist(fullfile(moduleFolder, name{1}), 'file') ~= 0, '%s was not made', name{1});
  end

  compiled = {};
  lines = strsplit(strtrim(fileread(logFile)), "\n");
  for k = 1:numel(lines)
    words = strsplit(lines{k}, ' ');
    if ~any(strcmp(words, '-c'))
      continue;  % the link
    end
    for flag = {'-std=c++17', '-ffp-contract=off', '-fno-fast-math', '-O2'}
      velsift_check(any(strcmp(words, flag{1})), 'a compile line lacks %s: %s', flag{1}, lines{k});
    end
    sources = words(~cellfun(@isempty, regexp(words, '\.(c|cc|cpp)$')));
    velsift_check(numel(sources) == 1, 'a compile line names %d sources: %s', numel(sources), lines{k});
    velsift_check(strncmp(sources{1}, [sourceRoot '/'], numel(sourceRoot) + 1), ...
                  'a source outside the tree: %s', sources{1});
    compiled{end + 1} = ['source ' sources{1}(numel(sourceRoot) + 2:end)];
    definitions = words(strncmp(words, '-DVELSIFT_', 10));
    compiled = [compiled, strcat('define ', cellfun(@(d) d(3:end), definitions, 'UniformOutput', false))];
  end
  velsift_check(numel(compiled) > 0, 'nothing was compiled (%s)', logFile);
  handle = fopen(compiledFile, 'w');
  fprintf(handle, '%s\n', compiled{:});
  fclose(handle);

  addpath(moduleFolder);
  velsift_match_cli(cli, fullfile(sourceRoot, 'tests', 'golden', 'decompositions.golden'), ...
                    fullfile(sourceRoot, 'data'), folder, moduleFolder);
  clear velsift;
  rmpath(moduleFolder);
end
