// EEMD and CEEMDAN through libvelsift_ensemble itself, on worker threads,
// for the Wine comparisons: the same code runs natively (the reference) and
// in a Windows program, each checking that every thread count gives the
// bits of one thread, and writing those bits to a report that must be the
// same bytes on both.
#ifndef VELSIFT_ENSEMBLE_LIBRARY_CASES_H
#define VELSIFT_ENSEMBLE_LIBRARY_CASES_H

#include <cstdio>

// The number of threads the process has now, as the platform counts them.
typedef int (*ProcessThreadCounter)();

// Runs the cases (co2Path: data/co2_weekly.csv). With countThreads, it also
// checks that calls asked for T workers did run T more threads at some
// point (seen from the progress callback, while the workers are alive).
// Writes the report to `report` and one line per failed check to `log`.
// Returns the number of failed checks, or -1 when the data cannot be read.
int runEnsembleLibraryCases(const char *co2Path, ProcessThreadCounter countThreads, std::FILE *report,
                            std::FILE *log);

#endif
