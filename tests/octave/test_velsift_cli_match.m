function test_velsift_cli_match(cli, dataFolder, workFolder)
% The module in Octave and the command-line tool give the same doubles, bit
% for bit, for the same input and settings.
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
    signal = dlmread(input);
    velsift_same_as_cli(cli, what, input, signal(:)', bc, spline, imfs, iterations, output);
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
