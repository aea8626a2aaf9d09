function test_velsift_bad_inputs()
% Odd inputs of every kind, in every position: Octave never goes down, and
% each call either raises one of the module's messages or returns a real
% double matrix of N rows.
  x = sin(0:63);
  odd = {int8(1:4), uint8(3), int64(2), single(x), single(NaN), true, x > 0, 'abc', '', ...
         complex(x, 1), 1i, sparse(x), sparse(true), {}, {x}, struct('a', 1), struct([]), ...
         @sin, [], zeros(1, 0), zeros(0, 1), zeros(2, 0), NaN, -NaN, Inf, -Inf, 1e300, ...
         -1e300, 2^31, -2^31 - 1, [NaN 1 2], [Inf -Inf NaN 0], ones(1, 4, 2), ones(3, 3)};
  normal = {x, 2, 2, 0, 3};
  calls = 0;
  refused = 0;
  for position = 1:5
    for k = 1:numel(odd)
      arguments = normal;
      arguments{position} = odd{k};
      [wasRefused, message] = tryCall(arguments);
      what = sprintf('value %d at position %d', k, position);
      velsift_check(~wasRefused || strncmp(message, 'velsift: ERROR', 14), '%s: "%s"', what, message);
      calls = calls + 1;
      refused = refused + wasRefused;
    end
  end
  % Signals holding non-finite samples run through; finite ones too large for
  % the envelope arithmetic decompose to finite values or raise the magnitude
  % error, never anything else.
  signals = {[1 NaN 3 Inf 2 5 -Inf 4], NaN(1, 50), Inf(1, 9)};
  huge = {[1e308 -1e308 1e308 -1e308 1e308], [x(1:30) -realmax x(31:64)], 1e250 * x};
  magnitude = 'velsift: ERROR : signal magnitude too large for the envelope arithmetic';
  for bc = 0:2
    for spline = 1:3
      for k = 1:numel(signals)
        [wasRefused, message] = tryCall({signals{k}, bc, spline, 0, 10});
        velsift_check(~wasRefused, 'non-finite signal %d, bc %d, spline %d: "%s"', k, bc, spline, message);
        calls = calls + 1;
      end
      for k = 1:numel(huge)
        [wasRefused, message, imf] = tryCall({huge{k}, bc, spline, 0, 10});
        velsift_check(strncmp(message, magnitude, numel(magnitude)) || (~wasRefused && all(isfinite(imf(:)))), ...
                      'huge signal %d, bc %d, spline %d: "%s"', k, bc, spline, message);
        calls = calls + 1;
        refused = refused + wasRefused;
      end
    end
  end
  % The module still works.
  imf = velsift(x, 2, 2, 3, 10);
  velsift_check(isequal(size(imf), [64, 3]), 'the module stopped working');
  printf('test_velsift_bad_inputs: %d calls, %d refused, none fatal\n', calls, refused);
end

function [wasRefused, message, imf] = tryCall(arguments)
  wasRefused = false;
  message = '';
  imf = [];
  try
    evalc('imf = velsift(arguments{:});');
    signal = arguments{1};
    velsift_check(isa(imf, 'double') && isreal(imf) && rows(imf) == numel(signal), ...
                  'a call returned %s of size %s', class(imf), mat2str(size(imf)));
  catch err
    if strncmp(err.identifier, 'velsift_check', 13)
      rethrow(err);
    end
    wasRefused = true;
    message = err.message;
  end
end
