function [wrapper, logFile] = velsift_compiler_log(folder)
% [WRAPPER, LOGFILE] = velsift_compiler_log(FOLDER) writes into FOLDER a
% compiler that records each command line in LOGFILE and runs mkoctfile's
% compiler; set CXX to WRAPPER and mkoctfile (also under make) runs it.
  logFile = fullfile(folder, 'compiler.log');
  wrapper = fullfile(folder, 'cxx');
  handle = fopen(wrapper, 'w');
  velsift_check(handle >= 0, 'cannot write %s', wrapper);
  fprintf(handle, '#!/bin/sh\nprintf ''%%s\\n'' "$*" >> "%s"\nexec %s "$@"\n', logFile, mkoctfile('-p', 'CXX'));
  fclose(handle);
  [status, text] = system(sprintf('chmod +x "%s"', wrapper));
  velsift_check(status == 0, 'chmod: %s', text);
end
