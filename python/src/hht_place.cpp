/*
 * Scans the rows in order and words the first fault found as a suffix for the refusal message. A
 * row is read to its end before it can be called constant, so a nan or infinity in it is reported
 * instead.
 */
#include "python/src/hht_place.h"

#include <cmath>

std::string hhtPlace(long long rows, long long n, const double *samples, bool one)
{
    for (long long k = 0; k < rows; ++k) {
        const double *row = samples + k * n;
        // The bracket stays open for a row of many: "imfs[2" becomes "imfs[2, 9]" or "imfs[2]"
        // below.
        const std::string name = one ? "imfs" : "imfs[" + std::to_string(k);
        bool varies = false;
        for (long long j = 0; j < n; ++j) {
            if (!std::isfinite(row[j])) {
                const char *what = std::isnan(row[j]) ? "nan" : (row[j] > 0 ? "inf" : "-inf");
                return ": " + (one ? name + "[" : name + ", ") + std::to_string(j) + "] is " + what;
            }
            if (row[j] != row[0]) varies = true;
        }
        if (!varies) {
            if (one) return ": imfs is constant and has no frequency";
            return ": " + name + "] is constant and has no frequency (a channel with fewer "
                   "IMFs than emd's others has zero rows: take imfs[c, :info[c].num_imf])";
        }
    }
    return std::string();
}
