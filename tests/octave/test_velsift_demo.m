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
  printf('test_velsift_demo: %d rows, figure of %d bytes\n', numel(stats), bytes);
end
