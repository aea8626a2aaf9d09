function [stats, figureText] = velsift_demo(mexFolder, pngFile, dataFile, column)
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
%   plotted against the sample index. It is read as the velsift tool reads
%   its input: numbers separated by whitespace, line breaks, or one comma or
%   semicolon; lines starting with '#' and blank lines skipped. All of them
%   make up the signal when there is one number a line or one line of them;
%   a table (several lines, one of them of more than one field) is refused
%   (identifier velsift:demo:table), as velsift refuses it without --column.
%   velsift_demo(MEXFOLDER, PNGFILE, DATAFILE, COLUMN) reads field COLUMN
%   (1 is the first) of every line, as velsift --column COLUMN does; the
%   other fields may hold any text, and a line with fewer fields is refused.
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
    error('velsift_demo: usage: velsift_demo(mexFolder, pngFile [, dataFile [, column]])');
  end
  if nargin < 4
    column = [];
  end
  if ~isempty(column) && ~(isnumeric(column) && isscalar(column) && isreal(column) ...
                           && column >= 1 && column == floor(column) && column < Inf)
    error('velsift:demo:badColumn', 'velsift_demo: the column must be a whole number of at least 1');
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

  signal = readSignal(dataFile, column);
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

% The numbers of FILE as the velsift tool reads them (see the help), as a
% row; with COLUMN that field of each line.
function signal = readSignal(file, column)
  text = fileread(file);
  if strncmp(text, char([239 187 191]), 3)
    text = text(4:end);  % a UTF-8 byte order mark is not data
  end
  lines = regexp(text, '\n', 'split');
  fields = cell(0, 2);
  for k = 1:numel(lines)
    line = strtrim(lines{k});
    if isempty(line) || line(1) == '#'
      continue;
    end
    parts = regexp(line, '\s*[,;]\s*|\s+', 'split');
    if isempty(column)
      fields(end + 1, :) = {k, parts};
    elseif numel(parts) < column
      error('velsift:demo:shortLine', '%s, line %d: %d fields, fewer than the column %d', ...
            file, k, numel(parts), column);
    else
      fields(end + 1, :) = {k, parts(column)};
    end
  end
  widths = cellfun(@numel, fields(:, 2));
  if isempty(column) && size(fields, 1) > 1 && any(widths > 1)
    wide = find(widths > 1, 1);
    error('velsift:demo:table', ['%s is a table (line %d holds %d fields): choose its column, ' ...
          'velsift_demo(mexFolder, pngFile, dataFile, column) or ./demo.sh --column C FILE'], ...
          file, fields{wide, 1}, widths(wide));
  end
  numbers = cell(1, size(fields, 1));
  for k = 1:size(fields, 1)
    values = str2double(fields{k, 2});
    bad = find(isnan(values) & cellfun(@(f) isempty(regexpi(f, '^[+-]?nan')), fields{k, 2}), 1);
    if ~isempty(bad)
      error('velsift:demo:notANumber', '%s, line %d: not a number: ''%s''', file, fields{k, 1}, fields{k, 2}{bad});
    end
    numbers{k} = values;
  end
  signal = [numbers{:}];
  if isempty(signal)
    error('velsift:demo:noData', '%s holds no numbers', file);
  end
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
