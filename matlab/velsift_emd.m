function [imf, residual, info] = velsift_emd(x, varargin)
%VELSIFT_EMD  Empirical mode decomposition with name-value options.
%   [IMF, RESIDUAL, INFO] = velsift_emd(X) decomposes the signal X into
%   intrinsic mode functions (IMFs) and a residual with MATLAB emd's
%   defaults: each IMF sifted until the Cauchy rule's relative tolerance
%   0.2 is met (at most 100 passes), at most 10 IMFs, the decomposition
%   ended where what is left has at most one extremum or the signal's
%   energy is 20 dB above it; with extrapolated ends and not-a-knot
%   splines. 'SiftIterations' sifts a fixed number of passes instead.
%   With 'Method' 'eemd' or 'ceemdan' the defaults are the ensembles' own:
%   the members sift a fixed 10 passes per IMF, with the automatic count
%   and no MaxNumExtrema or MaxEnergyRatio rule; the same options change
%   that ('SiftRelativeTolerance' or 'SiftMaxIterations' for the Cauchy
%   rule).
%
%   Why extrapolated ends: on a record with a trend (the rising CO2 record
%   of VELSIFT_DEMO) they let the trend come out as the residual, as an EMD
%   user expects. Mirror ends fold a rising record back on itself at both
%   ends: sifted on until too few extrema are left (the fixed rule with no
%   MaxNumExtrema and MaxEnergyRatio), the trend goes into the last IMF and
%   the residual is a constant.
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
%     'Interpolation'  the envelopes: cubic splines 'clamped', 'notaknot'
%                      or 'natural' ('spline', MATLAB's name, is
%                      'notaknot'), or 'pchip', the shape-preserving
%                      piecewise cubic. Default 'notaknot'.
%     'MaxNumIMF'      most IMFs to extract, a whole number >= 0. Default
%                      10 with 'emd'; with 'eemd' and 'ceemdan' automatic,
%                      floor(log2(N)) - 1 IMFs (velsift's count of
%                      floor(log2(N)) columns, the residue included). Fewer
%                      come out where what is left has too few extrema to
%                      sift: at most one strict interior maximum or minimum
%                      ('extrapolation', 'mirror') or two ('none'); but the
%                      members of 'eemd' and 'ceemdan' with 'extrapolation'
%                      and neither MaxNumExtrema nor MaxEnergyRatio never
%                      stop before a given count. A count far above
%                      what the signal yields costs, with 'emd', only what
%                      it yields.
%     'SiftRelativeTolerance'  the Cauchy rule of Huang et al. 1998: the
%                      sifting of an IMF ends after the first pass whose
%                      sum((h_prev - h).^2) / sum(h_prev.^2) is below this
%                      finite number above 0. Default 0.2 (MATLAB's); with
%                      'eemd' and 'ceemdan', giving it or
%                      'SiftMaxIterations' makes the members' rule this one.
%     'SiftMaxIterations'  most passes of that rule per IMF, a whole
%                      number >= 1. Default 100.
%     'SiftIterations' the fixed rule instead: exactly this many sifting
%                      passes per IMF, a whole number >= 1 (velsift's own
%                      rule; not with 'SiftRelativeTolerance' or
%                      'SiftMaxIterations'). With 'eemd' and 'ceemdan' the
%                      default rule, with 10 passes.
%     'MaxNumExtrema'  the decomposition ends when what is left has at
%                      most this many extrema: a whole number >= 0, or []
%                      for no such rule. Default 1 with 'emd', none with
%                      'eemd' and 'ceemdan' (each member's decomposition,
%                      and each stage of 'ceemdan', ends by it).
%     'MaxEnergyRatio' the decomposition ends when the signal's energy is
%                      more than this many dB above what is left: above 0
%                      and at most 300, or [] or Inf for no such rule.
%                      Default 20 with 'emd', none with the ensembles.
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
%     'Display'        true prints one line per IMF (sifting passes, RMS,
%                      zero crossings) and one for the residual, and with
%                      'eemd' and 'ceemdan' the automatic-count notice of
%                      the module. Default false.
%     'SampleRate'     samples per second: the figure's time axis in
%                      seconds, from 0.
%     'SampleTimes'    N strictly increasing finite times: the figure's
%                      time axis. Without either option the axis is the
%                      sample index 1..N.
%   'EnsembleSize', 'NoiseStrength', 'Seed', 'Noise', 'Threads' and 'Pairs'
%   apply to 'eemd' and 'ceemdan' only, and are refused with 'emd'. Each
%   channel is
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
%               velsift's codes, 4 for 'pchip'), MaxNumIMF (the limit in
%               force, automatic or given), AutomaticNumIMF, StopRule
%               ('cauchy' or 'fixed'), SiftIterations,
%               SiftRelativeTolerance, SiftMaxIterations, MaxNumExtrema and
%               MaxEnergyRatio (the settings in force; [] where they do not
%               apply or are off), EnsembleSize, NoiseStrength, Seed,
%               NoiseSupplied, Threads and Pairs ([] and false with 'emd'),
%               NumIMF (K of that channel), NumSifts (1 x K, the passes of
%               each IMF; for 'eemd' and 'ceemdan' per member, and [] there
%               under the Cauchy rule, where each member takes its own), and as
%               MATLAB's emd names them, K x 1 each: NumSifting (the same
%               passes), NumExtrema and NumZerocrossing (of each IMF),
%               MeanEnvelopeEnergy (the sum of squares of the mean envelope
%               that its last pass took away) and RelativeTolerance (that
%               energy over the energy of what the pass started from),
%               these four from the engine with 'emd' and [] with the
%               ensembles; StoppedEarly, StopReason ('MaxNumIMF reached',
%               'too few extrema', 'MaxNumExtrema reached' or
%               'MaxEnergyRatio reached'; for an ensemble that ended early
%               with MaxNumExtrema or MaxEnergyRatio in force, 'stopped
%               early', the members' reasons being their own) and
%               ElapsedTime (seconds).
%
%   IMF and RESIDUAL hold exactly the bits that the modules return for the
%   same options. With 'emd', velsift_sift(X', S) with S the options'
%   settings and AutoIMF true: its report says how many IMFs it wrote, so
%   a residue that is zero at every sample comes out as it is. With
%   'SiftIterations', 'MaxNumExtrema' [] and 'MaxEnergyRatio' [] these are
%   the bits of velsift(X', bc, spline, MaxNumIMF + 1, SiftIterations)
%   with bc = 0 none, 1 extrapolation, 2 mirror and spline = 1 clamped,
%   2 not-a-knot, 3 natural, up to where what is left has too few extrema
%   (velsift with 'extrapolation' and a given count sifts on past it).
%   With 'eemd' and 'ceemdan', velsift_eemd or velsift_ceemdan with those
%   five (numIMF 0 for the automatic count) and NoiseStrength,
%   EnsembleSize or Noise, Seed and Threads after them (and true tenth
%   with 'Pairs'; typeSpline 2 for 'pchip'), and where the options leave
%   the ensembles' fixed 10 passes without decomposition-level rules, an
%   eleventh, the settings struct of the members with the fields StopRule,
%   SiftRelativeTolerance and SiftMaxIterations (the Cauchy rule),
%   MaxNumExtrema, MaxEnergyRatio and Interpolation 'pchip' that are in
%   force (pairs then given as false or true): the residue is the last
%   column, and the IMFs run up to the last column before it that is not
%   all zeros; with 'extrapolation', a given MaxNumIMF and neither
%   MaxNumExtrema nor MaxEnergyRatio the members never stop early, so all
%   MaxNumIMF IMFs are returned even when some are zero.
%
%   Errors have identifiers velsift:emd:*: notEnoughInputs,
%   nonNumericInput (char, logical, cell, struct, ...), sparseInput,
%   complexInput, multidimensionalInput, emptyInput, badOptionName,
%   unknownOption, ambiguousOption, missingValue, badValue (the message
%   names the option), conflictingOptions ('SiftIterations' with
%   'SiftRelativeTolerance', an option of one method given with another,
%   ...) and missingModule (the module of the method is not on the path).
%   Errors of the module itself (see HELP VELSIFT_SIFT, HELP VELSIFT_EEMD
%   and HELP VELSIFT_CEEMDAN) come through unchanged, with the module's
%   identifier (velsift:sift:*, velsift:eemd:*, velsift:ceemdan:*), so that
%   a catch can tell them apart: Ctrl-C during
%   'eemd' or 'ceemdan' in Octave, for one, raises velsift:eemd:interrupted
%   or velsift:ceemdan:interrupted.
%
%   Example:
%     t = (0:999)';
%     x = sin(2*pi*t/25) + 0.5*sin(2*pi*t/180) + t/1000;
%     [imf, residual, info] = velsift_emd(x, 'MaxNumIMF', 4);
%     max(abs(sum(imf, 2) + residual - x))     % rounding only
%     info.NumSifting'                          % passes of each IMF
%     [imf, residual] = velsift_emd(x, 'SiftIterations', 10);   % the fixed rule
%     velsift_emd(x, 'SampleRate', 100)         % the figure
%     [imf, residual] = velsift_emd(x, 'Method', 'eemd', 'Seed', 7);
%     [imf, residual] = velsift_emd(x, 'Method', 'eemd', 'SiftRelativeTolerance', 0.2);
%
%   See also VELSIFT_SIFT, VELSIFT, VELSIFT_DEMO.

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
    [imfColumns, residue, stoppedEarly, limit, report] = decompose(moduleName, x(:, c), options);
    elapsed = toc(started);
    pieces{c} = struct('imf', imfColumns, 'residual', residue, ...
                       'info', describe(options, imfColumns, limit, stoppedEarly, report, elapsed));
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
  names = {'EndCondition', 'Interpolation', 'MaxNumIMF', 'SiftIterations', 'SiftRelativeTolerance', ...
           'SiftMaxIterations', 'MaxNumExtrema', 'MaxEnergyRatio', 'Method', ...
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
  % MATLAB's 'spline' is not-a-knot; 'pchip' is the shape-preserving cubic.
  splineNames = {'clamped', 'notaknot', 'natural', 'spline', 'pchip'};
  splineCodes = [1 2 3 2 4];
  methodNames = {'emd', 'eemd', 'ceemdan'};
  options.endCondition = chooseText(valueOr(given, 'EndCondition', 'extrapolation'), 'EndCondition', endNames);
  options.endConditionCode = find(strcmp(options.endCondition, endNames)) - 1;
  options.interpolation = chooseText(valueOr(given, 'Interpolation', 'notaknot'), 'Interpolation', splineNames);
  options.interpolationCode = splineCodes(strcmp(options.interpolation, splineNames));
  options.method = chooseText(valueOr(given, 'Method', 'emd'), 'Method', methodNames);
  options.ensemble = ~strcmp(options.method, 'emd');
  % The ensembles keep velsift's automatic count; 'emd' has MATLAB's 10.
  options.automatic = options.ensemble && ~isfield(given, 'MaxNumIMF');
  if options.automatic
    options.maxNumIMF = [];
  else
    % One column more than IMFs, the residue's, and the module counts columns in an int.
    options.maxNumIMF = wholeNumber(valueOr(given, 'MaxNumIMF', 10), 'MaxNumIMF', 0, 2147483646);
  end

  ensembleOnly = {'EnsembleSize', 'NoiseStrength', 'Seed', 'Noise', 'Threads', 'Pairs'};
  for k = 1:numel(ensembleOnly)
    if ~options.ensemble && isfield(given, ensembleOnly{k})
      error('velsift:emd:conflictingOptions', ...
            'velsift_emd: option ''%s'' applies to Method ''eemd'' and ''ceemdan'' only, not ''emd''', ensembleOnly{k});
    end
  end
  options = readSiftRules(options, given);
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

% How the sifting of each IMF and the decomposition end. 'emd' sifts by
% the Cauchy rule unless 'SiftIterations' asks for the fixed one, and
% ends by MATLAB's MaxNumExtrema and MaxEnergyRatio; the ensembles keep
% their own defaults, a fixed number of passes and neither rule, and take
% the Cauchy rule when one of its options is given.
function options = readSiftRules(options, given)
  cauchyGiven = isfield(given, 'SiftRelativeTolerance') || isfield(given, 'SiftMaxIterations');
  fixed = isfield(given, 'SiftIterations') || (options.ensemble && ~cauchyGiven);
  for other = {'SiftRelativeTolerance', 'SiftMaxIterations'}
    if fixed && isfield(given, other{1})
      error('velsift:emd:conflictingOptions', ...
            ['velsift_emd: option ''%s'' cannot be given with ''SiftIterations'': that option sifts a fixed ' ...
             'number of passes, ''%s'' belongs to the tolerance rule'], other{1}, other{1});
    end
  end
  options.siftIterations = [];
  options.siftRelativeTolerance = [];
  options.siftMaxIterations = [];
  options.maxNumExtrema = [];
  options.maxEnergyRatio = [];
  if fixed
    options.stopRule = 'fixed';
    options.siftIterations = wholeNumber(valueOr(given, 'SiftIterations', 10), 'SiftIterations', 1, 2147483647);
  else
    options.stopRule = 'cauchy';
    options.siftRelativeTolerance = positiveNumber(valueOr(given, 'SiftRelativeTolerance', 0.2), ...
                                                   'SiftRelativeTolerance', Inf);
    options.siftMaxIterations = wholeNumber(valueOr(given, 'SiftMaxIterations', 100), 'SiftMaxIterations', ...
                                            1, 2147483647);
  end
  % MATLAB's defaults with 'emd'; the ensembles have no such rules unless given.
  extrema = valueOr(given, 'MaxNumExtrema', ifEmd(options, 1));
  if ~isempty(extrema) || ~isnumeric(extrema)
    options.maxNumExtrema = wholeNumber(extrema, 'MaxNumExtrema', 0, 2147483647);
  end
  ratio = valueOr(given, 'MaxEnergyRatio', ifEmd(options, 20));
  if (~isempty(ratio) || ~isnumeric(ratio)) && ~isequal(ratio, Inf)
    options.maxEnergyRatio = positiveNumber(ratio, 'MaxEnergyRatio', 300);
  end
end

function value = ifEmd(options, value)
  if options.ensemble
    value = [];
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

% A finite number above 0 and at most HIGHEST (below it when HIGHEST is Inf).
function value = positiveNumber(value, name, highest)
  value = realScalar(value, name);
  if ~(value > 0 && value < Inf && value <= highest)
    if highest < Inf
      error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be a number above 0 and at most %g, not %g', ...
            name, highest, value);
    end
    error('velsift:emd:badValue', 'velsift_emd: option ''%s'' must be a finite number above 0, not %g', name, value);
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
    name = 'velsift_sift';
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
  settings = memberSettings(options);
  % pchip is the struct's: the positional typeSpline must be a cubic spline's code.
  spline = options.interpolationCode;
  if spline == 4
    spline = 2;
  end
  iterations = options.siftIterations;
  if isempty(iterations)
    iterations = 10;  % the struct's rule decides; the argument must still be valid
  end
  inputs = {row, options.endConditionCode, spline, columns, iterations};
  if options.ensemble
    if options.noiseSupplied
      inputs = [inputs, {options.noiseStrength, options.noise, [], options.threads}];
    else
      inputs = [inputs, {options.noiseStrength, options.ensembleSize, options.seed, options.threads}];
    end
    if ~isempty(settings)
      inputs = [inputs, {options.pairs, settings}];
    elseif options.pairs
      inputs{end + 1} = true;
    end
  end
end

% The ensembles' eleventh argument, the members' settings struct, where the
% options leave the ensembles' own rules; [] where they keep them, so that
% those calls stay the modules' plain ones.
function settings = memberSettings(options)
  settings = [];
  if ~options.ensemble || (strcmp(options.stopRule, 'fixed') && isempty(options.maxNumExtrema) ...
                           && isempty(options.maxEnergyRatio) && options.interpolationCode ~= 4)
    return;
  end
  settings = struct('StopRule', options.stopRule);
  if strcmp(options.stopRule, 'cauchy')
    settings.SiftRelativeTolerance = options.siftRelativeTolerance;
    settings.SiftMaxIterations = options.siftMaxIterations;
  end
  if ~isempty(options.maxNumExtrema)
    settings.MaxNumExtrema = options.maxNumExtrema;
  end
  if ~isempty(options.maxEnergyRatio)
    settings.MaxEnergyRatio = options.maxEnergyRatio;
  end
  if options.interpolationCode == 4
    settings.Interpolation = 'pchip';
  end
end

% One channel's IMFs and residue, the limit of IMFs in force and, with
% 'emd', velsift_sift's report ([] for the ensembles).
function [imfColumns, residue, stoppedEarly, limit, report] = decompose(moduleName, signal, options)
  report = [];
  if ~options.ensemble
    [imfColumns, residue, report] = siftModes(signal, options);
    limit = options.maxNumIMF;
    stoppedEarly = report.NumIMF < limit;
    return;
  end
  columns = runModule(moduleName, moduleArguments(signal', options), ~options.display);
  if options.automatic
    limit = size(columns, 2) - 1;
  else
    limit = options.maxNumIMF;
  end
  [imfColumns, residue, stoppedEarly] = splitColumns(columns, options, limit);
end

% 'emd' through velsift_sift, which says how many IMFs it wrote. AutoIMF
% lets every end condition stop where too few extrema are left. The
% columns are asked for a few at a time: a count far above what the signal
% yields would allocate N x MaxNumIMF for nothing. A call of m columns
% gives the larger call's IMFs up to m - 1, and when it ended before
% MaxNumIMF did, the larger call ends right there too.
function [imfColumns, residue, report] = siftModes(signal, options)
  settings = struct('EndCondition', options.endCondition, 'Interpolation', options.interpolation, ...
                    'AutoIMF', true, 'StopRule', options.stopRule, 'MaxNumExtrema', options.maxNumExtrema, ...
                    'MaxEnergyRatio', options.maxEnergyRatio);
  if strcmp(options.stopRule, 'fixed')
    settings.SiftIterations = options.siftIterations;
  else
    settings.SiftRelativeTolerance = options.siftRelativeTolerance;
    settings.SiftMaxIterations = options.siftMaxIterations;
  end
  wanted = options.maxNumIMF + 1;
  % The automatic count's columns and one more, where most signals stop.
  m = min(wanted, automaticColumns(numel(signal)) + 1);
  while true
    settings.MaxNumIMF = m - 1;
    [columns, report] = velsift_sift(signal', settings);
    if m == wanted || ~strcmp(report.StopReason, 'MaxNumIMF reached')
      break;
    end
    m = min(wanted, 2 * m);
  end
  imfColumns = columns(:, 1:report.NumIMF);
  residue = columns(:, report.NumIMF + 1);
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

% The IMFs and the residue among an ensemble module's columns: the residue
% is the last column, the IMFs run up to the last column before it that is
% not all zeros. With extrapolated ends, a given count and no
% decomposition-level rule no member or stage stops early, so every IMF is
% kept.
function [imfColumns, residue, stoppedEarly] = splitColumns(columns, options, limit)
  total = size(columns, 2);
  if options.endConditionCode == 1 && ~options.automatic && isempty(options.maxNumExtrema) ...
      && isempty(options.maxEnergyRatio)
    count = total - 1;
  else
    count = lastNonzeroColumn(columns(:, 1:total - 1));
  end
  imfColumns = columns(:, 1:count);
  residue = columns(:, total);
  stoppedEarly = count < limit;
end

function last = lastNonzeroColumn(columns)
  last = size(columns, 2);
  while last > 0 && all(columns(:, last) == 0)
    last = last - 1;
  end
end

% REPORT is velsift_sift's for 'emd': the passes, the reason and the
% measures come from the engine. The ensembles' members sift a fixed
% count, or each as many passes as its rule takes (then no passes are
% given); what ended an ensemble early is known only without the
% decomposition-level rules.
function info = describe(options, imfColumns, limit, stoppedEarly, report, elapsed)
  count = size(imfColumns, 2);
  if isempty(report)
    passes = [];
    if strcmp(options.stopRule, 'fixed')
      passes = options.siftIterations * ones(count, 1);
    end
    [extrema, crossings, energy, tolerance] = deal([]);
    if ~stoppedEarly
      reason = 'MaxNumIMF reached';
    elseif isempty(options.maxNumExtrema) && isempty(options.maxEnergyRatio)
      reason = 'too few extrema';
    else
      reason = 'stopped early';
    end
  else
    passes = report.NumSifting;
    extrema = report.NumExtrema;
    crossings = report.NumZerocrossing;
    energy = report.MeanEnvelopeEnergy;
    tolerance = report.RelativeTolerance;
    reason = report.StopReason;
  end
  info = struct('Method', options.method, ...
                'EndCondition', options.endCondition, 'EndConditionCode', options.endConditionCode, ...
                'Interpolation', options.interpolation, 'InterpolationCode', options.interpolationCode, ...
                'MaxNumIMF', limit, 'AutomaticNumIMF', options.automatic, 'StopRule', options.stopRule, ...
                'SiftIterations', options.siftIterations, ...
                'SiftRelativeTolerance', options.siftRelativeTolerance, ...
                'SiftMaxIterations', options.siftMaxIterations, 'MaxNumExtrema', options.maxNumExtrema, ...
                'MaxEnergyRatio', options.maxEnergyRatio, 'EnsembleSize', options.ensembleSize, ...
                'NoiseStrength', options.noiseStrength, 'Seed', options.seed, ...
                'NoiseSupplied', options.noiseSupplied, 'Threads', options.threads, 'Pairs', options.pairs, ...
                'NumIMF', count, 'NumSifts', passes', 'NumSifting', passes, 'NumExtrema', extrema, ...
                'NumZerocrossing', crossings, 'MeanEnvelopeEnergy', energy, 'RelativeTolerance', tolerance, ...
                'StoppedEarly', stoppedEarly, 'StopReason', reason, 'ElapsedTime', elapsed);
end

function summarize(piece, channel, channels)
  prefix = 'velsift_emd: ';
  if channels > 1
    prefix = sprintf('velsift_emd: channel %d, ', channel);
  end
  for k = 1:size(piece.imf, 2)
    column = piece.imf(:, k);
    if isempty(piece.info.NumSifts)
      passes = 'sifting passes per member';  % an ensemble's members under an adaptive rule
    else
      passes = sprintf('%d sifting passes', piece.info.NumSifts(k));
    end
    fprintf('%sIMF %d: %s, RMS %.6g, %d zero crossings\n', prefix, k, passes, sqrt(mean(column .^ 2)), ...
            zeroCrossings(column));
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
  if strcmp(options.stopRule, 'fixed')
    rule = sprintf('%d sifting passes', options.siftIterations);
  else
    rule = sprintf('SiftRelativeTolerance %g', options.siftRelativeTolerance);
  end
  heading = sprintf('velsift_emd: %s, %s ends, %s envelopes, %s', options.method, options.endCondition, ...
                    options.interpolation, rule);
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
