function test_velsift_cli_match(cli, dataFolder, workFolder)
% The module in Octave and the command-line tool give the same doubles, bit
% for bit, for the same input and settings. The tool writes %.17g, which
% reads back to the very double it wrote.
  noise = mod((1:777) * 0.6180339887498949, 1) - 0.5;  % a fixed, irregular signal
  noiseFile = fullfile(workFolder, 'octave_cli_noise.csv');
  writeSamples(noiseFile, noise);

  co2 = fullfile(dataFolder, 'co2_weekly.csv');
  tones = fullfile(dataFolder, 'two_tones.csv');
  % {input file, bc, spline, imfs, iterations}
  cases = {
    co2,       2, 2, 0,  10
    co2,       1, 1, 0,  10
    co2,       0, 3, 5,  4
    tones,     1, 2, -3, 10
    tones,     2, 1, 12, 3
    noiseFile, 0, 2, 0,  10
    noiseFile, 2, 3, 3,  1
  };
  output = fullfile(workFolder, 'octave_cli_output.csv');
  for k = 1:rows(cases)
    [input, bc, spline, imfs, iterations] = cases{k, :};
    what = sprintf('%s --bc %d --spline %d --imfs %d --iterations %d', input, bc, spline, imfs, iterations);
    if exist(output, 'file')
      delete(output);
    end
    command = sprintf('"%s" --bc %d --spline %d --imfs %d --iterations %d -o "%s" "%s" 2>&1', ...
                      cli, bc, spline, imfs, iterations, output, input);
    [status, text] = system(command);
    velsift_check(status == 0, '%s: the tool failed (%d): %s', what, status, text);

    signal = dlmread(input);
    signal = signal(:)';
    fromTool = dlmread(output);
    evalc('fromModule = velsift(signal, bc, spline, imfs, iterations);');
    velsift_check(isequal(size(fromTool), size(fromModule)), '%s: sizes %s and %s', what, ...
                  mat2str(size(fromTool)), mat2str(size(fromModule)));
    same = typecast(fromTool(:), 'uint64') == typecast(fromModule(:), 'uint64');
    velsift_check(all(same), '%s: %d of %d values differ', what, sum(~same), numel(same));
  end
  delete(output);
  delete(noiseFile);
  printf('test_velsift_cli_match: %d decompositions identical to the tool''s\n', rows(cases));
end

function writeSamples(file, samples)
  handle = fopen(file, 'w');
  velsift_check(handle >= 0, 'cannot write %s', file);
  fprintf(handle, '%.17g\n', samples);
  fclose(handle);
end
