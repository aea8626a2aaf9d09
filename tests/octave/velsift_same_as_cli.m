function velsift_same_as_cli(cli, what, file, signal, bc, spline, imfs, iterations, output)
% velsift_same_as_cli(CLI, WHAT, FILE, SIGNAL, BC, SPLINE, IMFS, ITERATIONS, OUTPUT)
% checks that the command-line tool CLI run on FILE and the velsift on the
% path run on SIGNAL (the samples of FILE) give the same doubles, bit for
% bit. The tool writes %.17g, which reads back to the very double it wrote;
% OUTPUT is where it writes. WHAT names the case in messages.
  if exist(output, 'file')
    delete(output);
  end
  [status, text] = system(sprintf('"%s" --bc %d --spline %d --imfs %d --iterations %d -o "%s" "%s" 2>&1', ...
                                  cli, bc, spline, imfs, iterations, output, file));
  velsift_check(status == 0, '%s: the tool failed (%d): %s', what, status, text);
  fromTool = dlmread(output);
  evalc('fromModule = velsift(signal, bc, spline, imfs, iterations);');
  velsift_check(isequal(size(fromTool), size(fromModule)), '%s: sizes %s and %s', what, ...
                mat2str(size(fromTool)), mat2str(size(fromModule)));
  same = typecast(fromTool(:), 'uint64') == typecast(fromModule(:), 'uint64');
  velsift_check(all(same), '%s: %d of %d values differ', what, sum(~same), numel(same));
end
