function velsift_check(condition, varargin)
% velsift_check(CONDITION, FORMAT, ...) raises an error with the formatted
% text when CONDITION is false; the test run then ends with exit status 1.
  if ~condition
    error('velsift_check:failed', ['check failed: ' varargin{1}], varargin{2:end});
  end
end
