function test_velsift_parcellfun(count, workers)
% Decomposes COUNT short signals on WORKERS processes of the parallel
% package's parcellfun and compares every matrix with the serial one, bit
% for bit (as uint64). The workers must be other processes than this one,
% and more than one of them must have taken part.
  pkg load parallel
  signals = cell(1, count);
  options = cell(1, count);
  for k = 1:count
    n = 20 + mod(k * 37, 400);
    t = 0:n-1;
    signals{k} = sin(t * (0.05 + mod(k, 13) / 40)) + 0.3 * cos(t / (3 + mod(k, 5))) + mod(k * t, 17) / 170;
    if mod(k, 11) == 0
      signals{k}(1 + mod(k, n)) = NaN;
    end
    % toModifyBC, typeSpline, numIMF (0: automatic, on every seventh), numIteration
    options{k} = [mod(k, 3), 1 + mod(k, 4 - 1), (mod(k, 7) ~= 0) * (2 + mod(k, 5)), 1 + mod(k, 12)];
  end
  decompose = @(x, o) velsift(x, o(1), o(2), o(3), o(4));
  serial = cellfun(decompose, signals, options, 'UniformOutput', false);
  [parallel, pids] = parcellfun(workers, @(x, o) deal(decompose(x, o), getpid()), ...
                                signals, options, 'UniformOutput', false, 'VerboseLevel', 0);
  for k = 1:count
    a = serial{k};
    b = parallel{k};
    velsift_check(isequal(size(a), size(b)), 'signal %d: %s in a worker, %s serially', ...
                  k, mat2str(size(b)), mat2str(size(a)));
    velsift_check(isequal(typecast(a(:), 'uint64'), typecast(b(:), 'uint64')), ...
                  'signal %d: the worker''s bits differ from the serial ones', k);
  end
  pids = unique(cell2mat(pids));
  velsift_check(~any(pids == getpid()), 'a signal was decomposed in the calling process');
  velsift_check(numel(pids) > 1, 'only %d worker process took part', numel(pids));
  printf('%d signals on %d worker processes: the same bits as serially\n', count, numel(pids));
end
