function velsift_check_compile_lines(logFile, sourceRoot)
% velsift_check_compile_lines(LOGFILE, SOURCEROOT) checks that every compile
% line of LOGFILE (see velsift_compiler_log) has C++17, -O2 and the
% floating-point options and compiles one source of the tree SOURCEROOT
% into one object, and that every link line of a module (-o NAME.mex)
% links only such objects.
  objects = containers.Map();
  links = {};
  lines = strsplit(strtrim(fileread(logFile)), "\n");
  for k = 1:numel(lines)
    words = strsplit(lines{k}, ' ');
    output = find(strcmp(words, '-o'), 1, 'last');
    if any(strcmp(words, '-c'))
      for flag = {'-std=c++17', '-ffp-contract=off', '-fno-fast-math', '-O2'}
        velsift_check(any(strcmp(words, flag{1})), 'a compile line lacks %s: %s', flag{1}, lines{k});
      end
      sources = words(~cellfun(@isempty, regexp(words, '\.(c|cc|cpp)$')));
      velsift_check(numel(sources) == 1 && ~isempty(output) && output < numel(words), ...
                    'a compile line names %d sources or no object: %s', numel(sources), lines{k});
      source = sources{1};
      if source(1) == '/'
        velsift_check(strncmp(source, [sourceRoot '/'], numel(sourceRoot) + 1), ...
                      'a source outside the tree: %s', source);
      end
      objects(words{output + 1}) = source;
    elseif ~isempty(output) && output < numel(words) && ~isempty(regexp(words{output + 1}, '\.mex$', 'once'))
      links(end + 1, :) = {words{output + 1}, words(~cellfun(@isempty, regexp(words, '\.o$')))};
    end
    % Any other line: the Makefile asking for the predefined macros.
  end
  velsift_check(rows(links) > 0, 'no module was linked (%s)', logFile);

  for k = 1:rows(links)
    linked = links{k, 2};
    velsift_check(~isempty(linked), '%s links no object', links{k, 1});
    for j = 1:numel(linked)
      velsift_check(isKey(objects, linked{j}), '%s links %s, which no compile line made', links{k, 1}, linked{j});
    end
  end
end
