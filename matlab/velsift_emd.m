function [imf, residual, info] = velsift_emd(x, varargin)
%VELSIFT_EMD  Empirical mode decomposition with name-value options.
%   [IMF, RESIDUAL, INFO] = velsift_emd(X) decomposes the signal X into
%   intrinsic mode functions (IMFs) and a residual with the defaults:
%   extrapolated ends, not-a-knot splines, the automatic IMF count and 10
%   sifting passes per IMF.
%
%   Why extrapolated ends: on a record with a trend (the rising CO2 record
%   of VELSIFT_DEMO) they let the trend come out as the residual, as an EMD
%   user expects. Mirror ends fold a rising record back on itself at both
%   ends: the trend then goes into the last IMF and the residual is a
%   constant.
%   [IMF, RESIDUAL, INFO] = velsift_emd(X, Name, Value, ...) sets options.
%   velsift_emd(X, ...) with no outputs draws the signal, each IMF and the
%   residual in a new figure (one figure per channel), at most eight panels
%   to a figure: a longer decomposition goes on in further figures, each
%   titled with the panels it holds. The time axis is labelled under each
%   figure's last panel, in seconds with 'SampleRate'.
%
%   X is a real numeric vector, row or column, of N >= 1 samples, or an
%   N x C matrix of C channels, one per column (N and C both above 1; a
%   1 x C row is one signal of C samples). Single and integer inputs are
%   decomposed as double. Time runs down the rows of every output whatever
%   the orientation of a vector X.
%
%   Options (names are case-insensitive and may be shortened to any prefix
%   that no other name shares, a whole name always being itself: 'Noise' is
%   not 'NoiseStrength'; text values likewise):
%     'EndCondition'   end condition of the envelopes: 'none',
%                      'extrapolation' (modified linear extrapolation) or
%                      'mirror'. Default 'extrapolation'.
%     'Interpolation'  end condition of the cubic splines: 'clamped',
%                      'notaknot' or 'natural'. Default 'notaknot'.
%     'MaxNumIMF'      most IMFs to extract, a whole number >= 0. Default:
%                      automatic, floor(log2(N)) - 1 IMFs (velsift's count
%                      of floor(log2(N)) columns, the residue included;
%                      no IMF below 4 samples). Fewer come out where what
%                      is left has too few extrema to sift: at most one
%                      strict interior maximum or minimum ('extrapolation',
%                      'mirror') or two ('none'); but the members of
%                      'eemd' and 'ceemdan' with 'extrapolation' never stop
%                      before a given count. A count far above what the
%                      signal yields costs, with 'emd', only what it yields.
%     'SiftIterations' sifting passes per IMF, a whole number >= 1 (there is
%                      no convergence test: every IMF gets exactly this
%                      many). Default 10.
%     'Method'         'emd', 'eemd' (ensemble EMD) or 'ceemdan' (complete
%                      ensemble EMD with adaptive noise). Default 'emd'.
%     'EnsembleSize'   members of the ensemble, a whole number >= 1.
%                      Default 100.
%     'NoiseStrength'  noise amplitude relative to the signal's standard
%                      deviation, a finite number >= 0. Default 0.2.
%     'Seed'           seed of the generated noise, a whole number >= 0.
%                      Default 0. The same seed gives the same bits.
%     'Noise'          the members' noise, an E x N real matrix (row i is
%                      member i's noise), used instead of generated noise;
%                      it replaces 'EnsembleSize' and 'Seed', which may then
%                      not be given.
%     'Threads'        worker threads of an ensemble, 0 (all cores) to
%                      1024. The bits do not depend on it. Default 0.
%     'Pairs'          true gives the generated noise in complementary
%                      pairs: member 2j+1 takes member 2j's noise with the
%                      opposite sign, so it cancels in the mean. Needs an
%                      even 'EnsembleSize'; not with 'Noise'. Default false.
%     'Display'        true prints the automatic-count notice of the module
%                      and one line per IMF (sifting passes, RMS, zero
%                      crossings) and one for the residual. Default false.
%     'SampleRate'     samples per second: the figure's time axis in
%                      seconds, from 0.
%     'SampleTimes'    N strictly increasing finite times: the figure's
%                      time axis. Without either option the axis is the
%                      sample index 1..N.
%   'EnsembleSize', 'NoiseStrength', 'Seed', 'Noise', 'Threads' and 'Pairs'
%   apply to 'eemd' and 'ceemdan' only, and are refused with 'emd'. Each channel is
%   decomposed as a separate call with the same options (with 'eemd' and
%   'ceemdan' also the same noise).
%
%   Outputs:
%     IMF       N x K, the K IMFs extracted, first (fastest) first; no
%               residue and no zero columns of an early stop. For C
%               channels N x K x C, K the largest count of any channel;
%               the pages of a channel that stopped earlier are zero
%               beyond its own IMFs.
%     RESIDUAL  N x 1 (N x C for channels): what remains after the IMFs.
%               With 'emd' and 'ceemdan', [IMF RESIDUAL] adds up, sample by
%               sample and up to rounding, to X; with 'eemd' only about,
%               as the noise averages out.
%     INFO      a struct (1 x C struct array for channels) with the fields
%               Method, EndCondition and EndConditionCode,
%               Interpolation and InterpolationCode (the names and
%               velsift's codes), MaxNumIMF (the limit in force, automatic
%               or given), AutomaticNumIMF, SiftIterations, EnsembleSize,
%               NoiseStrength, Seed, NoiseSupplied, Threads and Pairs ([]
%               and false with 'emd'), NumIMF (K of that channel), NumSifts
%               (1 x K, the passes of each IMF; for 'eemd' and 'ceemdan'
%               per member), StoppedEarly, StopReason ('too few extrema'
%               or 'MaxNumIMF reached') and ElapsedTime (seconds).
%
%   IMF and RESIDUAL hold exactly the bits that the modules return for the
%   same options: velsift(X', bc, spline, MaxNumIMF + 1, SiftIterations)
%   with bc = 0 none, 1 extrapolation, 2 mirror and spline = 1 clamped,
%   2 not-a-knot, 3 natural (numIMF 0 for the automatic count, which with
%   'extrapolation' also lets the decomposition stop early), and
%   velsift_eemd or velsift_ceemdan with NoiseStrength, EnsembleSize or
%   Noise, Seed and Threads after those five (and true tenth with 'Pairs'). With 'emd', 'extrapolation'
%   and a given MaxNumIMF the module, which then never stops early, gives
%   the IMFs up to the stop; the residual there is the last column of the
%   module asked for exactly that many IMFs.
%
%   How many IMFs: the module writes its IMFs, then the residue; after an
%   early stop the columns that follow are zero. velsift_emd takes the
%   last column that is not all zeros as the residue (with 'eemd' and
%   'ceemdan' the residue is the last column, and the IMFs run up to the
%   last column before it that is not all zeros). With 'eemd' and
%   'ceemdan', 'extrapolation' and a given MaxNumIMF the members never stop
%   early, so all MaxNumIMF IMFs are returned even when some are zero.
%   Limitation: a residue that is exactly zero at every sample cannot be
%   told from the zero columns of an early stop. Then the last IMF is
%   returned as the residual and INFO reports one IMF fewer, an early stop
%   and 'too few extrema'. For X = (-1).^(0:99), whose first IMF is all of
%   it, velsift_emd(X) returns no IMF and X itself as the residual (with
%   'emd', 'extrapolation' and a given MaxNumIMF the stop is known, and the
%   IMF and the zero residue come out as they are).
%
%   Errors have identifiers velsift:emd:*: notEnoughInputs,
%   nonNumericInput (char, logical, cell, struct, ...), sparseInput,
%   complexInput, multidimensionalInput, emptyInput, badOptionName,
%   unknownOption, ambiguousOption, missingValue, badValue (the message
%   names the option), conflictingOptions and missingModule (the module of
%   the method is not on the path). Errors of the module itself (see
%   HELP VELSIFT, HELP VELSIFT_EEMD and HELP VELSIFT_CEEMDAN) come through
%   unchanged, with the module's identifier (velsift:*, velsift:eemd:*,
%   velsift:ceemdan:*), so that a catch can tell them apart: Ctrl-C during
%   'eemd' or 'ceemdan' in Octave, for one, raises velsift:eemd:interrupted
%   or velsift:ceemdan:interrupted.
%
%   Example:
%     t = (0:999)';
%     x = sin(2*pi*t/25) + 0.5*sin(2*pi*t/180) + t/1000;
%     [imf, residual, info] = velsift_emd(x, 'MaxNumIMF', 4);
%     max(abs(sum(imf, 2) + residual - x))     % rounding only
%     velsift_emd(x, 'SampleRate', 100)         % the figure
%     [imf, residual] = velsift_emd(x, 'Method', 'eemd', 'Seed', 7);
%
%   See also VELSIFT, VELSIFT_DEMO.

  if nargin < 1
    error('velsift:emd:notEnoughInputs', 'velsift_emd: a signal is needed: velsift_emd(x, Name, Value, ...)');
  end
  x = readSignal(x);
  [n, channels] = size(x);
  options = readOptions(varargin, n);

  moduleName = moduleOf(options.method);
  if exist(moduleName) ~= 3
    error('velsift:emd:missingModule', ...
          'velsift_emd: Method ''%s'' needs the module %s, which is not on the path', ...
          options.method, moduleName);
  end

  pieces = cell(1, channels);
  for c = 1:channels
    started = tic;
    [imfColumns, residue, stoppedEarly, limit] = decompose(moduleName, x(:, c), options);
    elapsed = toc(started);
    pieces{c} = struct('imf', imfColumns, 'residual', residue, ...
                       'info', describe(options, imfColumns, limit, stoppedEarly, elapsed));
    if options.display
      summarize(pieces{c}, c, channels);
    end
  end

  counts = zeros(1, channels);
  for c = 1:channels
    counts(c) = size(pieces{c}.imf, 2);
  end
  imf = zeros(n, max(counts), channels);
  residual = zeros(n, channels);
  for c = 1:channels
    imf(:, 1:counts(c), c) = pieces{c}.imf;
    residual(:, c) = pieces{c}.residual;
    info(c) = pieces{c}.info;
  end

  if nargout == 0
    for c = 1:channels
      drawDecomposition(x(:, c), pieces{c}, options, c, channels);
    end
    clear imf residual info;
  end
