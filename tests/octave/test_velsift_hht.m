function test_velsift_hht(cli, work)
% velsift_hht in Octave: its outputs' shapes and meaning on a tone, the
% frequencies, energies and marginal spectrum against the command line's
% --hht (the same bits for dq and gzc, hilbert and nht within 1e-12 as
% Octave's fft plans its own way), MATLAB hht's bins and options,
% velsift_emd's outputs straight in, and its refusals.
  fs = 200;
  n = 1000;
  j = (0:n - 1)';
  % A tone of whole periods, a slower chirp-like wave and a modulated one.
  imf = [cos(2 * pi * 25 * j / fs), ...
         0.6 * sin(2 * pi * (4 * j / fs + 3 * (j / fs) .^ 2 / 2)), ...
         (1 + 0.3 * cos(2 * pi * j / 400)) .* sin(2 * pi * 9 * j / fs)];
  table = fullfile(work, 'hht_columns.txt');
  handle = fopen(table, 'w');
  fprintf(handle, '%.17g %.17g %.17g\n', imf');
  fclose(handle);

  % The tone: the default 101 bins over [0, fs/2], the times, a constant 25 Hz
  % and energy 1 in the middle, all of it in the bin of 25 Hz.
  [hs, f, t, insf, inse] = velsift_hht(imf(:, 1), fs);
  velsift_check(issparse(hs) && isequal(size(hs), [101 n]), 'hs is %s, %s', class(hs), mat2str(size(hs)));
  velsift_same_bits(f, (0:100)' * (fs / 2 / 100), 'the bins');
  velsift_same_bits(t, j / fs, 'the times');
  velsift_check(isequal(size(insf), [n 1]) && isequal(size(inse), [n 1]), 'imfinsf and imfinse are N x 1');
  middle = 51:950;
  velsift_check(max(abs(insf(middle) - 25)) < 1e-6 * 25, 'the tone''s frequency is off by %g', ...
                max(abs(insf(middle) - 25)));
  velsift_check(max(abs(inse(middle) - 1)) < 1e-6, 'the tone''s energy is off by %g', max(abs(inse(middle) - 1)));
  [rows, columns] = find(hs(:, middle));
  velsift_check(all(rows == 26) && numel(columns) == numel(middle), 'the tone falls into bins %s', ...
                mat2str(unique(rows)'));

  % Against the command line, each method: 2K columns, amplitude then frequency.
  methods = {'hilbert', 'nht', 'dq', 'gzc'};
  for m = 1:numel(methods)
    what = methods{m};
    fromTool = runTool(cli, sprintf('--hht %s --sample-rate %d', what, fs), table, work);
    [hs, f, t, insf, inse] = velsift_hht(imf, fs, 'Method', what);
    amplitude = fromTool(:, 1:2:end);
    frequency = fromTool(:, 2:2:end);
    if m >= 3
      velsift_same_bits(insf, frequency, [what ': imfinsf']);
      velsift_same_bits(inse, amplitude .* amplitude, [what ': imfinse']);
    else
      velsift_check(max(abs(insf(:) - frequency(:))) < 1e-12 * fs, '%s: imfinsf off by %g', what, ...
                    max(abs(insf(:) - frequency(:))));
      velsift_check(max(abs(inse(:) - amplitude(:) .^ 2)) < 1e-12, '%s: imfinse off by %g', what, ...
                    max(abs(inse(:) - amplitude(:) .^ 2)));
    end
    % The marginal spectrum is the spectrum summed over time.
    marginal = runTool(cli, sprintf('--hht %s --sample-rate %d --marginal', what, fs), table, work);
    velsift_same_bits(f, marginal(:, 1), [what ': the bins']);
    if m >= 3
      velsift_same_bits(full(sum(hs, 2)), marginal(:, 2), [what ': the marginal spectrum']);
    end
    % Energy conserved: the spectrum holds the energy of the samples whose
    % frequency lies within the limits.
    inside = insf >= 0 & insf <= fs / 2;
    velsift_check(abs(full(sum(hs(:))) - sum(inse(inside))) <= 1e-12 * sum(inse(:)), ...
                  '%s: energy not conserved', what);
    velsift_check(all(insf(:) >= 0) || m == 1, '%s: a negative frequency', what);
  end

  % The bins of MATLAB's hht: limits, resolution and the threshold.
  [hs, f] = velsift_hht(imf, fs, 'Method', 'dq', 'FrequencyLimits', [5 30], 'FrequencyResolution', 0.5);
  velsift_same_bits(f, 5 + (0:50)' * 0.5, 'FrequencyLimits [5 30] by 0.5');
  velsift_check(size(hs, 1) == 51, '%d bins for [5 30] by 0.5', size(hs, 1));
  [~, f] = velsift_hht(imf, fs, 'FrequencyLimits', [0 10], 'FrequencyResolution', 3);
  velsift_same_bits(f, [0; 3; 6; 9], 'the last bin below the upper limit');
  [hs, ~, ~, ~, inse] = velsift_hht(imf, fs, 'Method', 'gzc', 'MinThreshold', -3);
  [~, ~, v] = find(hs);
  velsift_check(~isempty(v) && all(10 * log10(v) >= -3), 'MinThreshold -3 dB left a weaker cell');
  cleared = velsift_hht(imf, fs, 'Method', 'gzc');
  velsift_check(nnz(cleared) > nnz(hs), 'MinThreshold -3 dB cleared no cell');
  % Names are case-insensitive prefixes.
  velsift_same_bits(velsift_hht(imf, fs, 'meth', 'DQ', 'frequencyl', [0 50]), ...
                    velsift_hht(imf, fs, 'Method', 'dq', 'FrequencyLimits', [0 50]), 'prefixes of names');
  % Without a sample rate, fs is 2*pi: radians per sample, times in samples.
  [~, f, t, insf] = velsift_hht(imf(:, 1));
  velsift_check(numel(f) == 101 && abs(f(end) - pi) < 1e-12, 'the upper limit without fs: %.17g', f(end));
  velsift_same_bits(t, j, 'the times without fs');
  velsift_check(abs(insf(500) - 2 * pi * 25 / fs) < 1e-9, 'the tone without fs: %g rad/sample', insf(500));

  % velsift_emd's output and INFO straight in: its end condition and
  % interpolation reach the AM-FM split.
  x = sum(imf, 2) + j / n;
  [emdImf, ~, info] = velsift_emd(x);
  [~, ~, ~, insf] = velsift_hht(emdImf, fs, info, 'Method', 'dq');
  [~, expected] = velsift_hht_mex(emdImf, fs, 3, info.EndConditionCode, info.InterpolationCode);
  velsift_same_bits(insf, expected, 'velsift_emd''s IMFs and INFO');
  [~, ~, ~, mirrored] = velsift_hht(emdImf, fs, 'Method', 'dq');
  velsift_check(info.EndConditionCode ~= 2 && ~isequal(mirrored, insf), 'INFO''s end condition did not reach the split');
  [~, ~, ~, natural] = velsift_hht(emdImf, fs, info, 'Method', 'dq', 'Interpolation', 'natural');
  [~, expected] = velsift_hht_mex(emdImf, fs, 3, info.EndConditionCode, 3);
  velsift_same_bits(natural, expected, 'an option after INFO');

  % The host's fft failing, or giving something of another length (an fft
  % of the user's in front on the path): velsift:hht:hostFft, and the
  % split methods, which need none, still run.
  shadow = fullfile(work, 'hht_shadowed_fft');
  mkdir(shadow);
  warned = warning('off', 'Octave:shadowed-function');
  for body = {'error(''mine:fft'', ''no fft here'');', 'y = x(1:end - 1);'}
    handle = fopen(fullfile(shadow, 'fft.m'), 'w');
    fprintf(handle, 'function y = fft(x)\n  %s\nend\n', body{1});
    fclose(handle);
    addpath(shadow);
    clear('fft');
    velsift_expect_id(@() velsift_hht(imf, fs), 'velsift:hht:hostFft', 'fft', ['a shadowed fft: ' body{1}]);
    velsift_expect_id(@() velsift_hht(imf, fs, 'Method', 'nht'), 'velsift:hht:hostFft', 'fft', 'nht, shadowed');
    [~, ~, ~, insf] = velsift_hht(imf, fs, 'Method', 'gzc');
    velsift_check(isequal(size(insf), size(imf)), 'gzc with a shadowed fft');
    rmpath(shadow);
    clear('fft');
  end
  delete(fullfile(shadow, 'fft.m'));
  rmdir(shadow);
  warning(warned);
  velsift_check(nnz(velsift_hht(imf, fs)) > 0, 'hilbert with the host''s own fft again');

  % The help files stand alone: the front end's and the engine's.
  text = evalc('help velsift_hht');
  velsift_check(~isempty(strfind(text, 'VELSIFT_HHT  Hilbert spectrum')) && ~isempty(strfind(text, 'MinThreshold')), ...
                'help velsift_hht: %s', text);
  text = evalc('help velsift_hht_mex');
  velsift_check(~isempty(strfind(text, 'engine of VELSIFT_HHT')), 'help velsift_hht_mex: %s', text);

  % Refusals, each with its identifier.
  cases = {
    @() velsift_hht(),                                           'velsift:hht:badImf',     'IMFs are needed'
    @() velsift_hht(imf + 1i),                                   'velsift:hht:badImf',     'real numeric'
    @() velsift_hht(ones(4, 2, 2)),                              'velsift:hht:badImf',     'N x K'
    @() velsift_hht(imf, 0),                                     'velsift:hht:badSampleRate', 'above 0'
    @() velsift_hht(imf, Inf),                                   'velsift:hht:badSampleRate', 'finite'
    @() velsift_hht(imf, fs, struct('a', 1)),                    'velsift:hht:badInfo',    'velsift_emd INFO'
    @() velsift_hht(imf, fs, 'Method'),                          'velsift:hht:missingValue', 'needs a value'
    @() velsift_hht(imf, fs, 'Colour', 1),                       'velsift:hht:unknownOption', 'Colour'
    @() velsift_hht(imf, fs, 'Frequency', 1),                    'velsift:hht:ambiguousOption', 'ambiguous'
    @() velsift_hht(imf, fs, 'Method', 'fft'),                   'velsift:hht:badMethod',  'hilbert, nht, dq, gzc'
    @() velsift_hht(imf, fs, 'FrequencyLimits', [30 10]),        'velsift:hht:badFrequencyLimits', 'F1 < F2'
    @() velsift_hht(imf, fs, 'FrequencyLimits', [-1 10]),        'velsift:hht:badFrequencyLimits', '0 <= F1'
    @() velsift_hht(imf, fs, 'FrequencyLimits', [0 Inf]),        'velsift:hht:badFrequencyLimits', 'finite'
    @() velsift_hht(imf, fs, 'FrequencyResolution', 0),          'velsift:hht:badFrequencyResolution', 'above 0'
    @() velsift_hht(imf, fs, 'FrequencyResolution', 1e-4),       'velsift:hht:tooManyBins', '100000 bins'
    @() velsift_hht(imf, fs, 'MinThreshold', NaN),               'velsift:hht:badMinThreshold', 'dB'
    @() velsift_hht(imf, fs, 'EndCondition', 'wrap'),            'velsift:hht:badEndCondition', 'mirror'
    @() velsift_hht(imf, fs, 'Interpolation', 'linear'),         'velsift:hht:badInterpolation', 'pchip'
    @() velsift_hht([1; 2]),                                     'velsift:hht:tooShort',   '3 samples'
    @() velsift_hht([imf(:, 1), NaN(n, 1)]),                     'velsift:hht:notFinite',  'NaN or Inf'
    @() velsift_hht([imf(:, 1), ones(n, 1)]),                    'velsift:hht:constantColumn', 'constant'
  };
  for k = 1:size(cases, 1)
    velsift_expect_id(cases{k, 1}, cases{k, 2}, cases{k, 3}, sprintf('refusal %d', k));
  end
end

% The command line's table for OPTIONS on FILE.
function values = runTool(cli, options, file, work)
  output = fullfile(work, 'hht_tool.txt');
  if exist(output, 'file')
    delete(output);
  end
  [status, text] = system(sprintf('"%s" %s -o "%s" "%s" 2>&1', cli, options, output, file));
  velsift_check(status == 0, 'the tool failed (%d) with %s: %s', status, options, text);
  values = dlmread(output);
end
