function test_octave_package(sourceRoot, version, cli, workFolder, runDemo)
% scripts/make-octave-package.sh writes velsift-VERSION.tar.gz in Octave's
% package layout; pkg install builds it (every compile line with C++17 and
% the floating-point options) into a throw-away package prefix; after pkg
% load, velsift, velsift_eemd, velsift_ceemdan, velsift_sift and velsift_hht_mex are the package's modules, help prints each one's help, the modules give the
% command-line tool's bits, and (RUNDEMO) the demo finds its data in the
% package; pkg uninstall removes it all.
  folder = tempname(workFolder);
  mkdir(folder);
  removeFolder = onCleanup(@() rmdir(folder, 's'));

  [status, text] = system(sprintf('bash "%s" --out "%s" 2>&1', ...
                                  fullfile(sourceRoot, 'scripts', 'make-octave-package.sh'), folder));
  velsift_check(status == 0, 'make-octave-package.sh failed (%d): %s', status, text);
  tarball = fullfile(folder, sprintf('velsift-%s.tar.gz', version));
  velsift_check(exist(tarball, 'file') == 2, '%s was not made: %s', tarball, text);
  [status, listing] = system(sprintf('tar -tzf "%s"', tarball));
  velsift_check(status == 0, 'tar -t failed: %s', listing);
  top = sprintf('velsift-%s/', version);
  modules = {'velsift', 'velsift_eemd', 'velsift_ceemdan', 'velsift_sift', 'velsift_hht_mex'};
  for name = [{'DESCRIPTION', 'COPYING', 'INDEX', 'src/Makefile', 'src/module_sources.txt', ...
               'inst/velsift_emd.m', 'inst/velsift_hht.m', 'inst/velsift_demo.m', 'inst/velsift_ensemble_demo.m', ...
               'inst/data/co2_weekly.csv'}, strcat('inst/', modules, '.m')]
    velsift_check(any(strcmp(strsplit(listing, "\n"), [top name{1}])), 'the tarball lacks %s%s', top, name{1});
  end

  prefix = fullfile(folder, 'prefix');
  mkdir(prefix);
  pkg('prefix', fullfile(prefix, 'share'), fullfile(prefix, 'arch'));
  pkg('local_list', fullfile(prefix, 'list'));
  [wrapper, logFile] = velsift_compiler_log(folder);
  savedCxx = getenv('CXX');
  restoreCxx = onCleanup(@() setenv('CXX', savedCxx));
  setenv('CXX', wrapper);
  pkg('install', tarball);
  setenv('CXX', savedCxx);
  velsift_check_compile_lines(logFile, sourceRoot);

  ours = listed('velsift');
  velsift_check(numel(ours) == 1 && strcmp(ours{1}.version, version) ...
                && strncmp(ours{1}.dir, prefix, numel(prefix)), 'pkg list does not show velsift %s in %s', version, prefix);
  pkg('load', 'velsift');
  helpLines = {'VELSIFT  Empirical mode decomposition', 'VELSIFT_EEMD  Ensemble empirical mode decomposition', ...
               'VELSIFT_CEEMDAN  Complete ensemble EMD with adaptive noise', ...
               'VELSIFT_SIFT  Empirical mode decomposition with a stop rule and a report', ...
               'VELSIFT_HHT_MEX  Instantaneous amplitude and frequency of IMFs'};
  for k = 1:numel(modules)
    text = evalc(['help ' modules{k}]);
    velsift_check(~isempty(strfind(text, helpLines{k})), 'help %s: %s', modules{k}, text);
  end
  % The front end of the package runs the package's module.
  velsift_check(strncmp(which('velsift_emd'), prefix, numel(prefix)), 'velsift_emd is %s', which('velsift_emd'));
  signal = sin((0:299) / 5) + 0.4 * sin((0:299) / 23);
  [imf, residual] = velsift_emd(signal', 'MaxNumIMF', 2, 'EndCondition', 'extrapolation', 'SiftIterations', 10, ...
                                'MaxNumExtrema', [], 'MaxEnergyRatio', []);
  velsift_same_bits([imf residual], velsift(signal, 1, 2, 3, 10), 'velsift_emd of the package');
  velsift_check(strncmp(which('velsift_hht'), prefix, numel(prefix)), 'velsift_hht is %s', which('velsift_hht'));
  [~, ~, ~, frequency] = velsift_hht(imf, 1, 'Method', 'dq');
  [~, expected] = velsift_hht_mex(imf, 1, 3, 2, 2);
  velsift_same_bits(frequency, expected, 'velsift_hht of the package');
  velsift_match_cli(cli, fullfile(sourceRoot, 'tests', 'golden', 'decompositions.golden'), ...
                    fullfile(sourceRoot, 'data'), folder, fullfile(prefix, 'arch', ['velsift-' version]));
  if runDemo
    pngFile = fullfile(folder, 'velsift_demo.png');
    text = evalc('stats = velsift_demo('''', pngFile);');
    packaged = fullfile(prefix, 'share', ['velsift-' version], 'data', 'co2_weekly.csv');
    velsift_check(~isempty(strfind(text, [packaged ': 2284 samples'])), 'the demo did not read %s: %s', packaged, text);
    velsift_check(strcmp(stats(end).name, 'residue') && exist(pngFile, 'file') == 2, 'the demo made no figure');
    pngFile = fullfile(folder, 'velsift_ensemble_demo.png');
    evalc('stats = velsift_ensemble_demo('''', pngFile);');
    velsift_check(numel(stats) == 2 && exist(pngFile, 'file') == 2, 'the ensemble demo made no figure');
  end

  clear velsift velsift_eemd velsift_ceemdan velsift_sift velsift_hht_mex;
  pkg('unload', 'velsift');
  pkg('uninstall', 'velsift');
  % Octave notices a changed folder by its time stamp, to the second: a
  % folder removed within the second it was last read can stay cached.
  rehash();
  velsift_check(isempty(listed('velsift')), 'velsift is still listed after pkg uninstall');
  for k = 1:numel(modules)
    velsift_check(exist(modules{k}) == 0, '%s is still found after pkg uninstall: %s', modules{k}, which(modules{k}));
  end
  for part = {'share', 'arch'}
    left = dir(fullfile(prefix, part{1}));
    velsift_check(numel(left) <= 2, 'pkg uninstall left %s in %s', strjoin({left(3:end).name}, ', '), part{1});
  end
  printf('test_octave_package: %s installed, loaded, matched and uninstalled\n', tarball);
end

function found = listed(name)
% The packages of that name that pkg list shows (Debian's own may be there too).
  installed = pkg('list');
  found = installed(cellfun(@(p) strcmp(p.name, name), installed));
end