end

% The signal as an N x C double matrix, a vector of either orientation as
% one column.
function x = readSignal(x)
  if ~isnumeric(x)
    error('velsift:emd:nonNumericInput', 'velsift_emd: the signal must be numeric, not %s', class(x));
  end
  if issparse(x)
    error('velsift:emd:sparseInput', 'velsift_emd: the signal must be a full array, not sparse');
  end
  if ~isreal(x)
    error('velsift:emd:complexInput', 'velsift_emd: the signal must be real, not complex');
  end
  if ndims(x) > 2
    error('velsift:emd:multidimensionalInput', ...
          'velsift_emd: the signal must be a vector or an N x C matrix, not an array of %d dimensions', ndims(x));
  end
  if isempty(x)
    error('velsift:emd:emptyInput', 'velsift_emd: the signal is empty (%d x %d): it needs at least one sample', ...
          size(x, 1), size(x, 2));
  end
  x = double(x);
  if size(x, 1) == 1
    x = x(:);
  end
end

% The name-value pairs, checked, with the defaults filled in and the
% module's codes beside the names.
function options = readOptions(pairs, n)
  names = {'EndCondition', 'Interpolation', 'MaxNumIMF', 'SiftIterations', 'Method', ...
           'EnsembleSize', 'NoiseStrength', 'Seed', 'Noise', 'Threads', 'Display', ...
           'SampleRate', 'SampleTimes', 'Pairs'};
  given = struct();
  for k = 1:2:numel(pairs)
    name = names{matchName(pairs{k}, names, (k + 1) / 2)};
    if k + 1 > numel(pairs)
      error('velsift:emd:missingValue', 'velsift_emd: option ''%s'' has no value', name);
    end
    given.(name) = pairs{k + 1};
  end

  endNames = {'none', 'extrapolation', 'mirror'};
  splineNames = {'clamped', 'notaknot', 'natural'};
  methodNames = {'emd', 'eemd', 'ceemdan'};
  options.endCondition = chooseText(valueOr(given, 'EndCondition', 'extrapolation'), 'EndCondition', endNames);
  options.endConditionCode = find(strcmp(options.endCondition, endNames)) - 1;
  options.interpolation = chooseText(valueOr(given, 'Interpolation', 'notaknot'), 'Interpolation', splineNames);
  options.interpolationCode = find(strcmp(options.interpolation, splineNames));
  options.method = chooseText(valueOr(given, 'Method', 'emd'), 'Method', methodNames);
  options.automatic = ~isfield(given, 'MaxNumIMF');
  if options.automatic
    options.maxNumIMF = [];
  else
    % One column more than IMFs, the residue's, and the module counts columns in an int.
    options.maxNumIMF = wholeNumber(given.MaxNumIMF, 'MaxNumIMF', 0, 2147483646);
  end
  options.siftIterations = wholeNumber(valueOr(given, 'SiftIterations', 10), 'SiftIterations', 1, 2147483647);

  ensembleOnly = {'EnsembleSize', 'NoiseStrength', 'Seed', 'Noise', 'Threads', 'Pairs'};
  options.ensemble = ~strcmp(options.method, 'emd');
  for k = 1:numel(ensembleOnly)
    if ~options.ensemble && isfield(given, ensembleOnly{k})
      error('velsift:emd:conflictingOptions', ...
            'velsift_emd: option ''%s'' applies to Method ''eemd'' and ''ceemdan'' only, not ''emd''', ensembleOnly{k});
    end
  end
  options.noise = [];
  options.noiseSupplied = isfield(given, 'Noise');
  if options.noiseSupplied
    for other = {'EnsembleSize', 'Seed', 'Pairs'}
      if isfield(given, other{1})
        error('velsift:emd:conflictingOptions', ...
              'velsift_emd: option ''%s'' cannot be given with ''Noise'', which sets the members and their noise', other{1});
      end
    end
    options.noise = noiseMatrix(given.Noise, n);
  end
  if options.ensemble
    options.noiseStrength = finiteNumber(valueOr(given, 'NoiseStrength', 0.2), 'NoiseStrength');
    options.threads = wholeNumber(valueOr(given, 'Threads', 0), 'Threads', 0, 1024);
    if options.noiseSupplied
      options.ensembleSize = size(options.noise, 1);
      options.seed = [];
    else
      options.ensembleSize = wholeNumber(valueOr(given, 'EnsembleSize', 100), 'EnsembleSize', 1, 2147483647);
      % Every whole number up to 2^53 is a double; the seed is a 64-bit count.
      options.seed = wholeNumber(valueOr(given, 'Seed', 0), 'Seed', 0, 9007199254740992);
    end
    options.pairs = flag(valueOr(given, 'Pairs', false), 'Pairs');
    if options.pairs && mod(options.ensembleSize, 2) ~= 0
      error('velsift:emd:badValue', ...
            'velsift_emd: option ''Pairs'' needs an even ''EnsembleSize'', a member and its opposite; it is %d', ...
            options.ensembleSize);
    end
  else
    options.noiseStrength = [];
    options.threads = [];
    options.ensembleSize = [];
    options.seed = [];
    options.pairs = [];
  end
  options.display = flag(valueOr(given, 'Display', false), 'Display');

  if isfield(given, 'SampleRate') && isfield(given, 'SampleTimes')
    error('velsift:emd:conflictingOptions', 'velsift_emd: give ''SampleRate'' or ''SampleTimes'', not both');
  end
  if isfield(given, 'SampleRate')
    rate = realScalar(given.SampleRate, 'SampleRate');
    if ~(rate > 0 && rate < Inf)
      error('velsift:emd:badValue', 'velsift_emd: option ''SampleRate'' must be a finite number above 0, not %g', rate);
    end
    options.time = (0:n - 1)' / rate;
    options.timeLabel = 'time (s)';
  elseif isfield(given, 'SampleTimes')
    options.time = sampleTimes(given.SampleTimes, n);
    options.timeLabel = 'time';
  else
    options.time = (1:n)';
    options.timeLabel = 'sample';
  end
