function [stats, figureText] = velsift_demo(mexFolder, pngFile, dataFile)
%VELSIFT_DEMO  Decompose the weekly Mauna Loa CO2 record with VELSIFT.
%   velsift_demo(MEXFOLDER, PNGFILE) adds MEXFOLDER (the folder holding the
%   velsift MEX module; empty when the module is on the path already, as
%   after pkg load velsift) to the path, decomposes the bundled sample
%   data/co2_weekly.csv (2,284 weekly means, 1958-2001, ppmv), prints a
%   table of the columns (RMS, zero crossings, mean period in samples =
%   2*N / zero crossings), and writes a PNG figure with one panel for the
%   signal and one for every IMF and the residue, against time in years.
%
%   The options are end condition 1 (modified linear extrapolation),
%   not-a-knot splines, the automatic IMF count and 10 sifting passes:
%   with this end condition the long-term rise of the record comes out as
%   the residue. (Mirror ends, end condition 2, fold the rising record back
%   on itself at both ends, which leaves a constant residue and puts the
%   rise into the last IMF.) The swings of the IMFs in the first and last
%   months are end effects: beyond the outermost extrema the envelopes are
%   extrapolated, not interpolated.
%
%   velsift_demo(MEXFOLDER, PNGFILE, DATAFILE) decomposes DATAFILE instead,
%   a text file with one number per line, plotted against the sample index.
%
%   STATS = velsift_demo(...) also returns the table as a struct array with
%   the fields name, rms, crossings, period (NaN without crossings), and
%   first and last (the column's first and last value).
%   [STATS, FIGURETEXT] = velsift_demo(...) also returns the figure's texts
%   and time range as drawn: the fields title, xlabel, ylabels (one per
%   panel) and xlimits.
%
%   Runs without a display: the figure is never shown, only printed.
%
%   See also VELSIFT.

  if nargin < 2
    error('velsift_demo: usage: velsift_demo(mexFolder, pngFile [, dataFile])');
  end
  bundled = nargin < 3 || isempty(dataFile);
  if bundled
    % data/ beside the demo in the Octave package, beside matlab/ in the source tree.
    here = fileparts(mfilename('fullpath'));
    dataFile = fullfile(here, 'data', 'co2_weekly.csv');
    if ~exist(dataFile, 'file')
      dataFile = fullfile(here, '..', 'data', 'co2_weekly.csv');
    end
  end
  if ~isempty(mexFolder)
    addpath(mexFolder);
  end

  signal = dlmread(dataFile);
  signal = signal(:)';
  n = numel(signal);
  fprintf('%s: %d samples\n', dataFile, n);

  endCondition = 1;
  splineKind = 2;
  passes = 10;
  imf = velsift(signal, endCondition, splineKind, 0, passes);

  % The residue is the last column written; any zero columns after it were
  % left by an early stop.
  written = size(imf, 2);
  while written > 1 && all(imf(:, written) == 0)
    written = written - 1;
  end

  stats = struct('name', {}, 'rms', {}, 'crossings', {}, 'period', {}, 'first', {}, 'last', {});
  fprintf('\n%-10s %14s %16s %14s\n', 'column', 'RMS', 'zero crossings', 'mean period');
  for k = 1:written
    column = imf(:, k);
    if k == written
      name = 'residue';
    else
      name = sprintf('IMF %d', k);
    end
    rmsValue = sqrt(mean(column .^ 2));
    crossings = zeroCrossings(column);
    if crossings > 0
      period = 2 * n / crossings;
      periodText = sprintf('%14.2f', period);
    else
      period = NaN;
      periodText = sprintf('%14s', '-');
    end
    fprintf('%-10s %14.6g %16d %s\n', name, rmsValue, crossings, periodText);
    stats(end + 1) = struct('name', name, 'rms', rmsValue, 'crossings', crossings, ...
                            'period', period, 'first', column(1), 'last', column(end));
  end
  fprintf('largest deviation of the column sum from the signal: %.3g\n', ...
          max(abs(sum(imf, 2)' - signal)));

  options = sprintf('end condition %d (linear extrapolation), not-a-knot splines, %d passes', ...
                    endCondition, passes);
  layout.names = {stats.name};
  if bundled
    % Week k (from 0) ends on 1958-03-29 + 7k days, day 88 of 1958; in
    % decimal years of 365.25 days from 1958-01-01, which is within a day
    % of the calendar over the whole record.
    layout.time = 1958 + (88 - 1 + 7 * (0:n - 1)) / 365.25;
    layout.xlabel = 'time (years)';
    layout.signalLabel = 'CO2 (ppmv)';
    layout.unit = ' (ppmv)';
    layout.title = ['Weekly Mauna Loa CO2, 1958-2001; ' options];
  else
    [~, base, extension] = fileparts(dataFile);
    layout.time = 0:n - 1;
    layout.xlabel = 'sample';
    layout.signalLabel = 'signal';
    layout.unit = '';
    layout.title = sprintf('%s, %d samples; %s', [base extension], n, options);
  end
  figureText = plotColumns(signal, imf(:, 1:written), layout, pngFile);
  fprintf('figure written to %s\n', pngFile);
end

% Sign changes from one nonzero sample to the next nonzero sample; exact
% zeros and NaNs are skipped.
function count = zeroCrossings(column)
  signs = sign(column(column ~= 0 & ~isnan(column)));
  count = sum(signs(2:end) ~= signs(1:end-1));
end

% Draws one panel per row of the figure and prints it; returns the texts
% read back from the axes.
function figureText = plotColumns(signal, columns, layout, pngFile)
  warning('off', 'Octave:gnuplot-graphics');
  panels = 1 + size(columns, 2);
  h = figure('visible', 'off');
  heightInches = max(6, 1.4 * panels);
  set(h, 'paperunits', 'inches', 'paperposition', [0 0 10 heightInches]);
  axesHandles = zeros(1, panels);
  axesHandles(1) = subplot(panels, 1, 1);
  plot(layout.time, signal, 'k');
  axis('tight');
  ylabel(layout.signalLabel);
  title(layout.title, 'interpreter', 'none');
  for k = 1:size(columns, 2)
    axesHandles(k + 1) = subplot(panels, 1, k + 1);
    plot(layout.time, columns(:, k), 'b');
    axis('tight');
    ylabel([layout.names{k} layout.unit]);
  end
  xlabel(layout.xlabel);

  figureText.title = get(get(axesHandles(1), 'title'), 'string');
  figureText.xlabel = get(get(axesHandles(end), 'xlabel'), 'string');
  figureText.xlimits = get(axesHandles(end), 'xlim');
  figureText.ylabels = cell(1, panels);
  for k = 1:panels
    figureText.ylabels{k} = get(get(axesHandles(k), 'ylabel'), 'string');
  end

  print(h, pngFile, '-dpng', '-r100');
  close(h);
end
