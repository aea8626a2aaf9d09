function test_velsift_emd(sourceMatlab)
% velsift_emd against the modules: name-value calls with the fixed rule
% (fixedRule) give velsift's bits for the same codes, split into IMFs and
% residual; the defaults are MATLAB emd's (checkDefaults);
% vector orientations, channels, the info fields, the notice, every refusal
% with its identifier, and the help beside the module. SOURCEMATLAB is the
% source tree's matlab/ folder (velsift.m there is help only, no module;
% data/ beside it holds the CO2 record).
  n = 300;
  t = (0:n - 1)';
  x = sin(2 * pi * t / 9) + 0.6 * sin(2 * pi * t / 41) + 0.3 * sin(2 * pi * t / 130) ...
      + t / 300 + 0.05 * sin(t .^ 2 * 0.37);
  checkBits(x);
  checkDefaults(x);
  checkCounts();
  checkBoundedCount(x);
  checkExtrapolatedCount(x);
  checkTrend(fullfile(sourceMatlab, '..', 'data'));
  checkShapes(x);
  checkInfo(x);
  checkDisplay(x);
  checkRefusals(x, sourceMatlab);
  checkHelp();
  printf('test_velsift_emd: bits, counts, shapes, info, display, refusals and help checked\n');
end

% The options that give velsift's five-argument decomposition of N samples:
% its automatic count, 10 passes and no decomposition-level rule; options
% given after them take their place.
function options = fixedRule(n)
  options = {'SiftIterations', 10, 'MaxNumExtrema', [], 'MaxEnergyRatio', [], 'MaxNumIMF', floor(log2(n)) - 1};
end

% Each call's [imf residual] is the module's output up to the residue, the
% columns after it are all zero, and the residue column is not.
function checkBits(x)
  row = x';
  fixed = fixedRule(numel(x));
  % {options, toModifyBC, typeSpline, numIMF, numIteration, IMFs expected (-1: any)}
  cases = {
    {},                                                  1, 2, 0,  10, -1
    {'EndCondition', 'none'},                            0, 2, 0,  10, -1
    {'endcondition', 'Extrapolation'},                   1, 2, 0,  10, -1
    {'EndC', 'MIRROR', 'interp', 'clamped'},             2, 1, 0,  10, -1
    {'Interpolation', 'nat', 'SiftIterations', 3},       1, 3, 0,  3,  -1
    {'MaxNumIMF', 3},                                    1, 2, 4,  10, 3
    {'MaxNumIMF', 0},                                    1, 2, 1,  10, 0
    {'MaxNumI', 12, 'End', 'none', 'Int', 'clamp'},      0, 1, 13, 10, -1
    {'MaxNumIMF', 6, 'EndCondition', 'mirror'},          2, 2, 7,  10, -1
    {'SiftI', 1, 'Interpolation', 'spline'},             1, 2, 0,  1,  -1
    {'MaxNumIMF', uint8(2), 'SiftIterations', single(4)}, 1, 2, 3, 4,  2
    {'MaxNumIMF', 2, 'MaxNumIMF', 3, 'Method', 'EMD'},   1, 2, 4,  10, 3
    {'Display', false, 'Method', 'emd'},                 1, 2, 0,  10, -1
  };
  for k = 1:rows(cases)
    what = sprintf('case %d {%s}', k, describeOptions(cases{k, 1}));
    [imf, residual, info] = velsift_emd(x, fixed{:}, cases{k, 1}{:});
    evalc('expected = velsift(row, cases{k, 2}, cases{k, 3}, cases{k, 4}, cases{k, 5});');
    count = size(imf, 2);
    velsift_check(count == info.NumIMF && count <= size(expected, 2) - 1, '%s: %d IMFs of %d columns', ...
                  what, count, size(expected, 2));
    velsift_same_bits([imf residual], expected(:, 1:count + 1), what);
    velsift_check(all(all(expected(:, count + 2:end) == 0)), '%s: a column after the residue is not zero', what);
    velsift_check(any(residual ~= 0), '%s: an all-zero residue column', what);
    if cases{k, 6} >= 0
      velsift_check(count == cases{k, 6}, '%s: %d IMFs, expected %d', what, count, cases{k, 6});
    end
    velsift_check(info.StoppedEarly == (count + 1 < size(expected, 2)), '%s: StoppedEarly %d', what, info.StoppedEarly);
  end
  % With the automatic count of 8 columns this signal stops early.
  [imf, ~, info] = velsift_emd(x, fixed{:});
  velsift_check(info.StoppedEarly && size(imf, 2) < 7 && strcmp(info.StopReason, 'too few extrema'), ...
                'the automatic count: %d IMFs, %s', size(imf, 2), info.StopReason);

  % Single and integer signals are decomposed as double.
  evalc('expected = velsift(double(single(row)), 1, 2, 0, 10);');
  [imf, residual] = velsift_emd(single(x), fixed{:});
  velsift_same_bits([imf residual], expected(:, 1:size(imf, 2) + 1), 'single signal');
  counts = int16(round(100 * x));
  evalc('expected = velsift(double(counts)'', 0, 3, 5, 10);');
  [imf, residual] = velsift_emd(counts, fixed{:}, 'EndCondition', 'none', 'Interpolation', 'natural', 'MaxNumIMF', 4);
  velsift_same_bits([imf residual], expected(:, 1:size(imf, 2) + 1), 'int16 signal');
end

