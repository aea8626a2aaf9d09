function [hs, f, t, imfinsf, imfinse] = velsift_hht(imf, varargin)
%VELSIFT_HHT  Hilbert spectrum of intrinsic mode functions (Hilbert-Huang transform).
%   HS = velsift_hht(IMF) gives the Hilbert spectrum of the IMFs in the
%   columns of IMF, as MATLAB's hht does: a sparse matrix of the
%   instantaneous energy a^2 accumulated into frequency bins (rows) at each
%   sample (columns).
%   HS = velsift_hht(IMF, FS) with the sample rate FS in Hz.
%   HS = velsift_hht(IMF, FS, INFO) with INFO, velsift_emd's third output,
%   which gives the AM-FM split of 'nht', 'dq' and 'gzc' the decomposition's
%   end condition and interpolation; so [imf, res, info] = velsift_emd(x);
%   velsift_hht(imf, fs, info) analyses a decomposition as it comes.
%   [HS, F, T] = velsift_hht(...) also gives the bins' frequencies and the
%   sample times.
%   [HS, F, T, IMFINSF, IMFINSE] = velsift_hht(...) also gives each IMF's
%   instantaneous frequency and energy.
%   velsift_hht(...) with no outputs draws the Hilbert spectrum in a new
%   figure: time in seconds, frequency in Hz, energy in dB, a colour bar;
%   empty cells are drawn 10 dB below the weakest cell.
%   velsift_hht(..., Name, Value) sets options.
%
%   IMF is an N x K real numeric matrix, one IMF a column (a row vector is
%   one IMF), N >= 3, no NaN or Inf and no constant column. FS is a finite
%   number above 0; without it FS is 2*pi, as in MATLAB's hht: frequencies
%   in radians per sample, times in samples.
%
%   Options (names are case-insensitive and may be shortened to any prefix
%   that no other name shares; text values likewise):
%     'FrequencyLimits'      [F1 F2], 0 <= F1 < F2, finite: the range of
%                            the bins. Default [0 FS/2].
%     'FrequencyResolution'  the bins' width, finite, above 0. Default
%                            (F2 - F1) / 100. At most 100000 bins.
%     'MinThreshold'         cells of HS below this many dB (10*log10 of
%                            the energy) are set to 0. Default -Inf.
%     'Method'               the instantaneous frequency:
%                            'hilbert' (default) the analytic signal by the
%                                      discrete Fourier transform; where
%                                      its phase runs backwards the
%                                      frequency is negative, and falls in
%                                      no bin;
%                            'nht'     the normalized Hilbert transform:
%                                      the AM-FM split, then 'hilbert' of
%                                      the FM part;
%                            'dq'      direct quadrature: the split, then
%                                      the phase as the arccos of the FM
%                                      part (no Fourier transform);
%                            'gzc'     generalized zero-crossing: from the
%                                      quarter, half and whole periods
%                                      around each sample (no transform).
%                            'nht', 'dq' and 'gzc' never give a negative
%                            frequency. 'dq' and 'gzc' give the same bits
%                            as the C library and the command line's --hht
%                            on every build; 'hilbert' and 'nht' take the
%                            host's own fft and ifft.
%     'EndCondition'         the split's envelope ends: 'none',
%                            'extrapolation' or 'mirror' (default, or
%                            INFO's).
%     'Interpolation'        the split's envelope: 'clamped', 'notaknot'
%                            (default, or INFO's; 'spline' is the same),
%                            'natural' or 'pchip'.
%
%   Outputs:
%     HS       M x N sparse: bin m holds the frequencies F1 + (m-1) * FR
%              +- FR/2 (the last bin up to F2); a sample of frequency f
%              with F1 <= f <= F2 falls in bin floor((f - F1) / FR + 0.5)
%              + 1, M = floor((F2 - F1) / FR + 1e-9) + 1. Each cell sums
%              a^2 over the IMFs in order.
%     F        M x 1, the bins' centre frequencies.
%     T        N x 1, the sample times (0:N-1)' / FS (in samples without FS).
%     IMFINSF  N x K, the instantaneous frequencies (Hz with FS).
%     IMFINSE  N x K, the instantaneous energies a^2.
%
%   Errors carry identifiers velsift:hht:NAME for try/catch: badImf,
%   badSampleRate, badInfo, badOptionName, unknownOption, ambiguousOption,
%   missingValue, badFrequencyLimits, badFrequencyResolution, tooManyBins,
%   badMinThreshold, badMethod, badEndCondition, badInterpolation, and
%   those of the engine VELSIFT_HHT_MEX (tooShort, notFinite,
%   constantColumn, hostFft, ...).
%
%   Example:
%     fs = 1000;  t = (0:1999)' / fs;
%     x = sin(2*pi*50*t) + 0.5*sin(2*pi*(120 + 40*t) .* t);
%     [imf, res, info] = velsift_emd(x);
%     velsift_hht(imf, fs, info, 'Method', 'dq', 'FrequencyLimits', [0 250])
%
%   See also VELSIFT_EMD, VELSIFT_HHT_MEX.

  if nargin < 1
    error('velsift:hht:badImf', 'velsift_hht: the IMFs are needed: velsift_hht(imf, fs)');
  end
  if ~isnumeric(imf) || ~isreal(imf) || issparse(imf) || ndims(imf) ~= 2 || isempty(imf)
    error('velsift:hht:badImf', ...
          'velsift_hht: the IMFs must be a real numeric N x K matrix, one IMF a column');
  end
  imf = double(imf);
  if size(imf, 1) == 1
    imf = imf(:);
  end
  rest = varargin;
  fs = [];
  if ~isempty(rest) && isnumeric(rest{1})
    fs = rest{1};
    rest(1) = [];
    if ~isreal(fs) || ~isscalar(fs) || ~(fs > 0) || ~(abs(fs) < Inf)
      error('velsift:hht:badSampleRate', 'velsift_hht: the sample rate must be a finite number above 0');
    end
    fs = double(fs);
  end
  endCondition = 2;
  interpolation = 2;
  if ~isempty(rest) && isstruct(rest{1})
    info = rest{1};
    rest(1) = [];
    if numel(info) ~= 1 || ~isfield(info, 'EndConditionCode') || ~isfield(info, 'InterpolationCode')
      error('velsift:hht:badInfo', ...
            'velsift_hht: INFO must be one velsift_emd INFO struct (one channel)');
    end
    endCondition = info.EndConditionCode;
    interpolation = info.InterpolationCode;
  end
  rate = fs;
  if isempty(fs)
    rate = 2 * pi;
  end

  names = {'FrequencyLimits', 'FrequencyResolution', 'MinThreshold', 'Method', ...
           'EndCondition', 'Interpolation'};
  given = struct();
  if mod(numel(rest), 2) ~= 0
    error('velsift:hht:missingValue', 'velsift_hht: every option name needs a value after it');
  end
  for i = 1:2:numel(rest)
    given.(names{matchName(rest{i}, names, (i + 1) / 2)}) = rest{i + 1};
  end

  limits = [0, rate / 2];
  if isfield(given, 'FrequencyLimits')
    limits = given.FrequencyLimits;
    if ~isnumeric(limits) || ~isreal(limits) || numel(limits) ~= 2 || ...
       ~all(abs(double(limits)) < Inf) || ~(limits(1) >= 0) || ~(limits(2) > limits(1))
      error('velsift:hht:badFrequencyLimits', ...
            'velsift_hht: FrequencyLimits must be [F1 F2], finite, 0 <= F1 < F2');
    end
    limits = double(limits(:)');
  end
  fmin = limits(1);
  fmax = limits(2);
  resolution = (fmax - fmin) / 100;
  if isfield(given, 'FrequencyResolution')
    resolution = given.FrequencyResolution;
    if ~isnumeric(resolution) || ~isreal(resolution) || ~isscalar(resolution) || ...
       ~(resolution > 0) || ~(abs(resolution) < Inf)
      error('velsift:hht:badFrequencyResolution', ...
            'velsift_hht: FrequencyResolution must be a finite number above 0');
    end
    resolution = double(resolution);
  end
  % The 1e-9 keeps a limit that is a whole number of resolutions, but for
  % the rounding of the quotient, a bin (as the C library counts them).
  steps = (fmax - fmin) / resolution + 1e-9;
  if ~(steps < 100000)
    error('velsift:hht:tooManyBins', ...
          'velsift_hht: FrequencyLimits and FrequencyResolution give more than 100000 bins');
  end
  bins = floor(steps) + 1;
  threshold = -Inf;
  if isfield(given, 'MinThreshold')
    threshold = given.MinThreshold;
    if ~isnumeric(threshold) || ~isreal(threshold) || ~isscalar(threshold) || ...
       isnan(threshold) || threshold == Inf
      error('velsift:hht:badMinThreshold', 'velsift_hht: MinThreshold must be a number below Inf, in dB');
    end
    threshold = double(threshold);
  end
  method = 1;
  if isfield(given, 'Method')
    method = matchChoice(given.Method, {'hilbert', 'nht', 'dq', 'gzc'}, [1 2 3 4], 'Method', 'badMethod');
  end
  if isfield(given, 'EndCondition')
    endCondition = matchChoice(given.EndCondition, {'none', 'extrapolation', 'mirror'}, [0 1 2], ...
                               'EndCondition', 'badEndCondition');
  end
  if isfield(given, 'Interpolation')
    interpolation = matchChoice(given.Interpolation, {'clamped', 'notaknot', 'spline', 'natural', 'pchip'}, ...
                                [1 2 2 3 4], 'Interpolation', 'badInterpolation');
  end

  [amplitude, frequency] = velsift_hht_mex(imf, rate, method, endCondition, interpolation);
  energy = amplitude .* amplitude;

  % Column by column, so that each cell sums the IMFs in their order, as
  % the C library does.
  n = size(imf, 1);
  spectrum = sparse(bins, n);
  for k = 1:size(imf, 2)
    inside = find(frequency(:, k) >= fmin & frequency(:, k) <= fmax);
    bin = min(floor((frequency(inside, k) - fmin) / resolution + 0.5), bins - 1) + 1;
    spectrum = spectrum + sparse(bin, inside, energy(inside, k), bins, n);
  end
  if threshold > -Inf
    [row, column, value] = find(spectrum);
    kept = ~(10 * log10(value) < threshold);
    spectrum = sparse(row(kept), column(kept), value(kept), bins, n);
  end
  binFrequencies = fmin + (0:bins - 1)' * resolution;
  if isempty(fs)
    times = (0:n - 1)';
  else
    times = (0:n - 1)' / fs;
  end

  if nargout == 0
    drawSpectrum(spectrum, binFrequencies, times, ~isempty(fs));
    return;
  end
  hs = spectrum;
  f = binFrequencies;
  t = times;
  imfinsf = frequency;
  imfinse = energy;
end

% The spectrum in dB over time and frequency; empty cells are drawn 10 dB
% below the weakest cell, so that it stands out from them.
function drawSpectrum(spectrum, frequencies, times, inHertz)
  decibels = 10 * log10(full(spectrum));
  finite = decibels(abs(decibels) < Inf);
  if isempty(finite)
    decibels(:) = 0;
  else
    decibels(~(abs(decibels) < Inf)) = min(finite) - 10;
  end
  figure;
  imagesc(times, frequencies, decibels);
  axis('xy');
  colourBar = colorbar;
  ylabel(colourBar, 'Instantaneous energy (dB)');
  if inHertz
    xlabel('Time (s)');
    ylabel('Frequency (Hz)');
  else
    xlabel('Time (samples)');
    ylabel('Frequency (rad/sample)');
  end
  title('Hilbert spectrum');
end

% The index in NAMES of the option NAME: an exact match (any case) or the
% only name that starts with it.
function index = matchName(name, names, position)
  if ~ischar(name) || size(name, 1) ~= 1
    error('velsift:hht:badOptionName', ...
          'velsift_hht: option name %d must be text, as in velsift_hht(imf, fs, ''Method'', ''dq'')', position);
  end
  index = find(strcmpi(name, names));
  if numel(index) == 1
    return;
  end
  index = find(strncmpi(name, names, numel(name)));
  if isempty(index)
    error('velsift:hht:unknownOption', 'velsift_hht: unknown option ''%s''; the options are %s', ...
          name, strjoin(names, ', '));
  end
  if numel(index) > 1
    error('velsift:hht:ambiguousOption', 'velsift_hht: option ''%s'' is ambiguous: it could be %s', ...
          name, strjoin(names(index), ', '));
  end
end

% The code of VALUE among CHOICES: an exact match (any case) or the only
% one that starts with it.
function code = matchChoice(value, choices, codes, option, identifier)
  index = [];
  if ischar(value) && size(value, 1) == 1 && ~isempty(value)
    index = find(strcmpi(value, choices));
    if numel(index) ~= 1
      index = find(strncmpi(value, choices, numel(value)));
    end
  end
  if isempty(index) || any(codes(index) ~= codes(index(1)))
    error(['velsift:hht:' identifier], 'velsift_hht: %s must be one of %s', option, strjoin(choices, ', '));
  end
  code = codes(index(1));
end
