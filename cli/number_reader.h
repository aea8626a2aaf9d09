// Reading numbers as text: one number in the syntax of C's strtod, and a whole
// signal of such numbers separated by whitespace, commas or semicolons.
#ifndef VELSIFT_CLI_NUMBER_READER_H
#define VELSIFT_CLI_NUMBER_READER_H

#include <cstddef>
#include <string>
#include <vector>

// True when [first, last) is exactly one number that strtod would read in
// full, with the value strtod gives (also for overflow, underflow and NaN
// payloads); *value is written only then.
bool parseNumber(const char *first, const char *last, double *value);

// Appends the numbers of `text` to `values`. Numbers are separated by
// whitespace and line breaks, or by one ',' or ';' with optional whitespace
// around it; a delimiter with no number before or after it on its line is an
// empty field. On the first bad field returns false and sets `error` to
// "input line L, column C: ..." (1-based, columns in bytes); `values` then
// holds the numbers before it. A text that continues an input at a line
// break gives that line's number as `firstLine`; only the start of the input
// (firstLine 1) may carry a byte order mark.
bool readNumbers(const char *text, size_t size, std::vector<double> &values, std::string &error,
                 size_t firstLine = 1);

#endif
