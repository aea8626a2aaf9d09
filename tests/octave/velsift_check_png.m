function bytes = velsift_check_png(pngFile, leastBytes)
% bytes = velsift_check_png(PNGFILE, LEASTBYTES): PNGFILE exists, holds more
% than LEASTBYTES bytes and starts with the PNG signature; returns its size.
  handle = fopen(pngFile, 'r');
  velsift_check(handle >= 0, 'no figure at %s', pngFile);
  content = fread(handle, Inf, 'uint8=>uint8')';
  fclose(handle);
  bytes = numel(content);
  velsift_check(bytes > leastBytes && isequal(content(1:8), uint8([137 80 78 71 13 10 26 10])), ...
                '%s is not a PNG figure (%d bytes)', pngFile, bytes);
end
