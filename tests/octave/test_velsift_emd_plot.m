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
    caption = {get(findobj(panels(1), 'tag', 'heading'), 'string'), get(get(panels(1), 'title'), 'string')};
    wanted = {'velsift_emd: emd, extrapolation ends, notaknot envelopes, SiftRelativeTolerance 0.2', ...
              sprintf('%d IMFs', size(imf, 2))};
    velsift_check(isequal(caption, wanted), '%s: heading and title "%s"', what, strjoin(caption, ' / '));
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
    velsift_check(~isempty(strfind(caption, sprintf('channel %d of 2', c))), 'channel figure title "%s"', caption);
  end
  close('all');

  bytes = velsift_check_png(pngFile, 5000);
  [~, base, extension] = fileparts(pngFile);
  for panels = [10 13]
    checkManyPanels(panels, fullfile(fileparts(pngFile), sprintf('%s_%d_panels%s', base, panels, extension)));
  end
  printf('test_velsift_emd_plot: %d figures drawn, %s of %d bytes\n', rows(cases) + 2, pngFile, bytes);
end

% PANELS panels (the signal, PANELS - 2 IMFs, the residual) go to figures
% of at most eight, in order and of even shares, each tall enough for an
% inch and more a panel and titled with its share; time ticks and the
% label with its unit under each figure's last panel only. Each figure is
% printed to PNGFILE with its number before the extension.
function checkManyPanels(panels, pngFile)
  % Lehmer noise with mirror ends and the fixed rule goes on past the
  % automatic count.
  noise = zeros(256, 1);
  state = 1;
  for k = 1:256
    state = mod(16807 * state, 2147483647);
    noise(k) = state / 2147483647 - 0.5;
  end
  options = {'EndCondition', 'mirror', 'MaxNumIMF', panels - 2, 'SampleRate', 1000, 'SiftIterations', 10, ...
             'MaxNumExtrema', [], 'MaxEnergyRatio', []};
  [imf, residual] = velsift_emd(noise, options{:});
  velsift_check(size(imf, 2) == panels - 2, '%d IMFs for %d panels', size(imf, 2), panels);
  drawn = [noise, imf, residual];
  labels = [{'signal'}, arrayfun(@(j) sprintf('IMF %d', j), 1:panels - 2, 'UniformOutput', false), {'residual'}];
  before = get(0, 'children');
  velsift_emd(noise, options{:});
  made = sort(setdiff(get(0, 'children'), before));
  pages = ceil(panels / 8);
  velsift_check(numel(made) == pages, '%d panels: %d figures, expected %d', panels, numel(made), pages);
  next = 1;
  for page = 1:pages
    what = sprintf('%d panels, figure %d', panels, page);
    axes = panelsTopDown(made(page));
    velsift_check(numel(axes) <= 8 && abs(numel(axes) - panels / pages) < 1, '%s: %d panels', what, numel(axes));
    paper = get(made(page), 'paperposition');
    for p = 1:numel(axes)
      label = get(get(axes(p), 'ylabel'), 'string');
      velsift_check(strcmp(label, labels{next}), '%s: panel %d label "%s", expected "%s"', what, p, label, labels{next});
      velsift_same_bits(get(findobj(axes(p), 'type', 'line'), 'ydata')(:), drawn(:, next), [what ': ' label]);
      box = get(axes(p), 'position');
      velsift_check(box(4) * paper(4) > 0.8, '%s: panel %d is %.2f inches high', what, p, box(4) * paper(4));
      last = p == numel(axes);
      velsift_check(isempty(get(axes(p), 'xticklabel')) ~= last, '%s: panel %d has tick labels %d', what, p, last);
      velsift_check(strcmp(get(get(axes(p), 'xlabel'), 'string'), 'time (s)') == last, '%s: x label of panel %d', what, p);
      next = next + 1;
    end
    caption = get(get(axes(1), 'title'), 'string');
    heading = get(findobj(axes(1), 'tag', 'heading'), 'string');
    wanted = sprintf('%d IMFs; panels %d to %d of %d (figure %d of %d)', panels - 2, next - numel(axes), next - 1, ...
                     panels, page, pages);
    velsift_check(strcmp(caption, wanted) && numel(heading) <= 80 && strncmp(heading, 'velsift_emd: emd, mirror ends', 29), ...
                  '%s: heading "%s", title "%s"', what, heading, caption);
    [folder, base, extension] = fileparts(pngFile);
    printed = fullfile(folder, sprintf('%s_%d%s', base, page, extension));
    print(made(page), printed, '-dpng', '-r80');
    velsift_check_png(printed, 5000);
  end
  velsift_check(next == panels + 1, '%d panels drawn of %d', next - 1, panels);
  close(made);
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
