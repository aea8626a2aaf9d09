function velsift_expect_id(call, identifier, fragment, what)
% velsift_expect_id(CALL, IDENTIFIER, FRAGMENT, WHAT): CALL (a function
% handle of no arguments) must raise an error with IDENTIFIER whose message
% holds the text FRAGMENT.
  raised = false;
  try
    call();
  catch err
    raised = true;
    velsift_check(strcmp(err.identifier, identifier), '%s: identifier "%s" (%s), expected "%s"', ...
                  what, err.identifier, err.message, identifier);
    velsift_check(~isempty(strfind(err.message, fragment)), '%s: message "%s" lacks "%s"', ...
                  what, err.message, fragment);
  end
  velsift_check(raised, '%s: no error raised', what);
end
