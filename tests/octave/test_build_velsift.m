function test_build_velsift(sourceRoot, cli, workFolder)
% matlab/build_velsift.m builds the modules velsift, velsift_eemd,
% velsift_ceemdan, velsift_sift and velsift_hht_mex in Octave from the source tree into a fresh folder, each
% with its help file; every compile line has C++17 and the floating-point
% options; the modules it made give the command-line tool's bits.
  folder = tempname(workFolder);
  mkdir(folder);
  removeFolder = onCleanup(@() rmdir(folder, 's'));
  [wrapper, logFile] = velsift_compiler_log(folder);
  savedCxx = getenv('CXX');
  restoreCxx = onCleanup(@() setenv('CXX', savedCxx));
  setenv('CXX', wrapper);

  moduleFolder = fullfile(folder, 'module');
  addpath(fullfile(sourceRoot, 'matlab'));
  build_velsift(moduleFolder);
  rmpath(fullfile(sourceRoot, 'matlab'));
  setenv('CXX', savedCxx);
  modules = {'velsift', 'velsift_eemd', 'velsift_ceemdan', 'velsift_sift', 'velsift_hht_mex'};
  for name = [strcat(modules, '.mex'), strcat(modules, '.m'), {'velsift_emd.m', 'velsift_hht.m', 'Contents.m'}]
    velsift_check(exist(fullfile(moduleFolder, name{1}), 'file') ~= 0, '%s was not made', name{1});
  end
  velsift_check_compile_lines(logFile, sourceRoot);

  addpath(moduleFolder);
  velsift_match_cli(cli, fullfile(sourceRoot, 'tests', 'golden', 'decompositions.golden'), ...
                    fullfile(sourceRoot, 'data'), folder, moduleFolder);
  % velsift_hht over the module built here.
  [~, ~, ~, frequency] = velsift_hht(cos(2 * pi * (0:399)' / 8), 1, 'Method', 'gzc');
  velsift_check(strcmp(which('velsift_hht_mex'), fullfile(moduleFolder, 'velsift_hht_mex.mex')) && ...
                abs(frequency(200) - 1 / 8) < 1e-9, 'velsift_hht over %s: %g', which('velsift_hht_mex'), frequency(200));
  clear velsift velsift_eemd velsift_ceemdan velsift_sift velsift_hht_mex;
  rmpath(moduleFolder);
end
