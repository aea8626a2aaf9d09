// data/co2_weekly.csv for the Wine cases, read by our own code so that
// Linux and Windows see the same bits.
#ifndef VELSIFT_CO2_RECORD_H
#define VELSIFT_CO2_RECORD_H

#include <vector>

// The samples of the file at `path`; false when it cannot be read or holds
// anything but decimal numbers, one a line.
bool readCo2(const char *path, std::vector<double> &samples);

#endif
