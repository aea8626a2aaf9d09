function test_velsift_ensemble_demo(mexFolder, pngFile)
% The ensemble demo runs headless, shows EMD mixing the bursts into the
% slow mode and EEMD keeping them apart, and writes a PNG.
  if exist(pngFile, 'file')
    delete(pngFile);
  end
  text = evalc('[stats, figureText] = velsift_ensemble_demo(mexFolder, pngFile);');
  where = which('velsift_eemd');
  velsift_check(strcmp(where(end-3:end), '.mex'), 'the demo ran "%s"', where);
  velsift_check(numel(stats) == 2 && strcmp(stats(1).method, 'EMD') && strcmp(stats(2).method, 'EEMD'), ...
                'methods: %s', strjoin({stats.method}, ', '));
  emd = stats(1);
  eemd = stats(2);
  % The slow sine has an RMS of 0.71: EMD has no IMF near it, EEMD has one
  % within a sixth of it, and a burst mode distinct from it.
  velsift_check(emd.slowError > 0.3, 'EMD slow mode error %g: no mode mixing shown', emd.slowError);
  velsift_check(eemd.slowError < 0.12, 'EEMD slow mode error %g', eemd.slowError);
  velsift_check(eemd.slowError < emd.slowError / 3, 'EEMD %g against EMD %g', eemd.slowError, emd.slowError);
  velsift_check(eemd.burstImf ~= eemd.slowImf && eemd.burstError < emd.burstError, ...
                'EEMD burst mode IMF %d error %g, EMD %g', eemd.burstImf, eemd.burstError, emd.burstError);
  velsift_check(~isempty(strfind(text, sprintf('%12.4f', eemd.slowError))), 'table lacks EEMD: %s', text);

  expected = {'signal', sprintf('EMD IMF %d', emd.burstImf), sprintf('EMD IMF %d', emd.slowImf), ...
              sprintf('EEMD IMF %d', eemd.burstImf), sprintf('EEMD IMF %d', eemd.slowImf)};
  velsift_check(isequal(figureText.ylabels, expected), 'panel labels: %s', strjoin(figureText.ylabels, ', '));
  velsift_check(~isempty(strfind(figureText.title, 'velsift_eemd')) ...
                && ~isempty(strfind(figureText.title, 'pieces of the slow wave ride in the burst IMF')), ...
                'title "%s"', figureText.title);
  % The panels share one range; a curve cut by it says so in its panel,
  % with its whole range, and only EMD's are cut.
  velsift_check(all(all(figureText.ylimits == figureText.ylimits(1, :))), 'ranges %s', mat2str(figureText.ylimits));
  for k = 1:numel(figureText.notes)
    extent = figureText.extents(k, :);
    cut = extent(1) < figureText.ylimits(k, 1) || extent(2) > figureText.ylimits(k, 2);
    wanted = '';
    if cut
      wanted = sprintf('cut at +-%.1f: the curve spans %.2f to %.2f', figureText.ylimits(k, 2), extent(1), extent(2));
    end
    velsift_check(strcmp(figureText.notes{k}, wanted), 'panel %d (%s): note "%s", expected "%s"', k, ...
                  figureText.ylabels{k}, figureText.notes{k}, wanted);
    velsift_check(~cut || strncmp(figureText.ylabels{k}, 'EMD', 3), 'panel %s is cut', figureText.ylabels{k});
  end
  velsift_check(any(~cellfun(@isempty, figureText.notes)), 'no panel is cut: the note is not shown');

  bytes = velsift_check_png(pngFile, 10000);
  printf('test_velsift_ensemble_demo: EMD slow error %.4f, EEMD %.4f\n', emd.slowError, eemd.slowError);
end
