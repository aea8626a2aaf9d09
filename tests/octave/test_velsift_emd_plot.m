function test_velsift_emd_plot(pngFile)
% velsift_emd without outputs draws one figure per channel: the signal, each
% IMF and the residual, stacked, on the time axis that the options give;
% with outputs it draws nothing. The figures stay hidden (no display here)
% and one is printed to PNGFILE.
  set(0, 'defaultfigurevisible', 'off');
  warning('off', 'Octave:gnuplot-graphics');
  close('all');
  n = 400;
  t = (0:n - 1)';
  x = sin(2 * pi * t / 11) + 0.7 * sin(2 * pi * t / 57) + t / 400;
  [imf, residual] = velsift_emd(x, 'MaxNumIMF', 3);
  velsift_check(isempty(get(0, 'children')), 'a call with outputs drew a figure');

  % {options, x label, x limits}
  times = cumsum(0.5 + mod(t, 3) / 10);
  cases = {
    {},                          'sample',   [1 n]
    {'SampleRate', 50},          'time (s)', [0 (n - 1) / 50]
    {'SampleTimes', times'},     'time',     [times(1) times(end)]
  };
  for k = 1:rows(cases)
    what = sprintf('figure %d', k);
    before = get(0, 'children');
    text = evalc('velsift_emd(x, ''MaxNumIMF'', 3, cases{k, 1}{:});');
    velsift_check(isempty(text), '%s: a call without outputs printed "%s"', what, text);
    made = setdiff(get(0, 'children'), before);
    velsift_check(numel(made) == 1, '%s: %d new figures', what, numel(made));
    panels = panelsTopDown(made);
    velsift_check(numel(panels) == size(imf, 2) + 2, '%s: %d panels for %d IMFs', what, numel(panels), size(imf, 2));
    labels = [{'signal'}, arrayfun(@(j) sprintf('IMF %d', j), 1:size(imf, 2), 'UniformOutput', false), {'residual'}];
    drawn = [x, imf, residual];
    for p = 1:numel(panels)
      label = get(get(panels(p), 'ylabel'), 'string');
      velsift_check(strcmp(label, labels{p}), '%s: panel %d label "%s", expected "%s"', what, p, label, labels{p});
      line = findobj(panels(p), 'type', 'line');
      velsift_check(numel(line) == 1, '%s: panel %d has %d lines', what, p, numel(line));
      velsift_same_bits(get(line, 'ydata')(:), drawn(:, p), sprintf('%s: panel %d', what, p));
      xdata = get(line, 'xdata')(:);
      velsift_check(abs(xdata(1) - cases{k, 3}(1)) < 1e-12 && abs(xdata(end) - cases{k, 3}(2)) < 1e-9, ...
                    '%s: panel %d runs from %g to %g', what, p, xdata(1), xdata(end));
    end
    velsift_check(strcmp(get(get(panels(end), 'xlabel'), 'string'), cases{k, 2}), '%s: x label "%s"', what, ...
                  get(get(panels(end), 'xlabel'), 'string'));
    limits = get(panels(end), 'xlim');
    velsift_check(max(abs(limits - cases{k, 3})) < 1e-9, '%s: x limits %s', what, mat2str(limits));
    caption = get(get(panels(1), 'title'), 'string');
    wanted = sprintf('velsift_emd: emd, extrapolation ends, notaknot splines, 10 sifting passes, %d IMFs', size(imf, 2));
    velsift_check(strcmp(caption, wanted), ...
                  '%s: title "%s"', what, caption);
    if k == rows(cases)
      if exist(pngFile, 'file')
        delete(pngFile);
      end
      print(made, pngFile, '-dpng', '-r80');
    end
    close(made);
  end

  % Channels: a figure each, titled with the channel.
  before = get(0, 'children');
  velsift_emd([x, -x], 'EndCondition', 'none');
  made = sort(setdiff(get(0, 'children'), before));
  velsift_check(numel(made) == 2, 'two channels drew %d figures', numel(made));
  for c = 1:2
    caption = get(get(panelsTopDown(made(c))(1), 'title'), 'string');
    velsift_check(~isempty(strfind(caption, sprintf('(channel %d)', c))), 'channel figure title "%s"', caption);
  end
  close('all');

  bytes = velsift_check_png(pngFile, 5000);
  printf('test_velsift_emd_plot: %d figures drawn, %s of %d bytes\n', rows(cases) + 2, pngFile, bytes);
end

% The axes of a figure from the top panel down.
function panels = panelsTopDown(figureHandle)
  panels = findobj(figureHandle, 'type', 'axes');
  tops = zeros(size(panels));
  for k = 1:numel(panels)
    position = get(panels(k), 'position');
    tops(k) = position(2);
  end
  [~, order] = sort(tops, 'descend');
  panels = panels(order);
end
