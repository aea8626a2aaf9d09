function test_velsift_ensemble_cli_match(cli, workFolder)
% velsift_eemd and velsift_ceemdan give the command-line tool's doubles, bit
% for bit: with generated noise for the same seed (and the same bits for 1,
% 2 and all threads), with complementary pairs (pairs true or 1 here,
% --pairs there), and with supplied noise (an E x N matrix here, a file of N
% rows and E columns there), and with the members' settings struct (the
% eleventh argument here, the stop rule options there).
  signalFile = fullfile(workFolder, 'ensemble_cli_signal.csv');
  noiseFile = fullfile(workFolder, 'ensemble_cli_noise.csv');
  output = fullfile(workFolder, 'ensemble_cli_output.csv');
  n = 300;
  t = 0:n - 1;
  x = sin(2 * pi * t / 40) + (mod(t, 100) < 30) .* sin(2 * pi * t / 5) + t / 300;
  writeCsv(signalFile, x');

  % {method, bc, spline, imfs, iterations, strength, E, seed}
  generated = {
    'eemd',    2, 2, 0, 10, 0.2,  6, 7
    'eemd',    1, 1, 5, 4,  0.45, 5, 2^53
    'ceemdan', 2, 2, 0, 10, 0.2,  6, 7
    'ceemdan', 0, 3, 4, 6,  1.5,  3, 12345
  };
  for k = 1:rows(generated)
    [method, bc, spline, imfs, iterations, strength, members, seed] = generated{k, :};
    entry = str2func(['velsift_' method]);
    options = sprintf('--method %s --bc %d --spline %d --imfs %d --iterations %d --noise-strength %.17g --ensemble %d --seed %d', ...
                      method, bc, spline, imfs, iterations, strength, members, seed);
    fromTool = runTool(cli, [options ' --threads 2'], signalFile, output);
    for threads = [1 2 0]
      evalc('imf = entry(x, bc, spline, imfs, iterations, strength, members, seed, threads);');
      velsift_same_bits(imf, fromTool, sprintf('%s, numThreads %d', options, threads));
    end
  end

  % {method, bc, spline, imfs, iterations, strength, E, seed}
  paired = {
    'eemd',    2, 2, 0, 10, 0.2, 6, 7
    'ceemdan', 1, 2, 5, 8,  0.3, 4, 3
  };
  for k = 1:rows(paired)
    [method, bc, spline, imfs, iterations, strength, members, seed] = paired{k, :};
    entry = str2func(['velsift_' method]);
    options = sprintf('--method %s --bc %d --spline %d --imfs %d --iterations %d --noise-strength %.17g --ensemble %d --seed %d --pairs', ...
                      method, bc, spline, imfs, iterations, strength, members, seed);
    fromTool = runTool(cli, [options ' --threads 2'], signalFile, output);
    evalc('imf = entry(x, bc, spline, imfs, iterations, strength, members, seed, 2, true);');
    velsift_same_bits(imf, fromTool, [options ', pairs true']);
    evalc('imf = entry(x, bc, spline, imfs, iterations, strength, members, seed, [], 1);');
    velsift_same_bits(imf, fromTool, [options ', pairs 1 on all cores']);
    evalc('unpaired = entry(x, bc, spline, imfs, iterations, strength, members, seed, 2, false);');
    velsift_check(~isequal(unpaired, imf), '%s: pairs false gives the pairs'' result', options);
  end

  % {method, bc, spline, imfs, iterations, strength, E}
  supplied = {
    'eemd',    2, 2, 6, 10, 0.3, 4
    'ceemdan', 1, 3, 0, 8,  0.2, 3
  };
  for k = 1:rows(supplied)
    [method, bc, spline, imfs, iterations, strength, members] = supplied{k, :};
    entry = str2func(['velsift_' method]);
    noise = cos(0.7 * (1:members)' * (1:n) + (1:members)');  % row i is member i's
    writeCsv(noiseFile, noise');
    options = sprintf('--method %s --bc %d --spline %d --imfs %d --iterations %d --noise-strength %.17g --noise "%s"', ...
                      method, bc, spline, imfs, iterations, strength, noiseFile);
    fromTool = runTool(cli, options, signalFile, output);
    evalc('imf = entry(x, bc, spline, imfs, iterations, strength, noise);');
    velsift_same_bits(imf, fromTool, options);
    evalc('imf = entry(x, bc, spline, imfs, iterations, strength, noise, [], 1);');
    velsift_same_bits(imf, fromTool, [options ', seed [] and one thread']);
    % The noise as given, not the generator's: a generated ensemble of the same size differs.
    evalc('other = entry(x, bc, spline, imfs, iterations, strength, members);');
    velsift_check(~isequal(other, imf), '%s: supplied noise gives the generated result', options);
  end
  % {method, bc, spline, imfs, iterations, strength, E, seed, settings, the tool's options}
  ruled = {
    'eemd',    1, 2, 8, 10, 0.2, 6, 0, struct('StopRule', 'cauchy'), '--stop cauchy'
    'eemd',    2, 2, 0, 10, 0.3, 5, 3, struct('StopRule', 'cauchy', 'SiftRelativeTolerance', 0.05, ...
                                              'SiftMaxIterations', 30), '--stop cauchy --tolerance 0.05 --max-passes 30'
    'ceemdan', 2, 2, 6, 10, 0.2, 4, 7, struct('StopRule', 'snumber', 'SNumber', 3, 'MaxNumExtrema', 2), ...
                                       '--stop snumber --s-number 3 --max-extrema 2'
    'ceemdan', 1, 2, 5, 10, 0.2, 4, 1, struct('Interpolation', 'pchip', 'StopRule', 'threshold', ...
                                              'MaxEnergyRatio', 30), '--spline pchip --stop threshold --max-energy-ratio 30'
  };
  for k = 1:rows(ruled)
    [method, bc, spline, imfs, iterations, strength, members, seed, settings, rules] = ruled{k, :};
    entry = str2func(['velsift_' method]);
    % The tool takes --iterations with the fixed rule only; 10 is its default too.
    options = sprintf('--method %s --bc %d --imfs %d --noise-strength %.17g --ensemble %d --seed %d %s', ...
                      method, bc, imfs, strength, members, seed, rules);
    fromTool = runTool(cli, options, signalFile, output);
    evalc('imf = entry(x, bc, spline, imfs, iterations, strength, members, seed, 2, false, settings);');
    velsift_same_bits(imf, fromTool, [options ', settings struct']);
    evalc('plain = entry(x, bc, spline, imfs, iterations, strength, members, seed, 2, false, []);');
    velsift_check(~isequal(plain, imf), '%s: the settings struct gives the plain members'' result', options);
  end
  delete(signalFile);
  delete(noiseFile);
  delete(output);
  printf('test_velsift_ensemble_cli_match: %d calls identical to the tool''s\n', ...
         3 * rows(generated) + 2 * rows(paired) + 2 * rows(supplied) + rows(ruled));
end

function fromTool = runTool(cli, options, signalFile, output)
  if exist(output, 'file')
    delete(output);
  end
  [status, text] = system(sprintf('"%s" %s --quiet -o "%s" "%s" 2>&1', cli, options, output, signalFile));
  velsift_check(status == 0, '%s: the tool failed (%d): %s', options, status, text);
  fromTool = dlmread(output);
end

% Rows of the matrix as lines of comma-separated %.17g values, which read back exactly.
function writeCsv(file, matrix)
  handle = fopen(file, 'w');
  velsift_check(handle >= 0, 'cannot write %s', file);
  format = [repmat('%.17g,', 1, columns(matrix) - 1) '%.17g\n'];
  fprintf(handle, format, matrix');
  fclose(handle);
end
