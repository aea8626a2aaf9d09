function velsift_match_cli(cli, goldenFile, dataFolder, workFolder, moduleFolder)
% velsift_match_cli(CLI, GOLDENFILE, DATAFOLDER, WORKFOLDER, MODULEFOLDER)
% checks that the velsift on the path is the module in MODULEFOLDER and that
% it gives the doubles of the command-line tool CLI, bit for bit, on the
% golden signals stored in full in GOLDENFILE and on the bundled data.
  where = which('velsift');
  velsift_check(strncmp(where, moduleFolder, numel(moduleFolder)) && strcmp(where(end-3:end), '.mex'), ...
                'velsift is "%s", not the module in %s', where, moduleFolder);

  signals = goldenSignals(goldenFile);
  names = fieldnames(signals);
  velsift_check(numel(names) >= 3, 'only %d signals stored in full in %s', numel(names), goldenFile);
  % {signal name or data file, bc, spline, imfs, iterations}: every end
  % condition and spline kind on the first, a few on the others.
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

  input = fullfile(workFolder, 'match_cli_input.csv');
  output = fullfile(workFolder, 'match_cli_output.csv');
  for k = 1:rows(cases)
    [source, bc, spline, imfs, iterations] = cases{k, :};
    if isfield(signals, source)
      signal = signals.(source);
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
    velsift_same_as_cli(cli, what, file, signal, bc, spline, imfs, iterations, output);
  end
  delete(output);
  if exist(input, 'file')
    delete(input);
  end
  printf('velsift_match_cli: %d decompositions of %s identical to the tool''s\n', rows(cases), where);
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
