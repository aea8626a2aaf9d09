function test_velsift_ensemble_ctrl_c(folder)
% The Octave half of ctrl_c_ensemble.py: for each ensemble module it says
% "ready NAME", waits for the driver's file FOLDER/go_NAME, then starts a
% call of about an hour (2^31 - 1 members on two worker threads), which the
% driver interrupts with SIGINT while the workers run. The call must end
% with the module's interrupted error, caught here; Octave then goes on,
% and a call after them runs to its end.
  x = sin(0.37 * (0:63)) + 0.02 * (0:63);
  names = {'velsift_eemd', 'velsift_ceemdan'};
  % Loaded before the driver counts Octave's threads, so that only the
  % workers of the long call add to them.
  for k = 1:numel(names)
    feval(names{k}, x, 2, 2, 2, 5, 0.2, 4, 0, 2);
  end
  for k = 1:numel(names)
    printf('ready %s\n', names{k});
    fflush(stdout);
    while exist(fullfile(folder, ['go_' names{k}]), 'file') ~= 2
      pause(0.01);
    end
    started = tic;
    try
      % Two columns: CEEMDAN then holds no E x N block of residues.
      feval(names{k}, x, 2, 2, 2, 5, 0.2, 2^31 - 1, 0, 2);
      printf('returned %s\n', names{k});
    catch err
      printf('caught %s after %.2f s: %s\n', err.identifier, toc(started), err.message);
    end
    fflush(stdout);
  end
  % Long enough to be asked several times: no stop request is left pending.
  imf = velsift_eemd(x, 2, 2, 3, 5, 0.2, 200000, 0, 2);
  printf('alive %d x %d\n', rows(imf), columns(imf));
end
