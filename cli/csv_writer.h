// Writing the decomposition as CSV: one line per sample, one column per IMF
// and the residue, each value as printf("%.17g") prints it.
#ifndef VELSIFT_CLI_CSV_WRITER_H
#define VELSIFT_CLI_CSV_WRITER_H

#include <cstddef>

// The longest %.17g text of a double, 24 characters: "-1.2345678901234567e-308"
// (fixed notation, used for exponents -4 to 16, is at most 23).
constexpr size_t kMaxNumberChars = 24;
// One value and the comma or line break after it.
constexpr size_t kMaxFieldChars = kMaxNumberChars + 1;

// Writes v as %.17g does at `out` (room for kMaxNumberChars); returns the end.
char *formatNumber(char *out, double v);

// Formats rows [firstRow, lastRow) of `columns` (column-major, `numColumns`
// pointers) at `out`, which has room for (lastRow - firstRow) * numColumns *
// kMaxFieldChars characters; returns the end.
char *formatCsvRows(const double *const *columns, size_t numColumns, size_t firstRow,
                    size_t lastRow, char *out);

// Formats the values [first, last) of the matrix read row by row (value i is
// row i / numColumns, column i % numColumns), each followed by its comma or
// line break, at `out`, which has room for (last - first) * kMaxFieldChars
// characters; returns the end.
char *formatCsvValues(const double *const *columns, size_t numColumns, size_t first,
                      size_t last, char *out);

// Writes all `rows` rows to the file descriptor `fd`, formatting blocks of
// values on up to `threads` threads (0: one per processor). Returns false with
// errno set when a write failed.
bool writeCsv(int fd, const double *const *columns, size_t numColumns, size_t rows,
              unsigned threads = 0);

// The bytes of buffers writeCsv allocates for the same arguments: a few
// hundred kilobytes a thread, however wide a row.
size_t csvWriterBytes(size_t numColumns, size_t rows, unsigned threads = 0);

// Writes all of [data, data + size) to fd, across partial writes and EINTR.
bool writeAll(int fd, const char *data, size_t size);

#endif
