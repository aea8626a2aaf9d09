function velsift_match_cli(cli, goldenFile, dataFolder, workFolder, moduleFolder)
% velsift_match_cli(CLI, GOLDENFILE, DATAFOLDER, WORKFOLDER, MODULEFOLDER)
% checks that velsift, velsift_eemd and velsift_ceemdan on the path are the
% modules in MODULEFOLDER and that they give the doubles of the command-line
% tool CLI, bit for bit: velsift on the golden signals stored in full in
% GOLDENFILE and on the bundled data, the ensembles with generated noise on
% a few of them, on one and on two threads, and on a single sample.
  for name = {'velsift', 'velsift_eemd', 'velsift_ceemdan'}
    where = which(name{1});
    velsift_check(strncmp(where, moduleFolder, numel(moduleFolder)) && strcmp(where(end-3:end), '.mex'), ...
                  '%s is "%s", not the module in %s', name{1}, where, moduleFolder);
  end

  signals = goldenSignals(goldenFile);
  names = fieldnames(signals);
  velsift_check(numel(names) >= 3, 'only %d signals stored in full in %s', numel(names), goldenFile);
  % {golden signal name or data file, bc, spline, imfs, iterations}: every
  % end condition and spline kind on the first, a few on the others.
  cases = {};
  for bc = 0:2
    for spline = 1:3
      cases(end + 1, :) = {names{1}, bc, spline, 5, 10};
    end
  end
  cases(end + 1, :) = {names{2}, 1, 2, 5, 10};
  cases(end + 1, :) = {names{3}, 2, 3, 0, 3};
  cases(end + 1, :) = {fullfile(dataFolder, 'co2_weekly.csv'), 1, 2, 0, 10};
  cases(end + 1, :) = {fullfile(dataFolder, 'two_tones.csv'), 2, 1, 6, 10};
  % The same (or the samples themselves), then the ensemble's method,
  % members, strength, seed and threads.
  ensembles = {
    names{1},                             2, 2, 5, 10, 'eemd',    6, 0.2,  7,  1
    names{1},                             2, 2, 5, 10, 'eemd',    6, 0.2,  7,  2
    fullfile(dataFolder, 'two_tones.csv'), 1, 3, 0, 8,  'eemd',    5, 0.35, 3,  2
    names{2},                             1, 2, 4, 10, 'ceemdan', 4, 0.2,  11, 1
    names{2},                             1, 2, 4, 10, 'ceemdan', 4, 0.2,  11, 2
    names{3},                             0, 1, 0, 5,  'ceemdan', 8, 0.1,  0,  2
    0.5,                                  2, 2, 3, 10, 'ceemdan', 4, 0.2,  5,  2
  };

  input = fullfile(workFolder, 'match_cli_input.csv');
  output = fullfile(workFolder, 'match_cli_output.csv');
  for k = 1:rows(cases) + rows(ensembles)
    if k <= rows(cases)
      [source, bc, spline, imfs, iterations] = cases{k, :};
      more = {};
    else
      [source, bc, spline, imfs, iterations, method, members, strength, seed, threads] = ...
          ensembles{k - rows(cases), :};
      more = {struct('method', method, 'members', members, 'strength', strength, 'seed', seed, 'threads', threads)};
    end
    if isnumeric(source) || isfield(signals, source)
      if isnumeric(source)
        signal = source;
        source = sprintf('%d samples', numel(signal));
      else
        signal = signals.(source);
      end
      handle = fopen(input, 'w');
      velsift_check(handle >= 0, 'cannot write %s', input);
      fprintf(handle, '%.17g\n', signal);
      fclose(handle);
      file = input;
    else
      file = source;
      signal = dlmread(file);
      signal = signal(:)';
    end
    what = sprintf('%s --bc %d --spline %d --imfs %d --iterations %d', source, bc, spline, imfs, iterations);
    if ~isempty(more)
      what = sprintf('%s --method %s --ensemble %d --seed %d --threads %d', what, method, members, seed, threads);
    end
    velsift_same_as_cli(cli, what, file, signal, bc, spline, imfs, iterations, output, more{:});
  end
  delete(output);
  if exist(input, 'file')
    delete(input);
  end
  printf('velsift_match_cli: %d decompositions and %d ensembles of the modules in %s identical to the tool''s\n', ...
         rows(cases), rows(ensembles), moduleFolder);
end

function signals = goldenSignals(goldenFile)
% The input of each case stored in full ("in" lines of hex floats), by name.
  signals = struct();
  name = '';
  lines = strsplit(fileread(goldenFile), "\n");
  for k = 1:numel(lines)
    words = strsplit(strtrim(lines{k}), ' ');
    if strcmp(words{1}, 'case')
      name = words{2};
    elseif strcmp(words{1}, 'in') && ~isfield(signals, name)
      signals.(name) = cellfun(@hexFloat, words(2:end));
    end
  end
end

function value = hexFloat(text)
% A C99 hex float ("%a", such as -0x1.c7cf2de237a7p-4), exactly: the
% significand has at most 53 bits.
  negative = text(1) == '-';
  if negative
    text = text(2:end);
  end
  p = find(text == 'p', 1);
  velsift_check(numel(text) >= 3 && strncmp(text, '0x', 2) && ~isempty(p), 'not a hex float: "%s"', text);
  significand = hex2dec(text(3));
  fraction = text(5:p - 1);
  if ~isempty(fraction)
    significand = significand + hex2dec(fraction) / 16 ^ numel(fraction);
  end
  value = pow2(significand, str2double(text(p + 1:end)));
  if negative
    value = -value;
  end
end
