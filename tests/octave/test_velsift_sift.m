function test_velsift_sift(cli, dataFolder, workFolder)
% velsift_sift in Octave: the tool's bits for the same stop rule and
% decomposition-level rules; the fixed rule with no decomposition-level
% rule gives velsift's five-argument bits; the report fits the columns;
% each refusal arrives with its identifier.
  co2 = fullfile(dataFolder, 'co2_weekly.csv');
  tones = fullfile(dataFolder, 'two_tones.csv');
  checkAgainstTool(cli, co2, tones, workFolder);
  checkFixedRule(dlmread(tones)(:)');
  checkReport(dlmread(tones)(:)');
  checkRefusals();
  printf('test_velsift_sift: the tool''s bits, the fixed rule, the report and the refusals checked\n');
end

% {input, the tool's options, the settings}; --imfs K is MaxNumIMF K - 1.
function checkAgainstTool(cli, co2, tones, workFolder)
  cases = {
    co2,   '--bc 2 --spline 2 --imfs 8 --stop cauchy', ...
           struct('MaxNumIMF', 7, 'MaxNumExtrema', [], 'MaxEnergyRatio', [])
    co2,   '--bc 1 --spline pchip --imfs 6 --stop cauchy --tolerance 0.05 --max-passes 30 --max-extrema 1', ...
           struct('EndCondition', 'extrapolation', 'Interpolation', 'pchip', 'MaxNumIMF', 5, ...
                  'SiftRelativeTolerance', 0.05, 'SiftMaxIterations', 30, 'MaxEnergyRatio', [])
    tones, '--bc 0 --spline 3 --imfs 7 --stop snumber --s-number 3 --max-energy-ratio 20', ...
           struct('EndCondition', 'none', 'Interpolation', 'natural', 'MaxNumIMF', 6, 'StopRule', 'snumber', ...
                  'SNumber', 3, 'MaxNumExtrema', [], 'MeasureModes', false)
    tones, '--bc 2 --spline 1 --imfs 9 --stop threshold --theta1 0.1 --theta2 0.6 --alpha 0.1 --max-extrema 2', ...
           struct('Interpolation', 'clamped', 'MaxNumIMF', 8, 'StopRule', 'threshold', 'Theta1', 0.1, ...
                  'Theta2', 0.6, 'Alpha', 0.1, 'MaxNumExtrema', 2, 'MaxEnergyRatio', Inf)
  };
  output = fullfile(workFolder, 'octave_sift_output.csv');
  for k = 1:rows(cases)
    [input, options, settings] = cases{k, :};
    if exist(output, 'file')
      delete(output);
    end
    [status, text] = system(sprintf('"%s" %s -o "%s" "%s" 2>&1', cli, options, output, input));
    velsift_check(status == 0, '%s: the tool failed (%d): %s', options, status, text);
    signal = dlmread(input)(:)';
    [columns, report] = velsift_sift(signal, settings);
    velsift_same_bits(columns, dlmread(output), options);
    velsift_check(report.NumIMF >= 1 && all(all(columns(:, report.NumIMF + 2:end) == 0)), ...
                  '%s: %d IMFs, and a column after the residue not zero', options, report.NumIMF);
  end
  delete(output);
end

% The fixed rule without MaxNumExtrema and MaxEnergyRatio: velsift's own
% call, measured or not; AutoIMF stands for velsift's automatic count.
function checkFixedRule(signal)
  fixed = struct('StopRule', 'fixed', 'MaxNumExtrema', [], 'MaxEnergyRatio', []);
  automatic = floor(log2(numel(signal)));
  % {toModifyBC, typeSpline, numIMF, numIteration}
  cases = {2, 2, 6, 10; 1, 1, 0, 10; 0, 3, 4, 3; 1, 2, 12, 1; 2, 3, 0, 7};
  names = {'none', 'extrapolation', 'mirror'};
  splines = {'clamped', 'notaknot', 'natural'};
  for k = 1:rows(cases)
    [bc, spline, imfs, iterations] = cases{k, :};
    s = fixed;
    s.EndCondition = names{bc + 1};
    s.Interpolation = splines{spline};
    s.SiftIterations = iterations;
    s.AutoIMF = imfs == 0;
    s.MaxNumIMF = imfs - 1 + (imfs == 0) * automatic;
    evalc('expected = velsift(signal, bc, spline, imfs, iterations);');
    what = sprintf('velsift(x, %d, %d, %d, %d)', bc, spline, imfs, iterations);
    for measure = [false true]
      s.MeasureModes = measure;
      [columns, report] = velsift_sift(signal, s);
      velsift_same_bits(columns, expected, sprintf('%s, MeasureModes %d', what, measure));
      velsift_check(all(report.NumSifting == iterations) && all(strcmp(report.SiftStopReason, 'SiftIterations done')), ...
                    '%s: passes %s', what, mat2str(report.NumSifting'));
    end
  end
end

% The report describes the columns it came with.
function checkReport(signal)
  [columns, report] = velsift_sift(signal, struct('MaxEnergyRatio', []));
  k = report.NumIMF;
  velsift_check(k >= 2 && any(strcmp(report.StopReason, {'MaxNumExtrema reached', 'MaxNumIMF reached'})), ...
                'the two tones: %d IMFs, %s', k, report.StopReason);
  velsift_check(max(abs(sum(columns(:, 1:k + 1), 2) - signal')) < 1e-9, 'the IMFs and residue do not add up');
  velsift_check(isequal(size(report.NumSifting), [k 1]) && iscell(report.SiftStopReason) ...
                && numel(report.SiftStopReason) == k, 'the per-IMF fields are not K x 1');
  velsift_check(all(report.NumSifting <= 100) && all(report.RelativeTolerance(report.NumSifting < 100) < 0.2), ...
                'the Cauchy rule stopped above its tolerance: %s', mat2str(report.RelativeTolerance', 4));
  for m = 1:k
    imf = columns(:, m);
    inner = imf(2:end - 1);
    extrema = sum(inner > imf(1:end - 2) & inner > imf(3:end)) + sum(inner < imf(1:end - 2) & inner < imf(3:end));
    signs = sign(imf(imf ~= 0));
    crossings = sum(signs(2:end) ~= signs(1:end - 1));
    velsift_check(report.NumExtrema(m) == extrema && report.NumZerocrossing(m) == crossings, ...
                  'IMF %d: %d extrema and %d crossings reported, %d and %d in the column', m, ...
                  report.NumExtrema(m), report.NumZerocrossing(m), extrema, crossings);
  end
  velsift_check(all(report.MeanEnvelopeEnergy > 0), 'a last pass took nothing away');
end

function checkRefusals()
  x = sin((0:99) / 3);
  % {call, identifier, what the message names}
  cases = {
    @() velsift_sift(x),                                            'velsift:sift:argumentCount', 'two arguments'
    @() velsift_sift(x', struct()),                                 'velsift:sift:badSignal', 'row vector'
    @() velsift_sift(single(x), struct()),                          'velsift:sift:badSignal', 'real double'
    @() velsift_sift(x, {}),                                        'velsift:sift:badSettings', '1 x 1 struct'
    @() velsift_sift(x, struct('Tolerance', 0.1)),                  'velsift:sift:unknownField', '''Tolerance'''
    @() velsift_sift(x, struct('StopRule', 'huang')),               'velsift:sift:badStopRule', '''StopRule'''
    @() velsift_sift(x, struct('SiftRelativeTolerance', -0.2)),     'velsift:sift:badSiftRelativeTolerance', '''SiftRelativeTolerance'''
    @() velsift_sift(x, struct('SiftMaxIterations', 0)),            'velsift:sift:badSiftMaxIterations', '''SiftMaxIterations'''
    @() velsift_sift(x, struct('Theta1', 0.7)),                     'velsift:sift:badTheta1', 'Theta2'
    @() velsift_sift(x, struct('MaxEnergyRatio', NaN)),             'velsift:sift:badMaxEnergyRatio', '''MaxEnergyRatio'''
    @() velsift_sift(x, struct('Interpolation', int8(2))),          'velsift:sift:badInterpolation', '''Interpolation'''
  };
  for k = 1:rows(cases)
    velsift_expect_id(cases{k, 1}, cases{k, 2}, cases{k, 3}, sprintf('refusal %d', k));
  end
  try
    [a, b, c] = velsift_sift(x, struct());
    velsift_check(false, 'three outputs were taken');
  catch err
    velsift_check(strcmp(err.identifier, 'velsift:sift:outputCount'), 'three outputs: %s', err.identifier);
  end
end
