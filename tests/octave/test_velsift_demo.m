function test_velsift_demo(mexFolder, pngFile)
% The demo runs headless on the bundled CO2 record, prints its table and
% writes a PNG.
  if exist(pngFile, 'file')
    delete(pngFile);
  end
  text = evalc('stats = velsift_demo(mexFolder, pngFile);');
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

  handle = fopen(pngFile, 'r');
  velsift_check(handle >= 0, 'no figure at %s', pngFile);
  bytes = fread(handle, Inf, 'uint8=>uint8')';
  fclose(handle);
  velsift_check(numel(bytes) > 10000 && isequal(bytes(1:8), uint8([137 80 78 71 13 10 26 10])), ...
                '%s is not a PNG figure (%d bytes)', pngFile, numel(bytes));
  printf('test_velsift_demo: %d rows, figure of %d bytes\n', numel(stats), numel(bytes));
end
