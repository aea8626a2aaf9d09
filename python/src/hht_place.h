// Where runHht's refusal of the samples lies, for the caller to find it.
#ifndef VELSIFT_PYTHON_HHT_PLACE_H
#define VELSIFT_PYTHON_HHT_PLACE_H

#include <string>

// The first row (in the order hhtRefusal reads them) with a sample that is
// not finite, or whose samples are all equal, as ": imfs[2, 9] is nan" or
// ": imfs[3] is constant"; empty when every row is good. `one`: the rows
// came as one 1-D array, named without its row.
std::string hhtPlace(long long rows, long long n, const double *samples, bool one);

#endif
