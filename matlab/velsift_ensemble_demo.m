function [stats, figureText] = velsift_ensemble_demo(mexFolder, pngFile)
%VELSIFT_ENSEMBLE_DEMO  Mode mixing in EMD and how EEMD avoids it.
%   velsift_ensemble_demo(MEXFOLDER, PNGFILE) adds MEXFOLDER (the folder
%   holding the velsift, velsift_eemd and velsift_ceemdan MEX modules; empty
%   when they are on the path already) to the path, and decomposes a test
%   signal of intermittency: a slow sine (period 256 samples, amplitude 1)
%   with short bursts of a fast sine (period 10, amplitude 0.3) on the
%   crests of its second and fourth cycles only, 1280 samples in all.
%
%   It decomposes the signal twice, with mirror ends, not-a-knot splines,
%   8 columns and 10 sifting passes: by velsift (EMD) and by velsift_eemd
%   (EEMD, 100 members, noise of 0.2 times the signal's standard deviation,
%   seed 0). For each it finds the burst mode (the IMF that carries most
%   of the bursts) and the slow mode (the IMF that carries most of the
%   slow sine), prints how far each is from its component, and writes a
%   PNG figure: the
%   signal, then EMD's two modes, then EEMD's two modes, one above the
%   other.
%
%   EMD mixes the modes: where the bursts are, its first IMF carries them,
%   and between them, where there is nothing faster, the same IMF carries
%   the slow sine, so no single IMF is the slow sine. The white noise that
%   EEMD adds fills every scale evenly; each member then has the same
%   scales in the same IMFs, the bursts stay in one IMF, and the slow sine
%   comes out whole in another, while the noise averages away over the
%   members (Wu and Huang 2009, Advances in Adaptive Data Analysis 1(1)).
%
%   STATS = velsift_ensemble_demo(...) also returns, for 'EMD' and 'EEMD'
%   in that order, a struct array with the fields method, burstImf and
%   slowImf (the modes' column numbers), and burstError and slowError (the
%   RMS distance of each mode from its component, leaving out half a
%   cycle at each end). [STATS, FIGURETEXT] = ... also returns
%   the figure's texts as drawn, title and ylabels (one per panel), and
%   ylimits and extents (the range of each panel's curve as drawn; one row
%   per panel), and notes (one per panel). Every panel shares the vertical
%   range -1.4 to 1.4, that of the signal; a curve that goes beyond it
%   (EMD's IMFs at the ends) is cut there, and the panel's note, drawn in
%   it, says so and gives the curve's whole range.
%
%   Runs without a display: the figure is never shown, only printed.
%
%   See also VELSIFT, VELSIFT_EEMD.

  if nargin < 2
    error('velsift_ensemble_demo: usage: velsift_ensemble_demo(mexFolder, pngFile)');
  end
  if ~isempty(mexFolder)
    addpath(mexFolder);
  end

  n = 1280;
  period = 256;
  t = 0:n - 1;
  slow = sin(2 * pi * t / period);
  phase = mod(t, period) / period;
  cycle = floor(t / period);
  inBurst = (cycle == 1 | cycle == 3) & phase > 0.1 & phase < 0.4;
  bursts = 0.3 * sin(2 * pi * t / 10) .* inBurst;
  signal = slow + bursts;

  endCondition = 2;
  splineKind = 2;
  columns = 8;
  passes = 10;
  emdColumns = velsift(signal, endCondition, splineKind, columns, passes);
  eemdColumns = velsift_eemd(signal, endCondition, splineKind, columns, passes, 0.2, 100, 0);

  % The ends carry the envelopes' extrapolation in every method alike, so
  % the modes are compared over the interior.
  interior = (t >= period / 2) & (t < n - period / 2);
  stats = [modes('EMD', emdColumns, slow, bursts, interior), ...
           modes('EEMD', eemdColumns, slow, bursts, interior)];

  fprintf('%d samples: a slow sine with bursts on two of its five crests\n', n);
  fprintf('%-6s %10s %12s %10s %12s\n', 'method', 'burst IMF', 'RMS error', 'slow IMF', 'RMS error');
  for k = 1:numel(stats)
    fprintf('%-6s %10d %12.4f %10d %12.4f\n', stats(k).method, stats(k).burstImf, ...
            stats(k).burstError, stats(k).slowImf, stats(k).slowError);
  end

  panels = {signal, 'signal'};
  sources = {emdColumns, eemdColumns};
  for k = 1:numel(stats)
    panels(end + 1, :) = {sources{k}(:, stats(k).burstImf), ...
                          sprintf('%s IMF %d', stats(k).method, stats(k).burstImf)};
    panels(end + 1, :) = {sources{k}(:, stats(k).slowImf), ...
                          sprintf('%s IMF %d', stats(k).method, stats(k).slowImf)};
  end
  titleText = ['EMD (velsift): pieces of the slow wave ride in the burst IMF; ' ...
               'EEMD (velsift_eemd) keeps them apart'];
  figureText = plotPanels(t, panels, titleText, pngFile);
  fprintf('figure written to %s\n', pngFile);
end

% Each component's mode is the IMF (any column but the residue) that
% carries most of it, the largest inner product with it; its error is the
% RMS distance from the component.
function result = modes(method, imf, slow, bursts, interior)
  part = imf(interior, 1:end - 1)';
  [~, slowImf] = max(part * slow(interior)');
  [~, burstImf] = max(part * bursts(interior)');
  slowError = sqrt(mean((part(slowImf, :) - slow(interior)) .^ 2));
  burstError = sqrt(mean((part(burstImf, :) - bursts(interior)) .^ 2));
  result = struct('method', method, 'burstImf', burstImf, 'burstError', burstError, ...
                  'slowImf', slowImf, 'slowError', slowError);
end

% One panel per row, a shared sample axis; returns the texts read back
% from the axes.
function figureText = plotPanels(t, panels, titleText, pngFile)
  warning('off', 'Octave:gnuplot-graphics');
  count = size(panels, 1);
  h = figure('visible', 'off');
  set(h, 'paperunits', 'inches', 'paperposition', [0 0 10 1.6 * count]);
  % One range for all, that of the signal, so that the panels compare at a
  % glance; EMD's IMFs swing far wider at the ends (its end effects), and a
  % panel cut there says so and how far its curve goes.
  reach = 1.4;
  axesHandles = zeros(1, count);
  notes = cell(1, count);
  for k = 1:count
    axesHandles(k) = subplot(count, 1, k);
    if k == 1
      color = 'k';
    else
      color = 'b';
    end
    plot(t, panels{k, 1}, color);
    axis('tight');
    ylim([-reach reach]);
    ylabel(panels{k, 2});
    low = min(panels{k, 1});
    high = max(panels{k, 1});
    notes{k} = '';
    if low < -reach || high > reach
      notes{k} = sprintf('cut at +-%.1f: the curve spans %.2f to %.2f', reach, low, high);
      text(0.99, 0.9, notes{k}, 'units', 'normalized', 'horizontalalignment', 'right', ...
           'verticalalignment', 'top', 'interpreter', 'none', 'fontsize', 9);
    end
  end
  title(axesHandles(1), titleText, 'interpreter', 'none');
  xlabel(axesHandles(end), 'sample');

  figureText.title = get(get(axesHandles(1), 'title'), 'string');
  figureText.ylabels = cell(1, count);
  figureText.notes = notes;
  figureText.ylimits = zeros(count, 2);
  figureText.extents = zeros(count, 2);
  for k = 1:count
    figureText.ylabels{k} = get(get(axesHandles(k), 'ylabel'), 'string');
    figureText.ylimits(k, :) = get(axesHandles(k), 'ylim');
    drawn = get(findobj(axesHandles(k), 'type', 'line'), 'ydata');
    figureText.extents(k, :) = [min(drawn), max(drawn)];
  end
  print(h, pngFile, '-dpng', '-r100');
  close(h);
end
