function test_velsift_host_memory()
% Octave raises its own error when the output matrix cannot be made (here
% 2^30 columns of 10 samples, under a memory limit set by the test runner).
% The error passes through the module, which holds nothing of its own at
% that moment; Octave stays up and the module keeps working.
  raised = false;
  try
    imf = velsift(sin(1:10), 2, 2, 2^30, 10);
  catch err
    raised = true;
    velsift_check(strncmp(err.message, 'velsift: ', 9), 'message "%s"', err.message);
  end
  velsift_check(raised, 'a matrix of 80 GB was made');
  for k = 1:20
    imf = velsift(sin(1:1000), 2, 2, 9, 10);
  end
  velsift_check(isequal(size(imf), [1000, 9]), 'the module stopped working');
  printf('test_velsift_host_memory: "%s"\n', err.message);
end
