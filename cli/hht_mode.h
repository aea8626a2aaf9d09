// velsift --hht: the Hilbert-Huang analysis of a table's columns.
#ifndef VELSIFT_CLI_HHT_MODE_H
#define VELSIFT_CLI_HHT_MODE_H

#include <string>

#include "cli/options.h"

// Reads the table of options.input, runs runHht on its columns and writes
// the 2K columns (or, with --marginal, the marginal spectrum) to the
// output. Returns 0, or 2 with a message on standard error and nothing
// written.
int runHhtMode(const Options &options);

#endif