end

% The index in NAMES of the option NAME: an exact match (any case) or the
% only name that starts with it.
function index = matchName(name, names, position)
  if isa(name, 'string') && numel(name) == 1
    name = char(name);
  end
  if ~ischar(name) || (size(name, 1) ~= 1 && ~isempty(name))
    error('velsift:emd:badOptionName', ...
          'velsift_emd: option name %d must be text, as in velsift_emd(x, ''MaxNumIMF'', 5)', position);
  end
  index = find(strcmpi(name, names));
  if numel(index) == 1
    return;
  end
  index = [];
  if ~isempty(name)
    index = find(strncmpi(name, names, numel(name)));
  end
  if isempty(index)
    error('velsift:emd:unknownOption', 'velsift_emd: unknown option ''%s''; the options are %s', ...
          name, quotedList(names));
  end
  if numel(index) > 1
    error('velsift:emd:ambiguousOption', 'velsift_emd: option ''%s'' is ambiguous: it could be %s', ...
          name, quotedList(names(index)));
  end
end

function value = valueOr(given, name, default)
  if isfield(given, name)
    value = given.(name);
  else
    value = default;
  end
end

% One of CHOICES: an exact match (any case) or the only one that starts
% with VALUE.
function choice = chooseText(value, name, choices)
  if isa(value, 'string') && numel(value) == 1
    value = char(value);
  end
  if ~ischar(value) || size(value, 1) ~= 1
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be %s', name, quotedList(choices));
  end
  index = find(strcmpi(value, choices));
  if numel(index) ~= 1
    index = find(strncmpi(value, choices, numel(value)));
  end
  if numel(index) ~= 1
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be %s, not ''%s''', ...
          name, quotedList(choices), value);
  end
  choice = choices{index};
end

function value = realScalar(value, name)
  if ~isnumeric(value) || ~isreal(value) || issparse(value) || numel(value) ~= 1
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be a real number', name);
  end
  value = double(value);
end

function value = finiteNumber(value, name)
  value = realScalar(value, name);
  if isnan(value) || abs(value) == Inf || value < 0
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be a finite number >= 0, not %g', name, value);
  end
end

function value = wholeNumber(value, name, lowest, highest)
  value = realScalar(value, name);
  if isnan(value) || value ~= floor(value) || value < lowest || value > highest
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be a whole number from %d to %d, not %g', ...
          name, lowest, highest, value);
  end
end

function value = flag(value, name)
  if (~islogical(value) && ~isnumeric(value)) || numel(value) ~= 1 || ~isreal(value) ...
      || ~(value == 0 || value == 1)
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be true or false', name);
  end
  value = value == 1;
end

function noise = noiseMatrix(noise, n)
  if ~isnumeric(noise) || ~isreal(noise) || issparse(noise) || ndims(noise) > 2 || isempty(noise)
    error('velsift:emd:badValue', 'velsift_emd: option ''Noise'' must be a real E x N matrix, one row per member');
  end
  if size(noise, 2) ~= n
    error('velsift:emd:badValue', ...
          'velsift_emd: option ''Noise'' must have N = %d columns, one row per member; it has %d', n, size(noise, 2));
  end
  if n == 1 && size(noise, 1) == 1
    % The module takes a 1 x 1 ensemble as a member count.
    error('velsift:emd:badValue', ...
          'velsift_emd: option ''Noise'' of a one-sample signal needs at least 2 rows: one 1 x 1 value reads as a member count');
  end
  noise = double(noise);
  if any(isnan(noise(:))) || any(abs(noise(:)) == Inf)
    error('velsift:emd:badValue', 'velsift_emd: option ''Noise'' must hold finite numbers');
  end
end

function times = sampleTimes(times, n)
  if ~isnumeric(times) || ~isreal(times) || issparse(times) || numel(times) ~= n || ...
      (n > 1 && ~(size(times, 1) == 1 || size(times, 2) == 1))
    error('velsift:emd:badValue', 'velsift_emd: option ''SampleTimes'' must be a real vector of N = %d times', n);
  end
  times = double(times(:));
  if any(isnan(times)) || any(abs(times) == Inf) || any(diff(times) <= 0)
    error('velsift:emd:badValue', 'velsift_emd: option ''SampleTimes'' must be finite and strictly increasing');
  end
end

function text = quotedList(names)
  text = ['''' strjoin(names, ''', ''') ''''];
