function test_velsift_help()
% `help velsift` prints the help file beside the module, and a call runs the
% module, not the help file of the same name in the same folder.
  where = which('velsift');
  velsift_check(numel(where) > 4 && strcmp(where(end-3:end), '.mex'), 'velsift resolves to "%s"', where);
  velsift_check(exist(fullfile(fileparts(where), 'velsift.m'), 'file') == 2, 'no velsift.m beside %s', where);
  velsift_check(exist('velsift') == 3, 'velsift is not a MEX function here');

  text = evalc('help velsift');
  wanted = {'VELSIFT  Empirical mode decomposition of a signal.', ...
            'IMF = velsift(signal, toModifyBC, typeSpline, numIMF, numIteration)', ...
            '1  modified linear extrapolation', '2  not-a-knot', ...
            'ERROR : number of arguments should be as 5', ...
            'Every |sample| below 1e200 is', 'A call has no progress hook, so Ctrl-C cannot stop it', ...
            'ERROR : signal magnitude too large for the envelope arithmetic'};
  for k = 1:numel(wanted)
    velsift_check(~isempty(strfind(text, wanted{k})), 'help text lacks "%s"', wanted{k});
  end

  imf = velsift(sin(0:99), 2, 2, 3, 5);
  velsift_check(isequal(size(imf), [100, 3]), 'the call did not run the module');
  printf('test_velsift_help: help text and MEX precedence checked\n');
end
