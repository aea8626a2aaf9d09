function velsift_compiled_sources(logFile, sourceRoot, compiledFile)
% Checks that every compile line of LOGFILE (see velsift_compiler_log) has
% C++17, -O2 and the floating-point options and compiles one source of the
% tree, and writes "source PATH" (relative to SOURCEROOT, or as given when
% relative) and "define NAME=VALUE" lines to COMPILEDFILE for
% tests/matlab/check_module_sources.py.
  compiled = {};
  lines = strsplit(strtrim(fileread(logFile)), "\n");
  for k = 1:numel(lines)
    words = strsplit(lines{k}, ' ');
    if ~any(strcmp(words, '-c'))
      continue;  % the link, or the Makefile asking for the predefined macros
    end
    for flag = {'-std=c++17', '-ffp-contract=off', '-fno-fast-math', '-O2'}
      velsift_check(any(strcmp(words, flag{1})), 'a compile line lacks %s: %s', flag{1}, lines{k});
    end
    sources = words(~cellfun(@isempty, regexp(words, '\.(c|cc|cpp)$')));
    velsift_check(numel(sources) == 1, 'a compile line names %d sources: %s', numel(sources), lines{k});
    source = sources{1};
    if source(1) == '/'
      velsift_check(strncmp(source, [sourceRoot '/'], numel(sourceRoot) + 1), ...
                    'a source outside the tree: %s', source);
      source = source(numel(sourceRoot) + 2:end);
    end
    compiled{end + 1} = ['source ' source];
    definitions = words(strncmp(words, '-DVELSIFT_', 10));
    compiled = [compiled, cellfun(@(d) ['define ' d(3:end)], definitions, 'UniformOutput', false)];
  end
  velsift_check(numel(compiled) > 0, 'nothing was compiled (%s)', logFile);
  handle = fopen(compiledFile, 'w');
  velsift_check(handle >= 0, 'cannot write %s', compiledFile);
  fprintf(handle, '%s\n', compiled{:});
  fclose(handle);
end
