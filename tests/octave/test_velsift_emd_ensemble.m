function test_velsift_emd_ensemble()
% velsift_emd with 'Method' 'eemd' and 'ceemdan' against velsift_eemd and
% velsift_ceemdan: the modules' bits for the same arguments, the IMFs up to
% the last column that is not zero and the residue from the last column,
% supplied noise, threads, channels, info and the notice.
  n = 200;
  t = (0:n - 1)';
  x = sin(2 * pi * t / 7) + 0.5 * sin(2 * pi * t / 33) + t / 200 + 0.05 * sin(t .^ 2 * 0.37);
  row = x';
  noise = sin((1:5)' * (1:n) * 0.713 + (1:5)' * 0.3);
  % {options, module, numIMF, then the module's arguments 2, 3, 5 to 9 (the
  % noise as given, the seed [] with it)}
  cases = {
    {'Method', 'eemd', 'EnsembleSize', 8}, ...
      'velsift_eemd', 0, {1, 2, 10, 0.2, 8, 0, 0}
    {'Method', 'ceemdan', 'Ens', 6, 'Seed', 5, 'NoiseStrength', 0.1, 'MaxNumIMF', 4, ...
     'EndCondition', 'none', 'Interpolation', 'natural', 'SiftIterations', 5}, ...
      'velsift_ceemdan', 5, {0, 3, 5, 0.1, 6, 5, 0}
    {'Method', 'EEMD', 'EnsembleSize', 6, 'Seed', 3, 'Threads', 2, 'MaxNumIMF', 5, 'End', 'extrapolation'}, ...
      'velsift_eemd', 6, {1, 2, 10, 0.2, 6, 3, 2}
    {'Method', 'ceemdan', 'EnsembleSize', 4, 'Interp', 'clamped', 'Seed', 2^53}, ...
      'velsift_ceemdan', 0, {1, 1, 10, 0.2, 4, 2^53, 0}
    {'Method', 'eemd', 'Noise', noise, 'NoiseStrength', 0.3}, ...
      'velsift_eemd', 0, {1, 2, 10, 0.3, noise, [], 0}
    {'Method', 'ceemdan', 'Noise', single(noise), 'MaxNumIMF', 3, 'Threads', 1}, ...
      'velsift_ceemdan', 4, {1, 2, 10, 0.2, double(single(noise)), [], 1}
    {'Method', 'ceemdan', 'Noise', noise(1:2, :), 'EndCondition', 'extrapolation'}, ...
      'velsift_ceemdan', 0, {1, 2, 10, 0.2, noise(1:2, :), [], 0}
    % Complementary pairs: the modules' tenth argument.
    {'Method', 'eemd', 'EnsembleSize', 6, 'Seed', 4, 'Pairs', true}, ...
      'velsift_eemd', 0, {1, 2, 10, 0.2, 6, 4, 0, true}
    {'Method', 'ceemdan', 'EnsembleSize', 4, 'Pairs', 1, 'MaxNumIMF', 3, 'End', 'mirror', 'Threads', 2}, ...
      'velsift_ceemdan', 4, {2, 2, 10, 0.2, 4, 0, 2, true}
    {'Method', 'eemd', 'EnsembleSize', 6, 'Seed', 4, 'Pairs', false}, ...
      'velsift_eemd', 0, {1, 2, 10, 0.2, 6, 4, 0}
  };
  for k = 1:rows(cases)
    what = sprintf('ensemble case %d', k);
    options = cases{k, 1};
    a = cases{k, 4};
    [imf, residual, info] = velsift_emd(x, options{:});
    evalc('expected = feval(cases{k, 2}, row, a{1}, a{2}, cases{k, 3}, a{3:end});');
    count = size(imf, 2);
    total = size(expected, 2);
    velsift_same_bits(imf, expected(:, 1:count), [what ': IMFs']);
    velsift_same_bits(residual, expected(:, total), [what ': residual']);
    velsift_check(all(all(expected(:, count + 1:total - 1) == 0)), '%s: a column after the IMFs is not zero', what);
    velsift_check(count == 0 || any(imf(:, count) ~= 0), '%s: the last IMF is zero', what);
    velsift_check(info.NumIMF == count && info.StoppedEarly == (count < total - 1), '%s: info count', what);
    velsift_check(strcmp(info.Method, lower(cases{k, 2}(9:end))) && info.NoiseStrength == a{4} ...
                  && isequal(info.NumSifts, a{3} * ones(1, count)), '%s: info of the method', what);
    if isempty(a{6})
      velsift_check(info.NoiseSupplied && info.EnsembleSize == size(a{5}, 1) && isempty(info.Seed), ...
                    '%s: info of the supplied noise', what);
    else
      velsift_check(~info.NoiseSupplied && info.EnsembleSize == a{5} && info.Seed == a{6} ...
                    && info.Threads == a{7} && info.Pairs == (numel(a) > 7), '%s: info of the generated noise', what);
    end
  end

  % The stop rules' options, pchip and the decomposition-level rules reach
  % the members as the modules' settings struct, over the ensembles' own
  % defaults (fixed 10 passes, no MaxNumExtrema or MaxEnergyRatio).
  % {options, module, numIMF, the module's arguments 2, 3, 5 to 10, settings, NumSifts given}
  ruled = {
    {'Method', 'eemd', 'EnsembleSize', 6, 'Seed', 3, 'SiftRelativeTolerance', 0.1}, ...
      'velsift_eemd', 0, {1, 2, 10, 0.2, 6, 3, 0, false}, ...
      struct('StopRule', 'cauchy', 'SiftRelativeTolerance', 0.1), false
    {'Method', 'ceemdan', 'EnsembleSize', 4, 'SiftMaxIterations', 7, 'MaxNumIMF', 4}, ...
      'velsift_ceemdan', 5, {1, 2, 10, 0.2, 4, 0, 0, false}, ...
      struct('StopRule', 'cauchy', 'SiftMaxIterations', 7), false
    {'Method', 'eemd', 'Noise', noise, 'Interpolation', 'pchip', 'MaxNumExtrema', 3, 'SiftIterations', 6}, ...
      'velsift_eemd', 0, {1, 2, 6, 0.2, noise, [], 0, false}, ...
      struct('Interpolation', 'pchip', 'MaxNumExtrema', 3), true
    {'Method', 'ceemdan', 'EnsembleSize', 4, 'Pairs', true, 'MaxEnergyRatio', 5, 'End', 'mirror'}, ...
      'velsift_ceemdan', 0, {2, 2, 10, 0.2, 4, 0, 0, true}, struct('MaxEnergyRatio', 5), true
  };
  for k = 1:rows(ruled)
    what = sprintf('ruled ensemble case %d', k);
    [options, module, columns, a, settings, fixed] = ruled{k, :};
    [imf, residual, info] = velsift_emd(x, options{:});
    evalc('expected = feval(module, row, a{1}, a{2}, columns, a{3:end}, settings);');
    evalc('plain = feval(module, row, a{1}, a{2}, columns, a{3:end});');
    velsift_check(~isequal(plain, expected), '%s: the settings give the plain members'' bits', what);
    count = size(imf, 2);
    total = size(expected, 2);
    velsift_same_bits(imf, expected(:, 1:count), [what ': IMFs']);
    velsift_same_bits(residual, expected(:, total), [what ': residual']);
    velsift_check(all(all(expected(:, count + 1:total - 1) == 0)), '%s: a column after the IMFs is not zero', what);
    passes = [];
    if fixed
      passes = a{3} * ones(1, count);
    end
    velsift_check(isequal(info.NumSifts, passes), '%s: NumSifts %s', what, mat2str(info.NumSifts));
  end
  % 'SiftRelativeTolerance' through the front end is velsift_eemd with the struct.
  [imf, residual] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 5, 'SiftRelativeTolerance', 0.05);
  evalc(['expected = velsift_eemd(row, 1, 2, 0, 10, 0.2, 5, 0, 0, false, ' ...
         'struct(''StopRule'', ''cauchy'', ''SiftRelativeTolerance'', 0.05));']);
  velsift_same_bits([imf residual], expected(:, [1:size(imf, 2), end]), 'SiftRelativeTolerance 0.05');
  [~, ~, info] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 2);
  velsift_check(strcmp(info.StopRule, 'fixed') && info.SiftIterations == 10 && isempty(info.MaxNumExtrema) ...
                && isempty(info.MaxEnergyRatio) && info.AutomaticNumIMF, 'the ensembles'' defaults in info');
  text = evalc('velsift_emd(x, ''Method'', ''eemd'', ''EnsembleSize'', 2, ''SiftMaxIterations'', 5, ''Display'', true);');
  velsift_check(~isempty(strfind(text, 'velsift_emd: IMF 1: sifting passes per member')), 'ruled display "%s"', text);

  % Pairs change the members, so the bits.
  [paired, pairedResidual] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 6, 'Seed', 4, 'Pairs', true);
  [plain, plainResidual] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 6, 'Seed', 4);
  velsift_check(~isequal([paired pairedResidual], [plain plainResidual]), 'Pairs gave the bits of no pairs');

  % The modules' own errors reach the caller with their identifiers.
  spoilt = x;
  spoilt(50) = NaN;
  for method = {'eemd', 'ceemdan'}
    velsift_expect_id(@() velsift_emd(spoilt, 'Method', method{1}, 'EnsembleSize', 2), ...
                      ['velsift:' method{1} ':nonFiniteSignal'], ['velsift_' method{1} ': '], ...
                      [method{1} ' of a signal with a NaN']);
  end

  % Threads do not change the bits.
  [imfAll, residualAll] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 12, 'Threads', 0);
  [imfOne, residualOne] = velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 12, 'Threads', 1);
  velsift_same_bits([imfOne residualOne], [imfAll residualAll], 'one thread and all cores');

  % The residue is the last column: a zero residue after IMFs is no early
  % stop here. With extrapolated ends and a given count every column before
  % it is an IMF, zero or not. {method, options, IMFs, StoppedEarly}
  alternating = (-1) .^ (0:99)';
  cases = {
    'eemd',    {'EndCondition', 'mirror', 'MaxNumIMF', 3},        1, true
    'ceemdan', {'EndCondition', 'mirror', 'MaxNumIMF', 3},        1, true
    'eemd',    {'EndCondition', 'extrapolation', 'MaxNumIMF', 3}, 3, false
    'ceemdan', {'EndCondition', 'extrapolation', 'MaxNumIMF', 3}, 3, false
    'ceemdan', {'EndCondition', 'mirror'},                        1, true
  };
  for k = 1:rows(cases)
    what = sprintf('(-1)^n by %s {%s}', cases{k, 1}, strjoin(cellfun(@num2str, cases{k, 2}, 'UniformOutput', false), ', '));
    [imf, residual, info] = velsift_emd(alternating, 'Method', cases{k, 1}, 'NoiseStrength', 0, ...
                                        'EnsembleSize', 3, cases{k, 2}{:});
    velsift_check(size(imf, 2) == cases{k, 3} && info.StoppedEarly == cases{k, 4}, '%s: %d IMFs, stopped early %d', ...
                  what, size(imf, 2), info.StoppedEarly);
    velsift_same_bits(imf(:, 1), alternating, [what ': the first IMF']);
    velsift_check(all(all(imf(:, 2:end) == 0)) && all(residual == 0), '%s: not zero after the first IMF', what);
  end

  % Channels: each with the same noise, as its own call.
  signals = [x, x(end:-1:1) .^ 2, (0:n - 1)' / 40];
  for options = {{'Method', 'eemd', 'EnsembleSize', 5, 'Seed', 9}, {'Method', 'ceemdan', 'Noise', noise}}
    [imf, residual, info] = velsift_emd(signals, options{1}{:});
    for c = 1:size(signals, 2)
      [alone, aloneResidual, aloneInfo] = velsift_emd(signals(:, c), options{1}{:});
      what = sprintf('%s channel %d', options{1}{2}, c);
      velsift_same_bits(imf(:, 1:size(alone, 2), c), alone, [what ': IMFs']);
      velsift_check(all(all(imf(:, size(alone, 2) + 1:end, c) == 0)), '%s: more than its IMFs', what);
      velsift_same_bits(residual(:, c), aloneResidual, [what ': residual']);
      velsift_check(info(c).NumIMF == aloneInfo.NumIMF, '%s: info', what);
    end
  end

  % One sample of noise per member: at least two rows.
  [imf, residual, info] = velsift_emd(4, 'Method', 'eemd', 'Noise', [0.5; -0.5]);
  evalc('expected = velsift_eemd(4, 1, 2, 0, 10, 0.2, [0.5; -0.5], [], 0);');
  velsift_same_bits([imf residual], expected, 'one sample, two members');
  velsift_check(info.EnsembleSize == 2 && info.NumIMF == 0, 'one sample: info');

  % The module's notice shows only with 'Display'.
  text = evalc('imf = velsift_emd(x, ''Method'', ''ceemdan'', ''EnsembleSize'', 3);');
  velsift_check(isempty(text), 'a quiet ensemble call printed "%s"', text);
  text = evalc('imf = velsift_emd(x, ''Method'', ''ceemdan'', ''EnsembleSize'', 3, ''Display'', true);');
  velsift_check(strncmp(text, 'Automatically determine number of IMF', 37) ...
                && ~isempty(strfind(text, 'velsift_emd: IMF 1: 10 sifting passes')), 'ensemble display "%s"', text);
  printf('test_velsift_emd_ensemble: eemd and ceemdan through velsift_emd checked\n');
end
