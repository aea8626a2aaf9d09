#include "tests/wine/co2_record.h"

#include <cstdint>
#include <cstdio>

// data/co2_weekly.csv: one decimal number per line, read exactly: the digits
// as an integer m and the count d of decimals, then m / 10^d, one correctly
// rounded division, which is what strtod gives for the same text.
bool readCo2(const char *path, std::vector<double> &samples)
{
    std::FILE *file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return false;
    samples.clear();
    bool ok = true;
    uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    auto finish = [&]() {
        if (digits == 0) return;
        double scale = 1.0;
        for (int i = 0; i < decimals; ++i) scale *= 10.0;
        samples.push_back((double)mantissa / scale);
        mantissa = 0;
        digits = decimals = 0;
        point = false;
    };
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c >= '0' && c <= '9') {
            if (digits >= 15) ok = false;  // beyond what m / 10^d reads exactly
            mantissa = mantissa * 10u + (uint64_t)(c - '0');
            ++digits;
            if (point) ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == '\n' || c == '\r') {
            finish();
        } else {
            ok = false;
        }
    }
    finish();
    std::fclose(file);
    return ok && !samples.empty();
}