end

function name = moduleOf(method)
  if strcmp(method, 'emd')
    name = 'velsift';
  else
    name = ['velsift_' method];
  end
end

% The module's arguments for one signal row: numIMF 0 for the automatic
% count (0, not a negative count, which would decompose differently).
function inputs = moduleArguments(row, options)
  if options.automatic
    columns = 0;
  else
    columns = options.maxNumIMF + 1;
  end
  inputs = {row, options.endConditionCode, options.interpolationCode, columns, options.siftIterations};
  if options.ensemble
    if options.noiseSupplied
      inputs = [inputs, {options.noiseStrength, options.noise, [], options.threads}];
    else
      inputs = [inputs, {options.noiseStrength, options.ensembleSize, options.seed, options.threads}];
      if options.pairs
        inputs{end + 1} = true;
      end
    end
  end
end

% One channel's IMFs and residue, and the limit of IMFs in force.
function [imfColumns, residue, stoppedEarly, limit] = decompose(moduleName, signal, options)
  emdWithCount = strcmp(options.method, 'emd') && ~options.automatic;
  if emdWithCount && options.endConditionCode == 1
    [imfColumns, residue, stoppedEarly] = extrapolatedModes(signal, options);
    limit = options.maxNumIMF;
    return;
  elseif emdWithCount
    columns = boundedColumns(signal, options);
  else
    columns = runModule(moduleName, moduleArguments(signal', options), ~options.display);
  end
  if options.automatic
    limit = size(columns, 2) - 1;
  else
    limit = options.maxNumIMF;
  end
  [imfColumns, residue, stoppedEarly] = splitColumns(columns, options, limit);
end

% The module's columns for a given count, asked for a few at a time: a
% count far above what the signal yields would allocate N x MaxNumIMF for
% nothing. A call of m columns is the larger call's result cut at m, and
% when its last column (the residue, or zero after an early stop) has too
% few extrema to be sifted, the larger call stops right there too: the
% columns beyond are zero and are not needed.
function columns = boundedColumns(signal, options)
  wanted = options.maxNumIMF + 1;
  % The automatic count's columns and one more, where most signals stop.
  m = min(wanted, automaticColumns(numel(signal)) + 1);
  while true
    inputs = {signal', options.endConditionCode, options.interpolationCode, m, options.siftIterations};
    columns = runModule('velsift', inputs, ~options.display);
    if m == wanted || endsDecomposition(columns(:, m), options.endConditionCode)
      return;
    end
    m = min(wanted, 2 * m);
  end
end

% Extrapolated ends with a given count: the module never stops early there,
% and sifts on modes out of a residue of one extremum or none (a trend), so
% its first IMFs are kept up to the first mode whose signal would stop the
% automatic count, and what is left there is the residue. The IMFs before
% it are computed alike either way, and each residue is the signal less the
% IMFs in turn, as the core subtracts them: the bits are those of the core
% with autoIMF set for this count.
function [imfColumns, residue, stoppedEarly] = extrapolatedModes(signal, options)
  wanted = options.maxNumIMF + 1;
  m = min(wanted, automaticColumns(numel(signal)) + 1);
  while true
    inputs = {signal', 1, options.interpolationCode, m, options.siftIterations};
    columns = runModule('velsift', inputs, ~options.display);
    left = signal;
    for mode = 1:min(m, options.maxNumIMF)
      if endsDecomposition(left, 1)
        imfColumns = columns(:, 1:mode - 1);
        residue = left;
        stoppedEarly = true;
        return;
      end
      left = left - columns(:, mode);
    end
    if m == wanted
      imfColumns = columns(:, 1:m - 1);
      residue = columns(:, m);
      stoppedEarly = false;
      return;
    end
    m = min(wanted, 2 * m);
  end
end

% velsift's automatic count: floor(log2(N)) columns, counted in integers.
function k = automaticColumns(n)
  k = 0;
  while n > 1
    n = floor(n / 2);
    k = k + 1;
  end
  k = max(k, 1);
end

% Whether the first pass of a mode on W stops the decomposition, as in the
% core: its knots, end knots included, are at most 2 (none), 5
% (extrapolation, two end knots a set) or 3 (mirror, one slot a set, two
% when both sets have interior knots). Counted in strict interior extrema,
% that is at most 2 for none and at most 1 for the others.
function stops = endsDecomposition(w, endConditionCode)
  inner = w(2:end - 1);
  maxima = sum(inner > w(1:end - 2) & inner > w(3:end));
  minima = sum(inner < w(1:end - 2) & inner < w(3:end));
  if endConditionCode == 0
    stops = maxima + minima <= 2;
  else
    stops = maxima + minima <= 1;
  end
end

% The module's result; with QUIET what it prints (the automatic-count
% notice) is kept from the command window.
function columns = runModule(name, inputs, quiet)
  columns = [];
  if quiet
    printed = evalc('columns = feval(name, inputs{:});');
  else
    columns = feval(name, inputs{:});
  end
end

% The IMFs and the residue among the module's columns.
function [imfColumns, residue, stoppedEarly] = splitColumns(columns, options, limit)
  total = size(columns, 2);
  % With extrapolated ends and a given count no decomposition stops early,
  % neither the plain one nor the members' or stages' of an ensemble.
  neverStops = options.endConditionCode == 1 && ~options.automatic;
  if options.ensemble || neverStops
    residueColumn = total;
    if neverStops
      count = total - 1;
    else
      count = lastNonzeroColumn(columns(:, 1:total - 1));
    end
  else
    residueColumn = max(1, lastNonzeroColumn(columns));
    count = residueColumn - 1;
  end
  imfColumns = columns(:, 1:count);
  residue = columns(:, residueColumn);
  stoppedEarly = count < limit;
end

function last = lastNonzeroColumn(columns)
  last = size(columns, 2);
  while last > 0 && all(columns(:, last) == 0)
    last = last - 1;
  end
end

function info = describe(options, imfColumns, limit, stoppedEarly, elapsed)
  count = size(imfColumns, 2);
  if stoppedEarly
    reason = 'too few extrema';
  else
    reason = 'MaxNumIMF reached';
  end
  info = struct('Method', options.method, ...
                'EndCondition', options.endCondition, 'EndConditionCode', options.endConditionCode, ...
                'Interpolation', options.interpolation, 'InterpolationCode', options.interpolationCode, ...
                'MaxNumIMF', limit, 'AutomaticNumIMF', options.automatic, ...
                'SiftIterations', options.siftIterations, 'EnsembleSize', options.ensembleSize, ...
                'NoiseStrength', options.noiseStrength, 'Seed', options.seed, ...
                'NoiseSupplied', options.noiseSupplied, 'Threads', options.threads, 'Pairs', options.pairs, ...
                'NumIMF', count, 'NumSifts', options.siftIterations * ones(1, count), ...
                'StoppedEarly', stoppedEarly, 'StopReason', reason, 'ElapsedTime', elapsed);
end

function summarize(piece, channel, channels)
  prefix = 'velsift_emd: ';
  if channels > 1
    prefix = sprintf('velsift_emd: channel %d, ', channel);
  end
  for k = 1:size(piece.imf, 2)
    column = piece.imf(:, k);
    fprintf('%sIMF %d: %d sifting passes, RMS %.6g, %d zero crossings\n', prefix, k, ...
            piece.info.NumSifts(k), sqrt(mean(column .^ 2)), zeroCrossings(column));
  end
  fprintf('%sresidual: RMS %.6g; %d IMFs, %s\n', prefix, sqrt(mean(piece.residual .^ 2)), ...
          piece.info.NumIMF, piece.info.StopReason);
end

% Sign changes from one nonzero sample to the next nonzero one; zeros and
% NaNs are skipped.
function count = zeroCrossings(column)
  signs = sign(column(column ~= 0 & ~isnan(column)));
  count = sum(signs(2:end) ~= signs(1:end - 1));
end

% One panel for the signal, one per IMF and one for the residual, stacked
% on the time axis, at most eight to a figure: more would leave each too
% low for its label and ticks, so a long decomposition goes on in further
% figures of even shares. Each figure is sized for its panels; the time
% axis is labelled, with its ticks, under the last panel only.
function drawDecomposition(signal, piece, options, channel, channels)
  count = size(piece.imf, 2);
  traces = [{signal, 'signal', 'k'}; cell(count, 3); {piece.residual, 'residual', 'r'}];
  for k = 1:count
    traces(k + 1, :) = {piece.imf(:, k), sprintf('IMF %d', k), 'b'};
  end
  panels = size(traces, 1);
  pages = ceil(panels / 8);
  perPage = ceil(panels / pages);
  heading = sprintf('velsift_emd: %s, %s ends, %s splines, %d sifting passes', options.method, ...
                    options.endCondition, options.interpolation, options.siftIterations);
  for page = 1:pages
    shown = (page - 1) * perPage + 1:min(panels, page * perPage);
    detail = sprintf('%d IMFs', count);
    if pages > 1
      detail = sprintf('%s; panels %d to %d of %d (figure %d of %d)', detail, shown(1), shown(end), ...
                       panels, page, pages);
    end
    if channels > 1
      detail = sprintf('%s; channel %d of %d', detail, channel, channels);
    end
    % In inches: a panel of 1.1 and gaps of 0.15 between them, room for the
    % two title lines above and for the ticks and the time label below.
    [panel, gap, top, bottom] = deal(1.1, 0.15, 0.8, 0.7);
    inches = [10, top + bottom + numel(shown) * panel + (numel(shown) - 1) * gap];
    handle = figure('units', 'inches', 'paperunits', 'inches', 'paperposition', [0 0 inches]);
    position = get(handle, 'position');
    set(handle, 'position', [position(1:2) inches]);
    for k = 1:numel(shown)
      low = inches(2) - top - k * panel - (k - 1) * gap;
      axes('position', [0.1, low / inches(2), 0.85, panel / inches(2)]);
      trace = traces(shown(k), :);
      plot(options.time, trace{1}, trace{3});
      axis('tight');
      ylabel(trace{2});
      if k == 1
        % Two single-line texts: gnuplot takes no title of two lines.
        title(detail, 'interpreter', 'none');
        text(0.5, 1 + 0.4 / panel, heading, 'units', 'normalized', 'horizontalalignment', 'center', ...
             'verticalalignment', 'bottom', 'interpreter', 'none', 'tag', 'heading');
      end
      if k < numel(shown)
        set(gca(), 'xticklabel', {});
      end
    end
    xlabel(options.timeLabel);
  end
end
