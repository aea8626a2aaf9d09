function velsift_same_bits(actual, expected, what)
% velsift_same_bits(ACTUAL, EXPECTED, WHAT): the two double arrays have the
% same size and the same bits in every element (+0.0 and -0.0 differ, a NaN
% equals only the same NaN).
  velsift_check(isequal(size(actual), size(expected)), '%s: size %s, expected %s', what, ...
                mat2str(size(actual)), mat2str(size(expected)));
  velsift_check(isa(actual, 'double') && isa(expected, 'double'), '%s: not doubles (%s, %s)', what, ...
                class(actual), class(expected));
  same = typecast(actual(:), 'uint64') == typecast(expected(:), 'uint64');
  velsift_check(all(same), '%s: %d of %d values differ', what, sum(~same), numel(same));
end
