function test_velsift_calls(helpFolder)
% The calls of the MEX module through Octave itself: every message with its
% identifier and their order, the notice, the size of the result, truncated
% values, empty and one-sample signals, early stops, and the caller's array
% left unchanged. With HELPFOLDER (matlab/ of the source tree), its help-only
% velsift.m put in front of the module says so when called.
  notice = sprintf('Automatically determine number of IMF..... \n');
  msgCount = 'ERROR : number of arguments should be as 5';
  msgSpline = 'ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).';
  msgIteration = 'ERROR : Number of Iteration must be an integer more than 0.';
  msgBoundary = 'ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)';
  % The message ends in a newline, which Octave drops from an error message.
  msgRowMajor = 'ERROR: the input must be row major';
  msgMatrix = 'ERROR : Input is a matrix, not an array.';
  msgMagnitude = ['ERROR : signal magnitude too large for the envelope arithmetic: ' ...
                  'the decomposition is not finite. Keep every |sample| below 1e200.'];
  msgNotDouble = {'ERROR : signal must be a real double row vector.', ...
                  'ERROR : toModifyBC must be a real double scalar.', ...
                  'ERROR : typeSpline must be a real double scalar.', ...
                  'ERROR : numIMF must be a real double scalar.', ...
                  'ERROR : numIteration must be a real double scalar.'};

  x = sin((0:199) / 3) + 0.01 * (0:199);
  % Noise of unit size with one finite outlier that the envelopes amplify past realmax.
  spiked = sin((1:1000) .^ 2 * 0.37);
  spiked(400) = 3e306;

  refusals = {
    'four arguments',          @() velsift(x, 2, 2, 0),                     msgCount
    'six arguments',           @() velsift(x, 2, 2, 0, 10, 1),              msgCount
    'no arguments',            @() velsift(),                               msgCount
    'six bad arguments',       @() velsift('a', {}, 7, 0, 0, 1),            msgCount
    'typeSpline 0',            @() velsift(x, 2, 0, 0, 10),                 msgSpline
    'typeSpline 4',            @() velsift(x, 2, 4, 0, 10),                 msgSpline
    'typeSpline NaN',          @() velsift(x, 2, NaN, 0, 10),               msgSpline
    'typeSpline 2.5',          @() velsift(x, 2, 2.5, 0, 10),               msgSpline
    'typeSpline first',        @() velsift(ones(3, 4), 9, 7, 0, 0),         msgSpline
    'numIteration 0',          @() velsift(x, 2, 2, 0, 0),                  msgIteration
    'numIteration -3',         @() velsift(x, 2, 2, 0, -3),                 msgIteration
    'numIteration 1.5',        @() velsift(x, 2, 2, 0, 1.5),                msgIteration
    'numIteration second',     @() velsift(ones(5, 1), 9, 2, 0, 0),         msgIteration
    'toModifyBC 3',            @() velsift(x, 3, 2, 0, 10),                 msgBoundary
    'toModifyBC -1',           @() velsift(x, -1, 2, 0, 10),                msgBoundary
    'toModifyBC before shape', @() velsift(ones(3, 4), 3, 2, 0, 10),        msgBoundary
    '5 x 1 column',            @() velsift((1:5)', 2, 2, 0, 10),            msgRowMajor
    '3 x 4 matrix',            @() velsift(ones(3, 4), 2, 2, 0, 10),        msgMatrix
    'empty []',                @() velsift([], 2, 2, 0, 10),                msgMatrix
    '1 x 100 x 2 array',       @() velsift(reshape([x; -x]', 1, 200, 2), 2, 2, 3, 10), msgMatrix
    '1 x 1 x 5 array',         @() velsift(ones(1, 1, 5), 2, 2, 3, 10),     msgMatrix
    '1 x 4 x 0 array',         @() velsift(zeros(1, 4, 0), 2, 2, 3, 10),    msgMatrix
    'typeSpline before N-D',   @() velsift(ones(1, 4, 2), 2, 7, 3, 10),     msgSpline
    'alternating 1.5e308',     @() velsift([0 1.5e308 0 -1.5e308 0 1.5e308 0], 0, 3, 2, 10), msgMagnitude
    'an outlier of 3e306',     @() velsift(spiked, 2, 2, 9, 10),            msgMagnitude
    'int8 signal',             @() velsift(int8(1:5), 2, 2, 0, 10),         msgNotDouble{1}
    'single signal',           @() velsift(single(x), 2, 2, 0, 10),         msgNotDouble{1}
    'logical signal',          @() velsift(x > 0, 2, 2, 0, 10),             msgNotDouble{1}
    'char signal',             @() velsift('abc', 2, 2, 0, 10),             msgNotDouble{1}
    'cell signal',             @() velsift({x}, 2, 2, 0, 10),               msgNotDouble{1}
    'struct signal',           @() velsift(struct('a', x), 2, 2, 0, 10),    msgNotDouble{1}
    'complex signal',          @() velsift(complex(x, 1), 2, 2, 0, 10),     msgNotDouble{1}
    'sparse signal',           @() velsift(sparse(x), 2, 2, 0, 10),         msgNotDouble{1}
    'signal before values',    @() velsift(int8(1:5), 9, 7, 0, 0),          msgNotDouble{1}
    'int8 toModifyBC',         @() velsift(x, int8(2), 2, 0, 10),           msgNotDouble{2}
    'complex typeSpline',      @() velsift(x, 2, 2 + 1i, 0, 10),            msgNotDouble{3}
    'logical numIMF',          @() velsift(x, 2, 2, true, 10),              msgNotDouble{4}
    'sparse numIteration',     @() velsift(x, 2, 2, 0, sparse(10)),         msgNotDouble{5}
    'char numIteration',       @() velsift(x, 2, 2, 0, '9'),                msgNotDouble{5}
    'empty toModifyBC',        @() velsift(x, [], 2, 0, 10),                msgNotDouble{2}
    'empty typeSpline',        @() velsift(x, 2, zeros(1, 0), 0, 10),       msgNotDouble{3}
    'empty numIMF',            @() velsift(x, 2, 2, [], 10),                msgNotDouble{4}
    'empty numIteration',      @() velsift(x, 2, 2, 0, zeros(0, 3)),        msgNotDouble{5}
  };
  % Each message's identifier, after velsift:.
  names = {msgCount, 'argumentCount'; msgSpline, 'badTypeSpline'; msgIteration, 'badNumIteration';
           msgBoundary, 'badToModifyBC'; msgRowMajor, 'columnSignal'; msgMatrix, 'matrixSignal';
           msgMagnitude, 'overflow'; msgNotDouble{1}, 'badSignal'; msgNotDouble{2}, 'badToModifyBC';
           msgNotDouble{3}, 'badTypeSpline'; msgNotDouble{4}, 'badNumIMF'; msgNotDouble{5}, 'badNumIteration'};
  for k = 1:rows(refusals)
    velsift_expect_error(refusals{k, 2}, refusals{k, 3}, refusals{k, 1});
    row = find(strcmp(names(:, 1), refusals{k, 3}));
    velsift_check(numel(row) == 1, '%s: no identifier listed', refusals{k, 1});
    velsift_expect_id(refusals{k, 2}, ['velsift:' names{row, 2}], refusals{k, 3}, refusals{k, 1});
  end

  % The notice and the size of the result: {signal, bc, spline, imfs, iterations, columns, notice}
  long = sin((0:999) / 7) + 0.3 * sin((0:999) / 41);
  results = {
    long,         2,    2,   0,    10, 9, true
    long,         2,    2,   4,    10, 4, false
    long,         2,    2,   -3,   10, 9, true
    long,         2,    2,   NaN,  10, 9, true
    long,         1.7,  2.0, 2.9,  10, 2, false
    long,         -0.5, 3,   -0.5, 5,  9, true
    long,         2,    2,   0.5,  10, 9, true
    long,         2,    2,   3e9,  10, 9, true
    zeros(1, 1024), 0,  1,   0,    1, 10, true
    42.5,         2,    2,   0,    10, 1, true
    [0 1e200 0 -1e200 0 1e200 0], 0, 3, 2, 10, 2, false
  };
  for k = 1:rows(results)
    [signal, bc, spline, imfs, iterations, columns, expectNotice] = results{k, :};
    printed = evalc('imf = velsift(signal, bc, spline, imfs, iterations);');
    what = sprintf('case %d', k);
    check_printed(printed, expectNotice, notice, what);
    velsift_check(isequal(size(imf), [numel(signal), columns]), '%s: size %s', what, mat2str(size(imf)));
    velsift_check(isa(imf, 'double') && isreal(imf), '%s: not a real double matrix', what);
    % The columns add up to the signal.
    scale = max(1, max(abs(signal)));
    velsift_check(max(abs(sum(imf, 2)' - signal)) <= 1e-9 * scale, '%s: columns do not add up', what);
  end
  % One sample with the automatic count: one column holding the sample.
  velsift_check(isequal(velsift(42.5, 2, 2, 0, 10), 42.5), 'one sample');

  % Empty rows: {imfs, columns, notice}; nothing is decomposed.
  empties = {3, 3, false; 0, 0, true; -2, 0, true; 2^30, 2^30, false};
  for k = 1:rows(empties)
    [imfs, columns, expectNotice] = empties{k, :};
    printed = evalc('imf = velsift(zeros(1, 0), 2, 2, imfs, 10);');
    velsift_check(isequal(size(imf), [0, columns]), 'empty signal, numIMF %g: size %s', imfs, mat2str(size(imf)));
    check_printed(printed, expectNotice, notice, sprintf('empty signal, numIMF %g', imfs));
  end

  % A straight line stops at once: the line in column 1, zeros after it.
  ramp = 0.25 * (0:49) - 3;
  imf = velsift(ramp, 0, 2, 5, 10);
  velsift_check(isequal(imf(:, 1)', ramp), 'early stop: column 1 is not the signal');
  velsift_check(all(all(imf(:, 2:5) == 0)), 'early stop: later columns are not zero');

  % The caller's array keeps its values, also when Octave shares its data.
  y = long;
  before = long + 0;
  imf = velsift(y, 2, 2, 0, 10);
  velsift_check(isequal(y, before) && isequal(long, before), 'the input array changed');

  % No output requested: the matrix still arrives, as ans.
  velsift(long, 2, 2, 3, 10);
  velsift_check(isequal(size(ans), [1000, 3]), 'no output requested: ans is %s', mat2str(size(ans)));

  % A help file in front of the module's folder shadows the module: calling it says so.
  if nargin >= 1
    addpath(helpFolder);
    restorePath = onCleanup(@() rmpath(helpFolder));
    velsift_expect_id(@() velsift(x, 2, 2, 0, 10), 'velsift:helpFileOnly', 'holds the help text only', ...
                      'the help file in front');
    clear restorePath;
    velsift_check(exist('velsift') == 3, 'velsift is not the module again after rmpath');
  end

  printf('test_velsift_calls: %d refusals and %d decompositions checked\n', rows(refusals), rows(results) + rows(empties) + 3);
end

% The notice exactly once when expected, else nothing at all.
function check_printed(printed, expectNotice, notice, what)
  if expectNotice
    velsift_check(strcmp(printed, notice), '%s: printed "%s"', what, printed);
  else
    velsift_check(isempty(printed), '%s: printed "%s"', what, printed);
  end
end
