function test_velsift_demo(mexFolder, pngFile)
% The demo runs headless on the bundled CO2 record, prints its table and
% writes a PNG.
  if exist(pngFile, 'file')
    delete(pngFile);
  end
  text = evalc('[stats, figureText] = velsift_demo(mexFolder, pngFile);');
  where = which('velsift');
  velsift_check(strcmp(where(end-3:end), '.mex'), 'the demo ran "%s"', where);
  velsift_check(numel(stats) >= 2 && strcmp(stats(1).name, 'IMF 1') && strcmp(stats(end).name, 'residue'), ...
                'table rows: %s', strjoin({stats.name}, ', '));
  for k = 1:numel(stats)
    velsift_check(~isempty(strfind(text, stats(k).name)), 'table lacks "%s"', stats(k).name);
  end
  velsift_check(~isempty(strfind(text, '2284 samples')), 'the CO2 record was not read: %s', text);
  % The first IMF of weekly data is the fastest: its mean period is a few weeks.
  velsift_check(stats(1).period > 2 && stats(1).period < 10, 'IMF 1 period %g', stats(1).period);
  % The long-term rise (about 316 to 371 ppmv) ends in the residue, not in an IMF.
  residue = stats(end);
  velsift_check(residue.first > 305 && residue.first < 325 && residue.last > 360 && residue.last < 380, ...
                'the residue runs from %g to %g ppmv, not along the rise', residue.first, residue.last);

  % Time in years from 1958-03-29 (day 88) to 2001-12-29 (day 363), within a day.
  limits = figureText.xlimits;
  velsift_check(abs(limits(1) - (1958 + 87 / 365)) < 1 / 365 && abs(limits(2) - (2001 + 362 / 365)) < 1 / 365, ...
                'time axis from %.4f to %.4f', limits(1), limits(2));
  velsift_check(strcmp(figureText.xlabel, 'time (years)'), 'x label "%s"', figureText.xlabel);
  velsift_check(strcmp(figureText.ylabels{1}, 'CO2 (ppmv)'), 'signal label "%s"', figureText.ylabels{1});
  velsift_check(numel(figureText.ylabels) == numel(stats) + 1, '%d panel labels', numel(figureText.ylabels));
  for k = 1:numel(stats)
    velsift_check(strcmp(figureText.ylabels{k + 1}, [stats(k).name ' (ppmv)']), 'panel label "%s"', ...
                  figureText.ylabels{k + 1});
  end
  velsift_check(~isempty(strfind(figureText.title, 'end condition 1')), 'title "%s"', figureText.title);

  bytes = velsift_check_png(pngFile, 10000);
  checkTables(mexFolder, fileparts(pngFile));
  printf('test_velsift_demo: %d rows, figure of %d bytes\n', numel(stats), bytes);
end

% Other files are read as velsift reads them: one number a line or one
% line of numbers, a table only by its column, never strung together.
function checkTables(mexFolder, folder)
  t = (0:199)';
  x = sin(t / 3) + t / 50;
  lines = arrayfun(@(k) sprintf('%d, %.17g ; note %d', t(k), x(k), k), 1:numel(t), 'UniformOutput', false);
  files = struct('column', sprintf('%.17g\n', x), 'row', sprintf('%.17g ', x), ...
                 'table', ['# time, value, note' "\n\n" strjoin(lines, "\n") "\n"], ...
                 'word', sprintf('1\n2\nthree\n4\n'));
  paths = struct();
  for name = fieldnames(files)'
    paths.(name{1}) = fullfile(folder, ['demo_' name{1} '.csv']);
    handle = fopen(paths.(name{1}), 'w');
    fputs(handle, files.(name{1}));
    fclose(handle);
  end
  png = fullfile(folder, 'demo_table.png');
  evalc('expected = velsift_demo(mexFolder, png, paths.column);');
  velsift_check(numel(expected) >= 2, 'the one-column file gave %d rows', numel(expected));
  % {file, column, what it gives, text of the message}
  cases = {
    'row',   [], 'same',                   ''
    'table', 2,  'same',                   ''
    'table', [], 'velsift:demo:table',     'is a table (line 3 holds 4 fields): choose its column'
    'table', 5,  'velsift:demo:shortLine', 'line 3: 4 fields, fewer than the column 5'
    'table', 3,  'velsift:demo:notANumber', 'line 3: not a number: ''note'''
    'word',  [], 'velsift:demo:notANumber', 'line 3: not a number: ''three'''
    'table', 0,  'velsift:demo:badColumn', 'a whole number of at least 1'
  };
  for k = 1:rows(cases)
    what = sprintf('%s file, column %s', cases{k, 1}, mat2str(cases{k, 2}));
    call = @() velsift_demo(mexFolder, png, paths.(cases{k, 1}), cases{k, 2});
    if strcmp(cases{k, 3}, 'same')
      evalc('stats = call();');
      velsift_check(isequaln(stats, expected), '%s: not the table of the one-column file', what);
    else
      velsift_expect_id(@() quietly(call), cases{k, 3}, cases{k, 4}, what);
    end
  end
end

function quietly(call)
  evalc('call();');
end
