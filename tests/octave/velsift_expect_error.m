function velsift_expect_error(call, message, what)
% velsift_expect_error(CALL, MESSAGE, WHAT): CALL (a function handle of no
% arguments) must raise an error whose message is exactly 'velsift: '
% followed by MESSAGE; Octave prefixes the function name to a MEX error.
  raised = false;
  try
    call();
  catch err
    raised = true;
    velsift_check(strcmp(err.message, ['velsift: ' message]), ...
                  '%s: message "%s", expected "velsift: %s"', what, err.message, message);
  end
  velsift_check(raised, '%s: no error raised', what);
end
