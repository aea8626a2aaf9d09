function stats = velsift_demo(mexFolder, pngFile, dataFile)
%VELSIFT_DEMO  Decompose the weekly Mauna Loa CO2 record with VELSIFT.
%   velsift_demo(MEXFOLDER, PNGFILE) adds MEXFOLDER (the folder holding the
%   velsift MEX module) to the path, decomposes the bundled sample
%   data/co2_weekly.csv (2,284 weekly means, 1958-2001, ppmv) with mirror
%   ends, not-a-knot splines, the automatic IMF count and 10 sifting passes,
%   prints a table of the columns (RMS, zero crossings, mean period in
%   samples = 2*N / zero crossings), and writes a PNG figure with one panel
%   for the signal and one for every IMF and the residue.
%
%   velsift_demo(MEXFOLDER, PNGFILE, DATAFILE) decomposes DATAFILE instead,
%   a text file with one number per line.
%
%   STATS = velsift_demo(...) also returns the table as a struct array with
%   the fields name, rms, crossings and period (NaN without crossings).
%
%   Runs without a display: the figure is never shown, only printed.
%
%   See also VELSIFT.

  if nargin < 2
    error('velsift_demo: usage: velsift_demo(mexFolder, pngFile [, dataFile])');
  end
  if nargin < 3 || isempty(dataFile)
    here = fileparts(mfilename('fullpath'));
    dataFile = fullfile(here, '..', 'data', 'co2_weekly.csv');
  end
  addpath(mexFolder);

  signal = dlmread(dataFile);
  signal = signal(:)';
  n = numel(signal);
  printf('%s: %d samples\n', dataFile, n);

  imf = velsift(signal, 2, 2, 0, 10);

  % The residue is the last column written; any zero columns after it were
  % left by an early stop.
  written = size(imf, 2);
  while written > 1 && all(imf(:, written) == 0)
    written = written - 1;
  end

  stats = struct('name', {}, 'rms', {}, 'crossings', {}, 'period', {});
  printf('\n%-10s %14s %16s %14s\n', 'column', 'RMS', 'zero crossings', 'mean period');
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
    printf('%-10s %14.6g %16d %s\n', name, rmsValue, crossings, periodText);
    stats(end + 1) = struct('name', name, 'rms', rmsValue, 'crossings', crossings, ...
                            'period', period);
  end
  printf('largest deviation of the column sum from the signal: %.3g\n', ...
         max(abs(sum(imf, 2)' - signal)));

  [~, base, extension] = fileparts(dataFile);
  plotColumns(signal, imf(:, 1:written), {stats.name}, [base extension], pngFile);
  printf('figure written to %s\n', pngFile);
end

% Sign changes from one nonzero sample to the next nonzero sample; exact
% zeros and NaNs are skipped.
function count = zeroCrossings(column)
  signs = sign(column(column ~= 0 & ~isnan(column)));
  count = sum(signs(2:end) ~= signs(1:end-1));
end

function plotColumns(signal, columns, names, label, pngFile)
  warning('off', 'Octave:gnuplot-graphics');
  panels = 1 + size(columns, 2);
  h = figure('visible', 'off');
  heightInches = max(6, 1.5 * panels);
  set(h, 'paperunits', 'inches', 'paperposition', [0 0 9 heightInches]);
  weeks = 0:numel(signal) - 1;
  subplot(panels, 1, 1);
  plot(weeks, signal, 'k');
  axis tight;
  ylabel('signal');
  title(sprintf('%s: %d samples, %d IMFs and the residue', label, numel(signal), ...
                size(columns, 2) - 1), 'interpreter', 'none');
  for k = 1:size(columns, 2)
    subplot(panels, 1, k + 1);
    plot(weeks, columns(:, k), 'b');
    axis tight;
    ylabel(names{k});
  end
  xlabel('sample');
  print(h, pngFile, '-dpng', '-r100');
  close(h);
end
