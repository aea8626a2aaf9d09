function velsift_memcheck_calls()
% The calls run under Valgrind's memcheck: few, but each path of the MEX
% entry once: every end condition and spline, automatic and given counts,
% early stops, one sample and none, NaN and infinities, no output asked for,
% every refusal of a class, a shape or a value, a decomposition that
% overflows, and a result matrix the host cannot make; then the same for the
% ensemble entries. Raises an error (exit status 1) when a call does not do
% what it should, so that a broken module cannot pass as a clean one.
% Then velsift_sift: each stop rule, the report asked for or not, and its
% refusals, among them the host's own while the report is made. Last,
% velsift_hht_mex, its host calls among them.
  n = 240;
  t = 0:n-1;
  x = sin(t / 3) + 0.5 * sin(t / 17) + 0.01 * t;

  for bc = 0:2
    for spline = 1:3
      y = velsift(x, bc, spline, 4, 6);
      check(isequal(size(y), [n 4]), 'bc %d spline %d: size %s', bc, spline, mat2str(size(y)));
      check(max(abs(sum(y, 2)' - x)) < 1e-9, 'bc %d spline %d: columns do not add up', bc, spline);
    end
  end
  y = velsift(x, 1, 2, 0, 10);                       % automatic count
  check(isequal(size(y), [n 7]), 'automatic count: size %s', mat2str(size(y)));
  y = velsift(0.25 * (0:49), 2, 2, 5, 10);           % a line: stops at once
  check(all(all(y(:, 2:end) == 0)), 'early stop: columns after the residue are not zero');
  y = velsift(42.5, 1, 2, 3, 10);                    % one sample: zero IMFs, then itself
  check(isequal(y, [0 0 42.5]), 'one sample: %s', mat2str(y));
  y = velsift(zeros(1, 0), 2, 2, 3, 10);             % no sample
  check(isequal(size(y), [0 3]), 'empty signal: size %s', mat2str(size(y)));
  z = x;
  z([5 40 41]) = [NaN Inf -Inf];
  y = velsift(z, 2, 3, 3, 4);
  check(isequal(size(y), [n 3]), 'NaN and infinities: size %s', mat2str(size(y)));
  y = velsift(round(3 * sin(t / 2)), 0, 1, 5, 8);   % plateaus
  check(isequal(size(y), [n 5]), 'plateaus: size %s', mat2str(size(y)));
  velsift(x, 2, 2, 3, 2);                            % no output asked for
  y = velsift(x, 1.7, 2, 2.9, 3);                    % truncated values
  check(isequal(size(y), [n 2]), 'truncated values: size %s', mat2str(size(y)));

  refusals = {
    @() velsift(x, 2, 2, 0)
    @() velsift(x, 2, 2, 0, 10, 1)
    @() velsift()
    @() velsift(x, 2, 0, 0, 10)
    @() velsift(x, 2, NaN, 0, 10)
    @() velsift(x, 2, 2, 0, 1.5)
    @() velsift(x, 3, 2, 0, 10)
    @() velsift(x', 2, 2, 0, 10)
    @() velsift([x; x], 2, 2, 0, 10)
    @() velsift([], 2, 2, 0, 10)
    @() velsift(reshape(x, 1, 120, 2), 2, 2, 0, 10)  % three dimensions
    @() velsift([0 1.5e308 0 -1.5e308 0 1.5e308 0], 0, 3, 2, 10)  % overflows after the copies exist
    @() velsift(single(x), 2, 2, 0, 10)
    @() velsift(int8(x), 2, 2, 0, 10)
    @() velsift(x > 0, 2, 2, 0, 10)
    @() velsift('abc', 2, 2, 0, 10)
    @() velsift({x}, 2, 2, 0, 10)
    @() velsift(struct('a', x), 2, 2, 0, 10)
    @() velsift(complex(x, 1), 2, 2, 0, 10)
    @() velsift(sparse(x), 2, 2, 0, 10)
    @() velsift(x, [], 2, 0, 10)
    @() velsift(x, 2, zeros(1, 0), 0, 10)
    @() velsift(x, 2, 2, int8(3), 10)
    @() velsift(x, 2, 2, 0, sparse(10))
    @() velsift(x, 2, 2, 1e9, 10)                   % 1.9 TB of result: the host refuses
    @() velsift(x, 2, 2, 2147483647, 10)
  };
  for k = 1:numel(refusals)
    raised = false;
    try
      refusals{k}();
    catch err
      raised = true;
      check(~isempty(err.message), 'refusal %d: an empty message', k);
    end
    check(raised, 'refusal %d: no error raised', k);
  end
  printf('memcheck calls: 18 decompositions and %d refusals ran\n', numel(refusals));
  ensembleCalls(x(1:64));
  siftCalls(x);
  hhtCalls(x);
end

% velsift_hht_mex: each method, hilbert and nht through Octave's fft and
% ifft (the host arrays made and destroyed a column at a time), the
% refusals, and the host's fft failing (one of the user's in front of it).
function hhtCalls(x)
  n = numel(x);
  imf = [sin((0:n - 1)' / 3), 0.5 * sin((0:n - 1)' / 17)];
  for method = 1:4
    [a, f] = velsift_hht_mex(imf, 10, method, 2, 2);
    check(isequal(size(a), [n 2]) && isequal(size(f), [n 2]), 'velsift_hht_mex method %d: size %s', method, ...
          mat2str(size(a)));
  end
  shadow = tempname();
  mkdir(shadow);
  handle = fopen(fullfile(shadow, 'fft.m'), 'w');
  fprintf(handle, 'function y = fft(x)\n  error(''mine:fft'', ''no fft here'');\nend\n');
  fclose(handle);
  refusals = {
    @() velsift_hht_mex(imf, 10, 1, 2)
    @() velsift_hht_mex(imf, 0, 3, 2, 2)
    @() velsift_hht_mex([imf, ones(n, 1)], 10, 3, 2, 2)
    @() velsift_hht_mex(complex(imf, 1), 10, 4, 2, 2)
    @() velsift_hht_mex(imf, 10, 1, 2, 2)     % the shadowed fft
  };
  for k = 1:numel(refusals)
    if k == numel(refusals)
      warned = warning('off', 'Octave:shadowed-function');
      addpath(shadow);
    end
    raised = false;
    try
      [a, f] = refusals{k}();
    catch err
      raised = strncmp(err.identifier, 'velsift:hht:', 12);
    end
    check(raised, 'velsift_hht_mex refusal %d: no velsift:hht error raised', k);
  end
  rmpath(shadow);
  warning(warned);
  delete(fullfile(shadow, 'fft.m'));
  rmdir(shadow);
  printf('memcheck calls: 4 velsift_hht_mex methods and %d refusals ran\n', numel(refusals));
end

% velsift_sift: every rule and envelope, the report's struct, cell and text
% made by Octave, and the refusals of the settings struct, one of them the
% host's when the result cannot be made.
function siftCalls(x)
  n = numel(x);
  settings = {struct(), struct('StopRule', 'fixed', 'MaxNumExtrema', [], 'MaxEnergyRatio', []), ...
              struct('StopRule', 'snumber', 'Interpolation', 'pchip', 'EndCondition', 'none'), ...
              struct('StopRule', 'threshold', 'AutoIMF', true, 'EndCondition', 'extrapolation', 'MeasureModes', false)};
  for k = 1:numel(settings)
    [y, report] = velsift_sift(x, settings{k});
    check(size(y, 1) == n && report.NumIMF >= 1 && iscell(report.SiftStopReason), 'velsift_sift %d: %s', k, ...
          mat2str(size(y)));
  end
  y = velsift_sift(x, struct('MaxNumIMF', 3));
  check(isequal(size(y), [n 4]), 'velsift_sift without a report: size %s', mat2str(size(y)));
  refusals = {
    @() velsift_sift(x)
    @() velsift_sift(x', struct())
    @() velsift_sift(x, 3)
    @() velsift_sift(x, struct('Bogus', 1))
    @() velsift_sift(x, struct('StopRule', 'none'))
    @() velsift_sift(x, struct('Theta1', 0.9))
    @() velsift_sift(x, struct('MaxNumIMF', 1e9))                % 1.9 TB of result: the host refuses
    @() velsift_sift([0 1.5e308 0 -1.5e308 0 1.5e308 0], struct('StopRule', 'fixed', 'EndCondition', 'none', ...
                     'Interpolation', 'natural', 'MaxNumIMF', 1, 'MaxNumExtrema', [], 'MaxEnergyRatio', []))  % overflows
  };
  for k = 1:numel(refusals)
    raised = false;
    try
      [y, report] = refusals{k}();
    catch err
      raised = true;
      check(~isempty(err.message), 'velsift_sift refusal %d: an empty message', k);
    end
    check(raised, 'velsift_sift refusal %d: no error raised', k);
  end
  printf('memcheck calls: 5 velsift_sift decompositions and %d refusals ran\n', numel(refusals));
end

% velsift_eemd and velsift_ceemdan: generated noise on 1 and 2 threads (the
% same bits), supplied noise, the empty signal, and a refusal of each kind of
% further argument, the last ones after the noise has been copied.
function ensembleCalls(x)
  n = numel(x);
  noise = reshape(cos(1:3 * n), 3, n);
  names = {'velsift_eemd', 'velsift_ceemdan'};
  for m = 1:numel(names)
    entry = str2func(names{m});
    one = entry(x, 2, 2, 4, 5, 0.2, 3, 7, 1);
    two = entry(x, 1, 3, 4, 5, 0.2, 3, 7, 2);
    check(isequal(size(one), [n 4]) && isequal(size(two), [n 4]), '%s: sizes', names{m});
    check(isequal(one, entry(x, 2, 2, 4, 5, 0.2, 3, 7, 2)), '%s: 1 and 2 threads differ', names{m});
    y = entry(x, 0, 1, 0, 5, 0.3, noise, [], 2);
    check(isequal(size(y), [n 6]), '%s: supplied noise: size %s', names{m}, mat2str(size(y)));
    y = entry(zeros(1, 0), 2, 2, 3, 5, 0.2, 3);
    check(isequal(size(y), [0 3]), '%s: empty signal: size %s', names{m}, mat2str(size(y)));
    bad = noise;
    bad(2, 5) = NaN;
    refusals = {
      @() entry(x, 2, 2, 4, 5, 0.2)
      @() entry(x, 2, 0, 4, 5, 0.2, 3)
      @() entry(x, 2, 2, 4, 5, -1, 3)
      @() entry(x, 2, 2, 4, 5, 0.2, 0)
      @() entry(x, 2, 2, 4, 5, 0.2, noise(:, 2:end))
      @() entry(x, 2, 2, 4, 5, 0.2, bad)
      @() entry(x, 2, 2, 4, 5, 0.2, noise, 7)
      @() entry(x, 2, 2, 4, 5, 0.2, 3, -1)
      @() entry(x, 2, 2, 4, 5, 0.2, 3, 7, 1.5)
      @() entry(x, 2, 2, 4, 5, 0.2, 3, 7, single(1))
      @() entry([0 1.5e308 0 -1.5e308 0 1.5e308 0], 0, 3, 2, 10, 0.2, noise(:, 1:7), [], 2)
    };
    for k = 1:numel(refusals)
      raised = false;
      try
        refusals{k}();
      catch err
        raised = true;
        check(strncmp(err.message, [names{m} ': ERROR'], numel(names{m}) + 7), ...
              '%s refusal %d: "%s"', names{m}, k, err.message);
      end
      check(raised, '%s refusal %d: no error raised', names{m}, k);
    end
  end
  printf('memcheck calls: 8 ensemble decompositions and %d refusals ran\n', 2 * numel(refusals));
end

function check(condition, varargin)
  if ~condition
    error('velsift_memcheck:failed', ['check failed: ' varargin{1}], varargin{2:end});
  end
end
