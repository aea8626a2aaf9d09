function test_velsift_ensemble_calls()
% velsift_eemd and velsift_ceemdan through Octave: every message of the
% further arguments with its identifier, and their order, odd classes and
% shapes in every further position, the notice, the shape of the result,
% empty and one-sample signals, the input left unchanged, and the help files.
  msgCount = 'ERROR : number of arguments should be 7 to 11';
  msgSettings = ['settings (argument 11) must be [] or a 1 x 1 struct of velsift_sift''s fields, as in ' ...
                 'struct(''StopRule'', ''cauchy'')'];
  msgNumIMF = ['settings fields ''MaxNumIMF'' and ''AutoIMF'' are not taken here: numIMF (argument 4) ' ...
               'gives the columns, 0 for the automatic count'];
  msgStopRule = 'settings field ''StopRule'' must be ''fixed'', ''cauchy'', ''snumber'' or ''threshold''';
  msgFieldA = ['unknown settings field ''a''; the fields are EndCondition, Interpolation, MaxNumIMF, ' ...
               'AutoIMF, StopRule, SiftIterations, SiftMaxIterations, SiftRelativeTolerance, SNumber, ' ...
               'Theta1, Theta2, Alpha, MaxNumExtrema, MaxEnergyRatio and MeasureModes'];
  msgStrength = 'ERROR : noiseStrength must be a real double scalar, finite and at least 0.';
  msgEnsemble = ['ERROR : ensemble must be a whole number from 1 to 2147483647, or an E x N ' ...
                 'real double matrix of noise with one row per member.'];
  msgColumns = 'ERROR : ensemble noise must have N columns, one per sample of the signal.';
  msgFinite = 'ERROR : ensemble noise must be finite (no NaN or Inf).';
  msgSeed = 'ERROR : seed must be a whole number from 0 to 9007199254740992 (2^53), or [].';
  msgSeedWithNoise = 'ERROR : seed must be absent or [] when ensemble holds the noise.';
  msgThreads = 'ERROR : numThreads must be a whole number from 0 to 1024 (0 for all cores), or [].';
  msgPairs = 'ERROR : pairs must be true or false (a logical scalar, or a real double scalar 0 or 1), or [].';
  msgPairsWithNoise = 'ERROR : pairs must be false or [] when ensemble holds the noise.';
  msgPairsOdd = 'ERROR : pairs needs an even ensemble: the members come in pairs of opposite noise.';
  msgInterrupted = 'ERROR : interrupted: Ctrl-C stopped the ensemble before its end, so there is no result.';
  msgBoundary = 'ERROR : toModifyBC must be 0 (None) ; 1 (modified linear extrapolation); 2 (mirror)';
  msgSpline = 'ERROR : typeSpline must be 1 (clamped spline); 2 (not a knot spline); 3 (nature cubic spline).';
  msgSignal = 'ERROR : signal must be a real double row vector.';
  msgRowMajor = 'ERROR: the input must be row major';
  msgSignalFinite = ['ERROR : signal must be finite (no NaN or Inf) for an ensemble: ' ...
                     'the noise is scaled by its standard deviation.'];
  msgInfAt3 = [msgSignalFinite ' Sample 3 is Inf.'];
  notice = sprintf('Automatically determine number of IMF..... \n');
  % Each message's identifier, after velsift:eemd: or velsift:ceemdan:.
  names = {msgCount, 'argumentCount'; msgStrength, 'badNoiseStrength'; msgEnsemble, 'badEnsemble';
           msgColumns, 'noiseColumns'; msgFinite, 'nonFiniteNoise'; msgSeed, 'badSeed';
           msgSeedWithNoise, 'seedWithNoise'; msgThreads, 'badNumThreads'; msgPairs, 'badPairs';
           msgPairsWithNoise, 'pairsWithNoise'; msgPairsOdd, 'pairsOddEnsemble';
           msgBoundary, 'badToModifyBC'; msgSpline, 'badTypeSpline'; msgSignal, 'badSignal';
           msgRowMajor, 'columnSignal'; msgInfAt3, 'nonFiniteSignal'; msgSettings, 'badSettings';
           msgNumIMF, 'settingsNumIMF'; msgStopRule, 'badStopRule'; msgFieldA, 'unknownField'};

  n = 64;
  x = sin((0:n - 1) / 3) + 0.02 * (0:n - 1);
  noise = cos(1.3 * (1:3 * n));
  noise = reshape(noise, 3, n);                 % 3 members, row i is member i's
  holdingNaN = noise;
  holdingNaN(2, 10) = NaN;
  base = {x, 2, 2, 0, 5, 0.2, 4, 7, 2, false};
  holdingInf = x;
  holdingInf([3 7]) = [Inf NaN];

  % {what, arguments passed, {position, value, ...}, message}
  ordered = {
    'no arguments',              0, {},                         msgCount
    'six arguments',             6, {},                         msgCount
    'twelve arguments',          12, {},                        msgCount
    'six bad arguments',         6, {3, 7, 6, -1},              msgCount
    'toModifyBC before the rest',     9, {2, 9, 6, -1, 7, 0},        msgBoundary
    'typeSpline before the rest',     9, {3, 7, 7, 0},               msgSpline
    'signal class before the rest',   9, {1, single(x), 6, -1},      msgSignal
    'column signal before the rest',  7, {1, x', 6, NaN},            msgRowMajor
    'typeSpline before an Inf sample', 9, {1, holdingInf, 3, 7},     msgSpline
    'numThreads before an Inf sample', 9, {1, holdingInf, 9, -1},    msgThreads
    'an Inf sample',                  9, {1, holdingInf},            msgInfAt3
    'noiseStrength before ensemble',  9, {6, -1, 7, 0},              msgStrength
    'ensemble before seed',           9, {7, 0, 8, -1},              msgEnsemble
    'seed before numThreads',         9, {8, -1, 9, -1},             msgSeed
    'numThreads before pairs',        10, {9, -1, 10, 2},            msgThreads
    'pairs 2',                        10, {10, 2},                   msgPairs
    'pairs with noise',               10, {7, noise, 8, [], 10, true}, msgPairsWithNoise
    'pairs 1 with noise',             10, {7, noise, 8, [], 10, 1},  msgPairsWithNoise
    'pairs with an odd count',        10, {7, 5, 10, true},          msgPairsOdd
    'noise columns before finite',    8, {7, holdingNaN(:, 1:n - 1)}, msgColumns
    'noise finite before seed',       8, {7, holdingNaN},            msgFinite
    'a seed with noise',              8, {7, noise},                 msgSeedWithNoise
    'seed 0 with noise',              9, {7, noise, 8, 0},           msgSeedWithNoise
    'a bad seed with noise',          9, {7, noise, 8, -1, 9, -1},   msgSeedWithNoise
    'N x 1 noise',                    7, {7, x'},                    msgColumns
    'ensemble 2^31',                  7, {7, 2^31},                  msgEnsemble
    'ensemble 2.5',                   7, {7, 2.5},                   msgEnsemble
    'settings 1',                     11, {},                        msgSettings
    'pairs before settings',          11, {10, 2},                   msgPairs
    'settings before an Inf sample',  11, {1, holdingInf, 11, struct('StopRule', 'bogus')}, msgStopRule
    'settings MaxNumIMF',             11, {11, struct('MaxNumIMF', 3)}, msgNumIMF
    'settings AutoIMF',               11, {11, struct('StopRule', 'cauchy', 'AutoIMF', true)}, msgNumIMF
  };

  % Odd values in positions 6 to 11: the message each position gives ('' when accepted).
  % 2^53 + 1 is 2^53 as a double, the largest seed; 2^53 + 2 is the next one.
  oddValues = {
    'single',      single(1),       msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'complex',     complex(1, 1),   msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'sparse',      sparse(1),       msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'char',        '1',             msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'empty char',  '',              msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'logical',     true,            msgStrength, msgEnsemble, msgSeed, msgThreads, '', msgSettings
    'empty logical', false(0, 0),   msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'cell',        {1},             msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'struct',      struct('a', 1),  msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgFieldA
    'int8',        int8(1),         msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '[]',          [],              msgStrength, msgEnsemble, '',      '',         '', ''
    'zeros(1, 0)', zeros(1, 0),     msgStrength, msgColumns,  '',      '',         '', ''
    'NaN',         NaN,             msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    'Inf',         Inf,             msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '-Inf',        -Inf,            msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '-1',          -1,              msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '0.5',         0.5,             '',          msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '2^53 + 1',    2^53 + 1,        '',          msgEnsemble, '',      msgThreads, msgPairs, msgSettings
    '2^53 + 2',    2^53 + 2,        '',          msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
    '1 x 2',       [1 2],           msgStrength, msgColumns,  msgSeed, msgThreads, msgPairs, msgSettings
    '2 x 2 x 2',   ones(2, 2, 2),   msgStrength, msgEnsemble, msgSeed, msgThreads, msgPairs, msgSettings
  };

  entries = {'velsift_eemd', 'velsift_ceemdan'};
  for m = 1:numel(entries)
    name = entries{m};
    component = strrep(name, '_', ':');
    entry = str2func(name);
    for k = 1:rows(ordered)
      [what, given, changes, message] = ordered{k, :};
      args = [base, {1, 1}];
      for c = 1:2:numel(changes)
        args{changes{c}} = changes{c + 1};
      end
      args = args(1:given);
      expectRefused(@() entry(args{:}), message, names, component, [name ', ' what], name);
    end
    accepted = 0;
    for k = 1:rows(oddValues)
      for position = 6:11
        args = [base, {[]}];
        args{position} = oddValues{k, 2};
        message = oddValues{k, position - 3};
        what = sprintf('%s, %s in position %d', name, oddValues{k, 1}, position);
        if isempty(message)
          evalc('imf = entry(args{:});');
          velsift_check(isequal(size(imf), [n, 6]), '%s: size %s', what, mat2str(size(imf)));
          accepted = accepted + 1;
        else
          expectRefused(@() entry(args{:}), message, names, component, what, name);
        end
      end
    end
    velsift_check(accepted == 13, '%s: %d odd values accepted', name, accepted);

    % The notice, once, only with the automatic count; the shape N x numIMF.
    printed = evalc('imf = entry(x, 2, 2, 0, 5, 0.2, 4);');
    velsift_check(strcmp(printed, notice), '%s: printed "%s"', name, printed);
    velsift_check(isequal(size(imf), [n, 6]) && isreal(imf) && isa(imf, 'double'), '%s: size %s', name, mat2str(size(imf)));
    printed = evalc('imf = entry(x, 2, 2, 3, 5, 0.2, 4, [], []);');
    velsift_check(isempty(printed), '%s: printed "%s" without the automatic count', name, printed);
    velsift_check(isequal(size(imf), [n, 3]), '%s: size %s', name, mat2str(size(imf)));

    % The input is unchanged.
    before = x + 0;
    y = x;
    imf = entry(y, 2, 2, 3, 5, 0.2, 4, 1, 2);
    velsift_check(isequal(y, before) && isequal(x, before), '%s: the input changed', name);

    % A straight line without noise stops at once: zeros, then the residue in the last column.
    ramp = 0.25 * (0:49) - 3;
    imf = entry(ramp, 0, 2, 5, 10, 0, 3);
    velsift_check(isequal(imf(:, 5)', ramp) && all(all(imf(:, 1:4) == 0)), '%s: early stop', name);

    % N = 0: the empty N x numIMF matrix; the notice with the automatic count, as velsift prints it.
    printed = evalc('imf = entry(zeros(1, 0), 2, 2, 3, 10, 0.2, 4);');
    velsift_check(isequal(size(imf), [0, 3]) && isempty(printed), '%s: empty signal, 3 columns', name);
    printed = evalc('imf = entry(zeros(1, 0), 2, 2, 0, 10, 0.2, 4);');
    velsift_check(isequal(size(imf), [0, 0]) && strcmp(printed, notice), '%s: empty signal, automatic', name);
    imf = entry(zeros(1, 0), 2, 2, 2, 10, 0.2, zeros(3, 0));
    velsift_check(isequal(size(imf), [0, 2]), '%s: empty signal, 3 x 0 noise', name);

    % N = 1: a 1 x 1 ensemble is the count; noise of one sample per member is E x 1.
    printed = evalc('imf = entry(2.5, 2, 2, 0, 10, 0.2, 5);');
    velsift_check(isequal(size(imf), [1, 1]) && strcmp(printed, notice), '%s: one sample', name);
    velsift_check(isfinite(imf), '%s: one sample gives %g', name, imf);
    imf = entry(2.5, 2, 2, 2, 10, 0.2, [0.5; -1]);
    velsift_check(isequal(size(imf), [1, 2]), '%s: one sample, 2 x 1 noise', name);

    % help reads the help file beside the module; a call runs the module.
    where = which(name);
    velsift_check(strcmp(where(end-3:end), '.mex') && exist(name) == 3, '%s resolves to "%s"', name, where);
    text = evalc(['help ' name]);
    wanted = {upper(name), ['IMF = ' name '(signal, toModifyBC, typeSpline, numIMF, numIteration, noiseStrength, ensemble, seed, numThreads)'], ...
              'A 1 x 1 ENSEMBLE is always the count', 'any numThreads gives', msgCount, msgSeedWithNoise, ...
              'just before the', msgInterrupted, 'MATLAB documents no way'};
    for k = 1:numel(wanted)
      velsift_check(~isempty(strfind(text, wanted{k})), 'help %s lacks "%s"', name, wanted{k});
    end
  end
  % EEMD refers to Wu and Huang, CEEMDAN to the improved form.
  velsift_check(~isempty(strfind(evalc('help velsift_eemd'), 'Wu and Huang 2009')), 'help velsift_eemd: reference');
  velsift_check(~isempty(strfind(evalc('help velsift_ceemdan'), 'Colominas, Schlotthauer and Torres 2014')), ...
                'help velsift_ceemdan: reference');

  % CEEMDAN's modes and residue add up to the signal.
  imf = velsift_ceemdan(x, 2, 2, 5, 10, 0.2, 8, 3);
  velsift_check(max(abs(sum(imf, 2)' - x)) <= 1e-12 * max(abs(x)), 'velsift_ceemdan: columns do not add up');
  printf('test_velsift_ensemble_calls: %d refusals and odd values per entry, both entries\n', ...
         rows(ordered) + 6 * rows(oddValues));
end

% CALL must raise MESSAGE (after Octave's "NAME: ") with the identifier
% COMPONENT:mnemonic that NAMES gives the message.
function expectRefused(call, message, names, component, what, name)
  row = find(strcmp(names(:, 1), message));
  velsift_check(numel(row) == 1, '%s: no identifier listed for "%s"', what, message);
  velsift_expect_error(call, message, what, name);
  velsift_expect_id(call, [component ':' names{row, 2}], message, what);
end
