function velsift_expect_error(call, message, what, name)
% velsift_expect_error(CALL, MESSAGE, WHAT [, NAME]): CALL (a function handle
% of no arguments) must raise an error whose message is exactly NAME (default
% 'velsift'), ': ' and MESSAGE; Octave prefixes the function name to a MEX
% error.
  if nargin < 4
    name = 'velsift';
  end
  raised = false;
  try
    call();
  catch err
    raised = true;
    velsift_check(strcmp(err.message, [name ': ' message]), ...
                  '%s: message "%s", expected "%s: %s"', what, err.message, name, message);
  end
  velsift_check(raised, '%s: no error raised', what);
end