% MATLAB emd's defaults and names: the Cauchy rule at 0.2, at most 100
% passes, 10 IMFs, MaxNumExtrema 1, MaxEnergyRatio 20; each is
% velsift_sift's decomposition with those settings, and the rules' own
% options reach it.
function checkDefaults(x)
  base = struct('EndCondition', 'extrapolation', 'Interpolation', 'notaknot', 'AutoIMF', true, ...
                'StopRule', 'cauchy', 'SiftRelativeTolerance', 0.2, 'SiftMaxIterations', 100, ...
                'MaxNumIMF', 10, 'MaxNumExtrema', 1, 'MaxEnergyRatio', 20);
  % {options, settings that differ from base}
  cases = {
    {},                                                         {}
    {'SiftRelativeTolerance', 0.001, 'SiftMaxIterations', 7},   {'SiftRelativeTolerance', 0.001, 'SiftMaxIterations', 7}
    {'MaxNumExtrema', 4, 'MaxEnergyRatio', 3},                  {'MaxNumExtrema', 4, 'MaxEnergyRatio', 3}
    {'MaxEnergyRatio', Inf, 'MaxNumExtrema', []},               {'MaxEnergyRatio', [], 'MaxNumExtrema', []}
    {'Interpolation', 'pchip', 'EndCondition', 'mirror'},       {'Interpolation', 'pchip', 'EndCondition', 'mirror'}
    {'SiftIterations', 3, 'MaxNumIMF', 2},                      {'StopRule', 'fixed', 'SiftIterations', 3, 'MaxNumIMF', 2}
  };
  for k = 1:rows(cases)
    what = sprintf('defaults case %d {%s}', k, describeOptions(cases{k, 1}));
    settings = base;
    for f = 1:2:numel(cases{k, 2})
      settings.(cases{k, 2}{f}) = cases{k, 2}{f + 1};
    end
    if strcmp(settings.StopRule, 'fixed')
      settings = rmfield(settings, {'SiftRelativeTolerance', 'SiftMaxIterations'});
    end
    [columns, report] = velsift_sift(x', settings);
    [imf, residual, info] = velsift_emd(x, cases{k, 1}{:});
    count = report.NumIMF;
    velsift_same_bits([imf residual], columns(:, 1:count + 1), what);
    velsift_check(info.NumIMF == count && strcmp(info.StopReason, report.StopReason) ...
                  && isequal(info.NumSifting, report.NumSifting) && isequal(info.NumSifts, report.NumSifting') ...
                  && isequal(info.NumExtrema, report.NumExtrema) && isequal(info.NumZerocrossing, report.NumZerocrossing) ...
                  && isequal(info.MeanEnvelopeEnergy, report.MeanEnvelopeEnergy) ...
                  && isequal(info.RelativeTolerance, report.RelativeTolerance), '%s: info against the report', what);
    velsift_check(info.StoppedEarly == (count < settings.MaxNumIMF), '%s: StoppedEarly %d', what, info.StoppedEarly);
  end
  [imf, ~, info] = velsift_emd(x);
  velsift_check(strcmp(info.StopRule, 'cauchy') && info.SiftRelativeTolerance == 0.2 && info.SiftMaxIterations == 100 ...
                && isempty(info.SiftIterations) && info.MaxNumIMF == 10 && info.MaxNumExtrema == 1 ...
                && info.MaxEnergyRatio == 20 && ~info.AutomaticNumIMF, 'the defaults in info');
  % A pure tone is an IMF after a pass or two under the Cauchy rule.
  tone = sin(2 * pi * (0:999)' / 50);
  [imf, residual, info] = velsift_emd(tone);
  velsift_check(info.NumIMF >= 1 && info.NumSifting(1) <= 2 && max(abs(imf(:, 1) - tone)) < 0.05, ...
                'the tone: %d IMFs, %s passes', info.NumIMF, mat2str(info.NumSifting'));
end

% Where the count of IMFs cannot come from the zero columns alone.
function checkCounts()
  alternating = (-1) .^ (0:99)';
  line = (0:49)' / 7;
  % Extrapolated ends with a given count stop where the count of extrema
  % says, as the automatic count does. {signal, options, IMFs, StoppedEarly}
  cases = {
    alternating, {'EndCondition', 'extrapolation', 'MaxNumIMF', 3}, 1, true
    alternating, {'EndCondition', 'extrapolation', 'MaxNumIMF', 1}, 1, false
    line,        {'EndCondition', 'extrapolation', 'MaxNumIMF', 2}, 0, true
    line,        {'EndCondition', 'mirror', 'MaxNumIMF', 2},        0, true
    line,        {'EndCondition', 'none'},                          0, true
    zeros(40, 1), {'EndCondition', 'mirror', 'MaxNumIMF', 3},       0, true
    zeros(40, 1), {'EndCondition', 'extrapolation', 'MaxNumIMF', 3}, 0, true
    % The first IMF of (-1)^n is all of it and the residue is exactly
    % zero: the module's report tells it from an early stop.
    alternating, {},                                                1, true
    alternating, {'EndCondition', 'mirror', 'MaxNumIMF', 1},        1, false
  };
  for k = 1:rows(cases)
    what = sprintf('count case %d {%s}', k, describeOptions(cases{k, 2}));
    fixed = fixedRule(numel(cases{k, 1}));
    [imf, residual, info] = velsift_emd(cases{k, 1}, fixed{:}, cases{k, 2}{:});
    velsift_check(size(imf, 2) == cases{k, 3} && info.NumIMF == cases{k, 3}, '%s: %d IMFs, expected %d', ...
                  what, size(imf, 2), cases{k, 3});
    velsift_check(info.StoppedEarly == cases{k, 4}, '%s: StoppedEarly %d', what, info.StoppedEarly);
    velsift_check(max(abs(sum(imf, 2) + residual - cases{k, 1})) < 1e-12, '%s: the parts do not add up', what);
  end
  % velsift writes the IMF, then a zero residue, which the zero columns of
  % an early stop look like; with the defaults too the IMF comes out.
  evalc('columns = velsift(alternating'', 1, 2, 0, 10);');
  velsift_check(isequal(columns(:, 1), alternating) && all(all(columns(:, 2:end) == 0)), ...
                'the module no longer writes (-1)^n as one IMF and a zero residue');
  for options = {{'EndCondition', 'extrapolation', 'MaxNumIMF', 3}, {}}
    [imf, residual, info] = velsift_emd(alternating, options{1}{:});
    what = sprintf('(-1)^n {%s}', describeOptions(options{1}));
    velsift_same_bits(imf, alternating, sprintf('%s: the IMF', what));
    velsift_check(all(residual == 0) && info.NumIMF == 1 && strcmp(info.StopReason, 'MaxNumExtrema reached'), ...
                  '%s: a residue not zero, or %d IMFs, %s', what, info.NumIMF, info.StopReason);
  end
end

% Extrapolated ends, the default: a given count is the most IMFs, and the
% decomposition stops where what is left has at most one interior
% extremum. The IMFs are the module's; the residue where it stops is the
% last column of the module asked for exactly that many IMFs; the count of
% the automatic one gives the automatic call.
function checkExtrapolatedCount(x)
  row = x';
  fixed = fixedRule(numel(x));
  for given = [0:8, 40, 2147483646]
    what = sprintf('extrapolated ends, MaxNumIMF %d', given);
    [imf, residual, info] = velsift_emd(x, fixed{:}, 'MaxNumIMF', given);
    count = size(imf, 2);
    evalc('expected = velsift(row, 1, 2, count + 1, 10);');
    velsift_same_bits([imf residual], expected, what);
    velsift_check(info.NumIMF == count && info.MaxNumIMF == given && info.StoppedEarly == (count < given), ...
                  '%s: info %d IMFs, StoppedEarly %d', what, info.NumIMF, info.StoppedEarly);
    inner = residual(2:end - 1);
    extrema = sum(inner > residual(1:end - 2) & inner > residual(3:end)) ...
              + sum(inner < residual(1:end - 2) & inner < residual(3:end));
    velsift_check(~info.StoppedEarly || extrema <= 1, '%s: stopped at a residue of %d extrema', what, extrema);
  end
  velsift_check(count == 3, 'this signal has %d IMFs with extrapolated ends, not 3', count);
  evalc('automatic = velsift(row, 1, 2, 0, 10);');
  [given, givenResidual] = velsift_emd(x, fixed{:}, 'MaxNumIMF', 7);
  velsift_same_bits([given givenResidual], automatic(:, 1:size(given, 2) + 1), 'MaxNumIMF 7 against the automatic count');
end

% The default on a record with a trend: the weekly CO2 record rises from
% about 316 to 371 ppmv, and the residual follows it, where mirror ends
% leave a constant one.
function checkTrend(dataFolder)
  co2 = dlmread(fullfile(dataFolder, 'co2_weekly.csv'));
  fixed = fixedRule(numel(co2));
  [~, residual, info] = velsift_emd(co2, fixed{:});
  velsift_check(strcmp(info.EndCondition, 'extrapolation'), 'the default end condition is %s', info.EndCondition);
  years = floor((0:numel(co2) - 1)' / 52.18);
  means = accumarray(years + 1, residual) ./ accumarray(years + 1, 1);
  velsift_check(residual(1) > 305 && residual(1) < 325 && residual(end) > 360 && residual(end) < 380, ...
                'the residual runs from %g to %g ppmv, not along the rise', residual(1), residual(end));
  velsift_check(all(diff(means) > 0), 'the residual does not rise from year to year: %s', mat2str(means', 5));
  [~, mirrored] = velsift_emd(co2, fixed{:}, 'EndCondition', 'mirror');
  velsift_check(max(mirrored) - min(mirrored) < 1e-6, 'mirror ends no longer give a constant residual');
end

% A given count far above what the signal yields costs what the signal
% yields, and gives the bits of the module asked for every column.
function checkBoundedCount(x)
  % 256 samples of a Lehmer generator: with mirror ends their modes go on
  % past the automatic count of 8 columns, to the 61 asked for.
  noise = zeros(256, 1);
  state = 1;
  for k = 1:256
    state = mod(16807 * state, 2147483647);
    noise(k) = state / 2147483647 - 0.5;
  end
  % {signal, end condition, MaxNumIMF}
  cases = {
    noise,         'mirror', 60
    noise,         'none',   60
    x,             'mirror', 40
    x,             'none',   9
    x(1:7),        'mirror', 30
    zeros(50, 1),  'none',   30
  };
  codes = struct('none', 0, 'mirror', 2);
  fixed = {'SiftIterations', 10, 'MaxNumExtrema', [], 'MaxEnergyRatio', []};
  for k = 1:rows(cases)
    what = sprintf('bounded case %d (%s, %d)', k, cases{k, 2}, cases{k, 3});
    [imf, residual, info] = velsift_emd(cases{k, 1}, fixed{:}, 'EndCondition', cases{k, 2}, 'MaxNumIMF', cases{k, 3});
    evalc('expected = velsift(cases{k, 1}'', codes.(cases{k, 2}), 2, cases{k, 3} + 1, 10);');
    count = size(imf, 2);
    velsift_same_bits([imf residual], expected(:, 1:count + 1), what);
    velsift_check(all(all(expected(:, count + 2:end) == 0)), '%s: the module wrote more columns', what);
    velsift_check(info.MaxNumIMF == cases{k, 3} && info.StoppedEarly == (count < cases{k, 3}), ...
                  '%s: info MaxNumIMF %d, StoppedEarly %d', what, info.MaxNumIMF, info.StoppedEarly);
  end
  [imf, ~, info] = velsift_emd(noise, fixed{:}, 'EndCondition', 'mirror', 'MaxNumIMF', 60);
  velsift_check(size(imf, 2) == 60 && ~info.StoppedEarly, 'the noise stopped after %d IMFs', size(imf, 2));

  % N x 2147483646 doubles would not fit anywhere.
  [few, fewResidual, fewInfo] = velsift_emd(x, fixed{:}, 'EndCondition', 'mirror', 'MaxNumIMF', 20);
  started = tic;
  [imf, residual, info] = velsift_emd(x, fixed{:}, 'EndCondition', 'mirror', 'MaxNumIMF', 2147483646);
  elapsed = toc(started);
  velsift_check(elapsed < 5, 'MaxNumIMF 2147483646 took %.1f s', elapsed);
  velsift_same_bits([imf residual], [few fewResidual], 'MaxNumIMF 2147483646 against 20');
  velsift_check(info.MaxNumIMF == 2147483646 && info.StoppedEarly && info.NumIMF == fewInfo.NumIMF, ...
                'info of MaxNumIMF 2147483646: %d, %d', info.MaxNumIMF, info.NumIMF);
end

% Vectors of either orientation are one signal down the rows; a matrix is
% channels, each as its own call.
function checkShapes(x)
  [imfColumn, residualColumn, infoColumn] = velsift_emd(x, 'MaxNumIMF', 3);
  [imfRow, residualRow, infoRow] = velsift_emd(x', 'MaxNumIMF', 3);
  velsift_check(isequal(size(imfColumn), [300 3]) && isequal(size(residualColumn), [300 1]), ...
                'column input: %s and %s', mat2str(size(imfColumn)), mat2str(size(residualColumn)));
  velsift_same_bits([imfRow residualRow], [imfColumn residualColumn], 'row and column input');
  velsift_check(infoRow.NumIMF == infoColumn.NumIMF, 'row and column info');

  [imf, residual, info] = velsift_emd(5);
  velsift_check(isequal(size(imf), [1 0]) && residual == 5 && info.NumIMF == 0 && info.MaxNumIMF == 10, ...
                'one sample: %s, %g, %d IMFs', mat2str(size(imf)), residual, info.NumIMF);

  % The line stops at once, the sum of tones goes on longest.
  line = (0:299)' / 50;
  signals = [x, -2 * x(end:-1:1), line, sin((0:299)' / 4)];
  channels = size(signals, 2);
  for options = {{}, {'EndCondition', 'none', 'MaxNumIMF', 6}, {'EndCondition', 'extrapolation', 'MaxNumIMF', 3}}
    [imf, residual, info] = velsift_emd(signals, options{1}{:});
    what = sprintf('channels {%s}', describeOptions(options{1}));
    velsift_check(size(imf, 1) == 300 && size(imf, 3) == channels && isequal(size(residual), [300 channels]) ...
                  && isequal(size(info), [1 channels]), '%s: sizes %s, %s, %s', what, mat2str(size(imf)), ...
                  mat2str(size(residual)), mat2str(size(info)));
    counts = zeros(1, channels);
    for c = 1:channels
      [alone, aloneResidual, aloneInfo] = velsift_emd(signals(:, c), options{1}{:});
      counts(c) = size(alone, 2);
      velsift_same_bits(imf(:, 1:counts(c), c), alone, sprintf('%s: IMFs of channel %d', what, c));
      velsift_check(all(all(imf(:, counts(c) + 1:end, c) == 0)), '%s: channel %d has more than its IMFs', what, c);
      velsift_same_bits(residual(:, c), aloneResidual, sprintf('%s: residual of channel %d', what, c));
      info(c).ElapsedTime = aloneInfo.ElapsedTime;
      velsift_check(isequal(info(c), aloneInfo), '%s: info of channel %d', what, c);
    end
    velsift_check(size(imf, 2) == max(counts), '%s: %d pages for counts %s', what, size(imf, 2), mat2str(counts));
    if isempty(options{1})
      velsift_check(counts(3) == 0 && numel(unique(counts)) > 1, '%s: counts %s', what, mat2str(counts));
    end
  end
  % A row is one signal, not channels of one sample.
  [imfRow, residualRow] = velsift_emd(signals(:, 1)');
  [imfColumn, residualColumn] = velsift_emd(signals(:, 1));
  velsift_same_bits([imfRow residualRow], [imfColumn residualColumn], 'a 1 x C row');
end

function checkInfo(x)
  names = {'Method', 'EndCondition', 'EndConditionCode', 'Interpolation', 'InterpolationCode', ...
           'MaxNumIMF', 'AutomaticNumIMF', 'StopRule', 'SiftIterations', 'SiftRelativeTolerance', ...
           'SiftMaxIterations', 'MaxNumExtrema', 'MaxEnergyRatio', 'EnsembleSize', 'NoiseStrength', 'Seed', ...
           'NoiseSupplied', 'Threads', 'Pairs', 'NumIMF', 'NumSifts', 'NumSifting', 'NumExtrema', ...
           'NumZerocrossing', 'MeanEnvelopeEnergy', 'RelativeTolerance', 'StoppedEarly', 'StopReason', 'ElapsedTime'};
  [imf, ~, info] = velsift_emd(x, 'EndCondition', 'none', 'Interpolation', 'clamped', 'MaxNumIMF', 2, ...
                               'SiftIterations', 7);
  velsift_check(isequal(fieldnames(info)', names), 'info fields: %s', strjoin(fieldnames(info)', ', '));
  velsift_check(strcmp(info.Method, 'emd') && strcmp(info.EndCondition, 'none') && info.EndConditionCode == 0 ...
                && strcmp(info.Interpolation, 'clamped') && info.InterpolationCode == 1, 'info names and codes');
  velsift_check(info.MaxNumIMF == 2 && ~info.AutomaticNumIMF && info.SiftIterations == 7 && strcmp(info.StopRule, 'fixed') ...
                && isempty(info.SiftRelativeTolerance) && isempty(info.SiftMaxIterations), 'info count and passes');
  velsift_check(isempty(info.EnsembleSize) && isempty(info.NoiseStrength) && isempty(info.Seed) ...
                && ~info.NoiseSupplied && isempty(info.Threads) && isempty(info.Pairs), 'info of the ensemble options under emd');
  velsift_check(info.NumIMF == 2 && size(imf, 2) == 2 && isequal(info.NumSifts, [7 7]) && isequal(info.NumSifting, [7; 7]) ...
                && isequal(size(info.NumExtrema), [2 1]) && isequal(size(info.RelativeTolerance), [2 1]) ...
                && ~info.StoppedEarly && strcmp(info.StopReason, 'MaxNumIMF reached'), ...
                'info of the IMFs: %d, %s, %d, %s', info.NumIMF, mat2str(info.NumSifts), info.StoppedEarly, info.StopReason);
  velsift_check(info.ElapsedTime >= 0 && info.ElapsedTime < 60, 'ElapsedTime %g', info.ElapsedTime);

  [~, ~, info] = velsift_emd(x, 'Interp', 'natural', 'End', 'mirror');
  velsift_check(info.MaxNumIMF == 10 && ~info.AutomaticNumIMF && strcmp(info.EndCondition, 'mirror') ...
                && info.EndConditionCode == 2 && info.InterpolationCode == 3 && strcmp(info.StopRule, 'cauchy'), ...
                'info of the defaults: MaxNumIMF %d', info.MaxNumIMF);
  [~, ~, info] = velsift_emd(x, 'Interpolation', 'pchip');
  velsift_check(strcmp(info.Interpolation, 'pchip') && info.InterpolationCode == 4, 'pchip code');
  [~, ~, info] = velsift_emd(x, 'EndCondition', 'extrapolation');
  velsift_check(info.EndConditionCode == 1 && strcmp(info.EndCondition, 'extrapolation'), 'extrapolation code');
end

% The module's notice shows only with 'Display'; so do the summary lines.
function checkDisplay(x)
  notice = 'Automatically determine number of IMF';
  text = evalc('[imf, residual, info] = velsift_emd(x);');
  velsift_check(isempty(text), 'a quiet call printed "%s"', text);
  % 'emd' has no automatic count, so no notice.
  text = evalc('[imf, residual, info] = velsift_emd(x, ''Display'', true);');
  lines = strsplit(strtrim(text), "\n");
  velsift_check(isempty(strfind(text, notice)), 'a notice with Display: "%s"', text);
  velsift_check(numel(lines) == info.NumIMF + 1, '%d lines for %d IMFs: "%s"', numel(lines), info.NumIMF, text);
  for k = 1:info.NumIMF
    wanted = sprintf('velsift_emd: IMF %d: %d sifting passes, RMS %.6g, %d zero crossings', k, info.NumSifts(k), ...
                     sqrt(mean(imf(:, k) .^ 2)), info.NumZerocrossing(k));
    velsift_check(strcmp(lines{k}, wanted), 'line "%s", expected "%s"', lines{k}, wanted);
  end
  velsift_check(strncmp(lines{end}, 'velsift_emd: residual: RMS', 26) && ~isempty(strfind(lines{end}, info.StopReason)), ...
                'residual line "%s"', lines{end});
  text = evalc('imf = velsift_emd(x, ''MaxNumIMF'', 2, ''Display'', 1);');
  velsift_check(isempty(strfind(text, notice)) && numel(strsplit(strtrim(text), "\n")) == 3, ...
                'a given count printed "%s"', text);
  text = evalc('imf = velsift_emd([x x], ''MaxNumIMF'', 1, ''Disp'', true);');
  velsift_check(~isempty(strfind(text, 'velsift_emd: channel 2, IMF 1:')), 'channel lines: "%s"', text);
end

function checkRefusals(x, sourceMatlab)
  noise = ones(3, 300);
  % {call, identifier, text the message holds}
  refusals = {
    @() velsift_emd(),                                'velsift:emd:notEnoughInputs',       'a signal is needed'
    @() velsift_emd('abc'),                           'velsift:emd:nonNumericInput',       'not char'
    @() velsift_emd(x > 0),                           'velsift:emd:nonNumericInput',       'not logical'
    @() velsift_emd({x}),                             'velsift:emd:nonNumericInput',       'not cell'
    @() velsift_emd(struct('x', x)),                  'velsift:emd:nonNumericInput',       'not struct'
    @() velsift_emd(@sin),                            'velsift:emd:nonNumericInput',       'not function_handle'
    @() velsift_emd(sparse(x)),                       'velsift:emd:sparseInput',           'not sparse'
    @() velsift_emd(complex(x, 1)),                   'velsift:emd:complexInput',          'real, not complex'
    @() velsift_emd(ones(4, 3, 2)),                   'velsift:emd:multidimensionalInput', '3 dimensions'
    @() velsift_emd([]),                              'velsift:emd:emptyInput',            'empty (0 x 0)'
    @() velsift_emd(zeros(0, 3)),                     'velsift:emd:emptyInput',            'empty (0 x 3)'
    @() velsift_emd(zeros(1, 0)),                     'velsift:emd:emptyInput',            'empty (1 x 0)'
    @() velsift_emd(x, 'Bogus', 1),                   'velsift:emd:unknownOption',         '''Bogus'''
    @() velsift_emd(x, '', 1),                        'velsift:emd:unknownOption',         'unknown option '''''
    @() velsift_emd(x, 'MaxNumIMFs', 1),              'velsift:emd:unknownOption',         '''MaxNumIMFs'''
    @() velsift_emd(x, 'S', 1),                       'velsift:emd:ambiguousOption',       '''SiftIterations'', ''SiftRelativeTolerance'', ''SiftMaxIterations'', ''Seed'', ''SampleRate'', ''SampleTimes'''
    @() velsift_emd(x, 'Sift', 1),                    'velsift:emd:ambiguousOption',       '''SiftIterations'', ''SiftRelativeTolerance'', ''SiftMaxIterations'''
    @() velsift_emd(x, 'MaxN', 1),                    'velsift:emd:ambiguousOption',       '''MaxNumIMF'', ''MaxNumExtrema'''
    @() velsift_emd(x, 'sa', 1),                      'velsift:emd:ambiguousOption',       'option ''sa'' is ambiguous'
    @() velsift_emd(x, 'Nois', 1),                    'velsift:emd:ambiguousOption',       '''NoiseStrength'', ''Noise'''
    @() velsift_emd(x, 'E', 1),                       'velsift:emd:ambiguousOption',       '''EndCondition'', ''EnsembleSize'''
    @() velsift_emd(x, 'MaxNumIMF'),                  'velsift:emd:missingValue',          '''MaxNumIMF'' has no value'
    @() velsift_emd(x, 'MaxNumIMF', 3, 'disp'),       'velsift:emd:missingValue',          '''Display'' has no value'
    @() velsift_emd(x, 'Bogus'),                      'velsift:emd:unknownOption',         '''Bogus'''
    @() velsift_emd(x, 5, 3),                         'velsift:emd:badOptionName',         'option name 1 must be text'
    @() velsift_emd(x, 'MaxNumIMF', 3, {'a'}, 3),     'velsift:emd:badOptionName',         'option name 2 must be text'
    @() velsift_emd(x, ['ab'; 'cd'], 3),              'velsift:emd:badOptionName',         'option name 1'
    @() velsift_emd(x, 'EndCondition', 'periodic'),   'velsift:emd:badValue',              '''EndCondition'' must be ''none'', ''extrapolation'', ''mirror'', not ''periodic'''
    @() velsift_emd(x, 'EndCondition', 2),            'velsift:emd:badValue',              '''EndCondition'' must be'
    @() velsift_emd(x, 'EndCondition', ''),           'velsift:emd:badValue',              '''EndCondition'' must be'
    @() velsift_emd(x, 'Interpolation', 'n'),         'velsift:emd:badValue',              '''Interpolation'' must be ''clamped'', ''notaknot'', ''natural'', ''spline'', ''pchip'', not ''n'''
    @() velsift_emd(x, 'Interpolation', 'linear'),    'velsift:emd:badValue',              '''Interpolation'''
    @() velsift_emd(x, 'SiftIterations', 5, 'SiftRelativeTolerance', 0.1), 'velsift:emd:conflictingOptions', '''SiftRelativeTolerance'' cannot be given with ''SiftIterations'''
    @() velsift_emd(x, 'SiftMaxIterations', 50, 'SiftIterations', 5),      'velsift:emd:conflictingOptions', '''SiftMaxIterations'' cannot be given with ''SiftIterations'''
    @() velsift_emd(x, 'SiftRelativeTolerance', 0),   'velsift:emd:badValue',              '''SiftRelativeTolerance'' must be a finite number above 0, not 0'
    @() velsift_emd(x, 'SiftRelativeTolerance', Inf), 'velsift:emd:badValue',              '''SiftRelativeTolerance'''
    @() velsift_emd(x, 'SiftRelativeTolerance', NaN), 'velsift:emd:badValue',              '''SiftRelativeTolerance'''
    @() velsift_emd(x, 'SiftRelativeTolerance', []),  'velsift:emd:badValue',              '''SiftRelativeTolerance'' must be a real number'
    @() velsift_emd(x, 'SiftMaxIterations', 0),       'velsift:emd:badValue',              '''SiftMaxIterations'' must be a whole number from 1'
    @() velsift_emd(x, 'MaxNumExtrema', -1),          'velsift:emd:badValue',              '''MaxNumExtrema'' must be a whole number from 0'
    @() velsift_emd(x, 'MaxNumExtrema', 1.5),         'velsift:emd:badValue',              '''MaxNumExtrema'''
    @() velsift_emd(x, 'MaxEnergyRatio', 0),          'velsift:emd:badValue',              '''MaxEnergyRatio'' must be a number above 0 and at most 300, not 0'
    @() velsift_emd(x, 'MaxEnergyRatio', 301),        'velsift:emd:badValue',              '''MaxEnergyRatio'''
    @() velsift_emd(x, 'MaxEnergyRatio', -Inf),       'velsift:emd:badValue',              '''MaxEnergyRatio'''
    @() velsift_emd(x, 'Method', 'eemd', 'SiftIterations', 5, 'SiftRelativeTolerance', 0.1), 'velsift:emd:conflictingOptions', '''SiftRelativeTolerance'' cannot be given with ''SiftIterations'''
    @() velsift_emd(x, 'Method', 'ceemdan', 'SiftRelativeTolerance', 0),  'velsift:emd:badValue',      '''SiftRelativeTolerance'' must be a finite number above 0, not 0'
    @() velsift_emd(x, 'Method', 'ceemdan', 'MaxEnergyRatio', 301),       'velsift:emd:badValue',      '''MaxEnergyRatio'''
    @() velsift_emd(x, 'Method', 'eemd', 'MaxNumExtrema', -1),            'velsift:emd:badValue',      '''MaxNumExtrema'' must be a whole number from 0'
    @() velsift_emd(x, 'Method', 'e'),                'velsift:emd:badValue',              '''Method'' must be ''emd'', ''eemd'', ''ceemdan'', not ''e'''
    @() velsift_emd(x, 'Method', 'hht'),              'velsift:emd:badValue',              '''Method'''
    @() velsift_emd(x, 'MaxNumIMF', -1),              'velsift:emd:badValue',              '''MaxNumIMF'' must be a whole number from 0 to 2147483646, not -1'
    @() velsift_emd(x, 'MaxNumIMF', 2.5),             'velsift:emd:badValue',              '''MaxNumIMF'' must be a whole number'
    @() velsift_emd(x, 'MaxNumIMF', NaN),             'velsift:emd:badValue',              '''MaxNumIMF'' must be a whole number'
    @() velsift_emd(x, 'MaxNumIMF', Inf),             'velsift:emd:badValue',              '''MaxNumIMF'' must be a whole number'
    @() velsift_emd(x, 'MaxNumIMF', 2^31),            'velsift:emd:badValue',              '''MaxNumIMF'' must be a whole number'
    @() velsift_emd(x, 'MaxNumIMF', [1 2]),           'velsift:emd:badValue',              '''MaxNumIMF'' must be a real number'
    @() velsift_emd(x, 'MaxNumIMF', []),              'velsift:emd:badValue',              '''MaxNumIMF'' must be a real number'
    @() velsift_emd(x, 'MaxNumIMF', '3'),             'velsift:emd:badValue',              '''MaxNumIMF'' must be a real number'
    @() velsift_emd(x, 'MaxNumIMF', 3 + 1i),          'velsift:emd:badValue',              '''MaxNumIMF'' must be a real number'
    @() velsift_emd(x, 'MaxNumIMF', true),            'velsift:emd:badValue',              '''MaxNumIMF'' must be a real number'
    @() velsift_emd(x, 'SiftIterations', 0),          'velsift:emd:badValue',              '''SiftIterations'' must be a whole number from 1'
    @() velsift_emd(x, 'SiftIterations', 2^31),       'velsift:emd:badValue',              '''SiftIterations'''
    @() velsift_emd(x, 'Display', 2),                 'velsift:emd:badValue',              '''Display'' must be true or false'
    @() velsift_emd(x, 'Display', 'yes'),             'velsift:emd:badValue',              '''Display'''
    @() velsift_emd(x, 'Display', [true true]),       'velsift:emd:badValue',              '''Display'''
    @() velsift_emd(x, 'SampleRate', 0),              'velsift:emd:badValue',              '''SampleRate'' must be a finite number above 0, not 0'
    @() velsift_emd(x, 'SampleRate', -5),             'velsift:emd:badValue',              '''SampleRate'''
    @() velsift_emd(x, 'SampleRate', Inf),            'velsift:emd:badValue',              '''SampleRate'''
    @() velsift_emd(x, 'SampleRate', [1 2]),          'velsift:emd:badValue',              '''SampleRate'''
    @() velsift_emd(x, 'SampleTimes', 1:299),         'velsift:emd:badValue',              '''SampleTimes'' must be a real vector of N = 300 times'
    @() velsift_emd(x, 'SampleTimes', ones(300, 2)),  'velsift:emd:badValue',              '''SampleTimes'' must be a real vector'
    @() velsift_emd(x, 'SampleTimes', 300:-1:1),      'velsift:emd:badValue',              'strictly increasing'
    @() velsift_emd(x, 'SampleTimes', [1:299 NaN]),   'velsift:emd:badValue',              'strictly increasing'
    @() velsift_emd(x, 'SampleTimes', ones(1, 300)),  'velsift:emd:badValue',              'strictly increasing'
    @() velsift_emd(x, 'SampleRate', 1, 'SampleTimes', 1:300), 'velsift:emd:conflictingOptions', '''SampleRate'' or ''SampleTimes'', not both'
    @() velsift_emd(x, 'NoiseStrength', 0.3),         'velsift:emd:conflictingOptions',    '''NoiseStrength'' applies to Method ''eemd'' and ''ceemdan'' only'
    @() velsift_emd(x, 'EnsembleSize', 10),           'velsift:emd:conflictingOptions',    '''EnsembleSize'''
    @() velsift_emd(x, 'Seed', 1),                    'velsift:emd:conflictingOptions',    '''Seed'''
    @() velsift_emd(x, 'Threads', 2),                 'velsift:emd:conflictingOptions',    '''Threads'''
    @() velsift_emd(x, 'Noise', noise),               'velsift:emd:conflictingOptions',    '''Noise'''
    @() velsift_emd(x, 'Pairs', true),                'velsift:emd:conflictingOptions',    '''Pairs'' applies to Method ''eemd'' and ''ceemdan'' only'
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', noise, 'Pairs', false),   'velsift:emd:conflictingOptions', '''Pairs'' cannot be given with ''Noise'''
    @() velsift_emd(x, 'Method', 'eemd', 'EnsembleSize', 5, 'Pairs', true), 'velsift:emd:badValue', '''Pairs'' needs an even ''EnsembleSize'', a member and its opposite; it is 5'
    @() velsift_emd(x, 'Method', 'ceemdan', 'Pairs', 1, 'Ens', 1),          'velsift:emd:badValue', '''EnsembleSize'', a member and its opposite; it is 1'
    @() velsift_emd(x, 'Method', 'ceemdan', 'EnsembleSize', 4, 'Pairs', 2), 'velsift:emd:badValue', '''Pairs'' must be true or false'
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', noise, 'Seed', 1),         'velsift:emd:conflictingOptions', '''Seed'' cannot be given with ''Noise'''
    @() velsift_emd(x, 'Method', 'ceemdan', 'EnsembleSize', 3, 'Noise', noise), 'velsift:emd:conflictingOptions', '''EnsembleSize'' cannot be given with ''Noise'''
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', ones(3, 299)),  'velsift:emd:badValue', '''Noise'' must have N = 300 columns, one row per member; it has 299'
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', [noise; NaN(1, 300)]), 'velsift:emd:badValue', '''Noise'' must hold finite numbers'
    @() velsift_emd(7, 'Method', 'eemd', 'Noise', 0.5),             'velsift:emd:badValue', '''Noise'' of a one-sample signal needs at least 2 rows'
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', {noise}),        'velsift:emd:badValue', '''Noise'' must be a real E x N matrix'
    @() velsift_emd(x, 'Method', 'eemd', 'Noise', zeros(0, 300)),  'velsift:emd:badValue', '''Noise'' must be a real E x N matrix'
    @() velsift_emd(x, 'Method', 'eemd', 'NoiseStrength', -0.1),   'velsift:emd:badValue', '''NoiseStrength'' must be a finite number >= 0, not -0.1'
    @() velsift_emd(x, 'Method', 'eemd', 'NoiseStrength', NaN),    'velsift:emd:badValue', '''NoiseStrength'''
    @() velsift_emd(x, 'Method', 'ceemdan', 'EnsembleSize', 0),    'velsift:emd:badValue', '''EnsembleSize'' must be a whole number from 1'
    @() velsift_emd(x, 'Method', 'ceemdan', 'Seed', -1),           'velsift:emd:badValue', '''Seed'' must be a whole number from 0'
    @() velsift_emd(x, 'Method', 'ceemdan', 'Seed', 0.5),          'velsift:emd:badValue', '''Seed'''
    @() velsift_emd(x, 'Method', 'eemd', 'Threads', 1025),         'velsift:emd:badValue', '''Threads'' must be a whole number from 0 to 1024'
    @() velsift_emd(x, 'Method', 'eemd', 'Threads', -1),           'velsift:emd:badValue', '''Threads'''
  };
  for k = 1:rows(refusals)
    velsift_expect_id(refusals{k, 1}, refusals{k, 2}, refusals{k, 3}, sprintf('refusal %d', k));
  end

  % The module's own errors come through as they are, with its identifier.
  spiked = sin((1:1000)' .^ 2 * 0.37);
  spiked(400) = 3e306;
  velsift_expect_id(@() velsift_emd(spiked, 'MaxNumIMF', 8, 'EndCondition', 'mirror'), 'velsift:sift:overflow', ...
                    'Keep every |sample| below 1e200', 'the magnitude error');

  % Only a module runs a method: a folder that holds velsift.m, the help
  % text alone, is refused before anything is called.
  moduleFolder = fileparts(which('velsift'));
  frontEnd = which('velsift_emd');
  rmpath(moduleFolder);
  restore = onCleanup(@() addpath(moduleFolder));
  addpath(sourceMatlab);
  velsift_check(exist('velsift_sift') == 2, 'velsift_sift is not the help file of %s here', sourceMatlab);
  velsift_expect_id(@() velsift_emd(x), 'velsift:emd:missingModule', ...
                    'Method ''emd'' needs the module velsift_sift, which is not on the path', 'no module');
  velsift_expect_id(@() velsift_emd(x, 'Method', 'ceemdan'), 'velsift:emd:missingModule', ...
                    'Method ''ceemdan'' needs the module velsift_ceemdan, which is not on the path', 'no ensemble module');
  rmpath(sourceMatlab);
  addpath(moduleFolder);
  velsift_check(strcmp(which('velsift_emd'), frontEnd), 'the path was not restored: %s', which('velsift_emd'));
end

function checkHelp()
  where = which('velsift_emd');
  velsift_check(strcmp(fileparts(where), fileparts(which('velsift'))), 'velsift_emd.m is not beside the module: %s', where);
  text = evalc('help velsift_emd');
  wanted = {'VELSIFT_EMD  Empirical mode decomposition with name-value options.', ...
            '[IMF, RESIDUAL, INFO] = velsift_emd(X, Name, Value, ...)', ...
            '''EndCondition''', '''Interpolation''', '''MaxNumIMF''', '''SiftIterations''', '''Method''', ...
            '''EnsembleSize''', '''NoiseStrength''', '''Seed''', '''Noise''', '''Threads''', '''Pairs''', '''Display''', ...
            '''SampleRate''', '''SampleTimes''', 'StopReason', 'velsift:emd:', ...
            '''SiftRelativeTolerance''', '''SiftMaxIterations''', '''MaxNumExtrema''', '''MaxEnergyRatio''', ...
            'NumZerocrossing', 'MeanEnvelopeEnergy', 'See also VELSIFT_SIFT'};
  for k = 1:numel(wanted)
    velsift_check(~isempty(strfind(text, wanted{k})), 'help velsift_emd lacks "%s"', wanted{k});
  end
end

function text = describeOptions(options)
  parts = cell(1, numel(options));
  for k = 1:numel(options)
    if ischar(options{k})
      parts{k} = ['''' options{k} ''''];
    else
      parts{k} = mat2str(double(options{k}));
    end
  end
  text = strjoin(parts, ', ');
end
