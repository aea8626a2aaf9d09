function test_velsift_hht_plot(pngFile)
% velsift_hht without outputs draws the Hilbert spectrum in one new figure:
% an image of the energy in dB over time in seconds and frequency in Hz,
% with a colour bar; with outputs it draws nothing. The figure stays
% hidden (no display here) and is printed to PNGFILE.
  set(0, 'defaultfigurevisible', 'off');
  warning('off', 'Octave:gnuplot-graphics');
  close('all');
  fs = 100;
  j = (0:499)';
  imf = [cos(2 * pi * 20 * j / fs), 0.5 * sin(2 * pi * 6 * j / fs)];
  [hs, f, t] = velsift_hht(imf, fs, 'Method', 'dq');
  velsift_check(isempty(get(0, 'children')), 'a call with outputs drew a figure');

  text = evalc('velsift_hht(imf, fs, ''Method'', ''dq'');');
  velsift_check(isempty(text), 'a call without outputs printed "%s"', text);
  made = get(0, 'children');
  velsift_check(numel(made) == 1, '%d new figures', numel(made));
  plotted = findobj(made, 'type', 'axes', '-not', 'tag', 'colorbar');
  velsift_check(numel(plotted) == 1, '%d axes beside the colour bar', numel(plotted));
  image = findobj(plotted, 'type', 'image');
  velsift_check(numel(image) == 1, '%d images', numel(image));
  velsift_check(isequal(get(image, 'xdata')([1 end]), t([1 end])') && ...
                isequal(get(image, 'ydata')([1 end]), f([1 end])'), 'the image spans %s by %s', ...
                mat2str(get(image, 'xdata')), mat2str(get(image, 'ydata')));
  % Each cell in dB; the empty ones 10 dB below the weakest.
  decibels = 10 * log10(full(hs));
  weakest = min(decibels(hs ~= 0));
  decibels(hs == 0) = weakest - 10;
  velsift_same_bits(get(image, 'cdata'), decibels, 'the cells in dB');
  velsift_check(strcmp(get(get(plotted, 'xlabel'), 'string'), 'Time (s)'), 'x label "%s"', ...
                get(get(plotted, 'xlabel'), 'string'));
  velsift_check(strcmp(get(get(plotted, 'ylabel'), 'string'), 'Frequency (Hz)'), 'y label "%s"', ...
                get(get(plotted, 'ylabel'), 'string'));
  velsift_check(strcmp(get(plotted, 'ydir'), 'normal'), 'frequency runs %s', get(plotted, 'ydir'));
  bars = findobj(made, 'tag', 'colorbar');
  velsift_check(numel(bars) == 1, '%d colour bars', numel(bars));
  velsift_check(strcmp(get(get(bars, 'ylabel'), 'string'), 'Instantaneous energy (dB)'), ...
                'colour bar label "%s"', get(get(bars, 'ylabel'), 'string'));
  print(made, pngFile, '-dpng', '-r60');
  velsift_check_png(pngFile, 1000);
  close('all');
end
