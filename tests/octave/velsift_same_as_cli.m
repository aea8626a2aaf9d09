function velsift_same_as_cli(cli, what, file, signal, bc, spline, imfs, iterations, output, ensemble)
% velsift_same_as_cli(CLI, WHAT, FILE, SIGNAL, BC, SPLINE, IMFS, ITERATIONS, OUTPUT[, ENSEMBLE])
% checks that the command-line tool CLI run on FILE and the velsift on the
% path run on SIGNAL (the samples of FILE) give the same doubles, bit for
% bit. The tool writes %.17g, which reads back to the very double it wrote;
% OUTPUT is where it writes. WHAT names the case in messages. With ENSEMBLE,
% a struct of method ('eemd' or 'ceemdan'), members, strength, seed and
% threads, it compares the tool's --method with velsift_<method> instead.
  if exist(output, 'file')
    delete(output);
  end
  options = sprintf('--bc %d --spline %d --imfs %d --iterations %d', bc, spline, imfs, iterations);
  call = 'fromModule = velsift(signal, bc, spline, imfs, iterations);';
  if nargin >= 10
    options = sprintf('%s --method %s --ensemble %d --noise-strength %.17g --seed %d --threads %d', options, ...
                      ensemble.method, ensemble.members, ensemble.strength, ensemble.seed, ensemble.threads);
    call = sprintf(['fromModule = velsift_%s(signal, bc, spline, imfs, iterations, ' ...
                    'ensemble.strength, ensemble.members, ensemble.seed, ensemble.threads);'], ensemble.method);
  end
  [status, text] = system(sprintf('"%s" %s -o "%s" "%s" 2>&1', cli, options, output, file));
  velsift_check(status == 0, '%s: the tool failed (%d): %s', what, status, text);
  fromTool = dlmread(output);
  evalc(call);
  velsift_same_bits(fromModule, fromTool, what);
end
