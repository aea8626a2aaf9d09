// The arguments of velsift's MEX entries as the fuzz targets of the entries
// build them from the fuzzer's bytes (a kind, a shape and values each), and
// the outcome velsift's five arguments must have, from their documented
// checks in their order.
#ifndef VELSIFT_MEX_FUZZ_ARGUMENTS_H
#define VELSIFT_MEX_FUZZ_ARGUMENTS_H

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <velsift/velsift.h>
#include "arguments/emd_arguments.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/host/test_host.h"
#include "tests/support/expected_messages.h"

namespace fuzz {

const int kEmdArgumentTotal = 5;


// One argument as handed to the entry, and what it held before the call.
struct Argument {
    mxArray *array = nullptr;
    bool realDouble = false;  // real, full, double
    bool backed = true;
    size_t rows = 0;
    size_t cols = 0;            // as mxGetN gives it: every dimension after the first
    size_t secondDimension = 0;  // as the host stores it
    int dimensions = 2;
    std::vector<double> values;  // column-major, for a backed real double
    bool logical = false;        // a logical array
    bool logicalTrue = false;    // its first element, for a logical with elements
};

// Scalar arguments come from values that sit on either side of each check.
inline double parameterValue(Input &in)
{
    const double table[] = {
        0.0,  1.0,  2.0,  3.0,   4.0,        -1.0,         0.5,          1.7,
        2.5,  -0.5, -0.0, 10.0,  1e10,       2147483647.0, 2147483648.0, -2147483648.0,
        -2147483649.0, 1e300, 5e-324, 2.9999999999999996, -0.9999999999999999,
        0.9999999999999999,
    };
    const uint8_t b = in.byte();
    if (b < 64) return (double)(b % 16);
    if (b < 160) return table[b % (sizeof table / sizeof table[0])];
    return in.sample();
}

// An array that is no real full double: another class, or a complex or sparse
// double, picked by `kind`.
inline mxArray *otherArray(uint8_t kind, size_t rows, size_t cols)
{
    const TestHostClass classes[] = {kTestHostSingle, kTestHostInt8, kTestHostLogical,
                                     kTestHostChar,   kTestHostCell, kTestHostStruct,
                                     kTestHostDouble, kTestHostDouble};
    const int which = kind % 8;
    return testHostCreateArray(classes[which], rows, cols, which == 6, which == 7);
}

// The signal (position 0) has up to `longestSignal` - 1 samples, besides the
// huge unbacked shapes; every other position is one of velsift's scalars.
inline Argument makeArgument(Input &in, int position, size_t longestSignal = 700)
{
    Argument a;
    const uint8_t kind = in.byte();
    const uint8_t shape = in.byte();
    if (position == 0) {
        const size_t n = in.u16() % longestSignal;
        switch (shape % 16) {
        case 0: a.rows = 0; a.cols = 0; break;
        case 1: a.rows = 1; a.cols = 0; break;
        case 2: a.rows = n; a.cols = 1; break;
        case 3: a.rows = 2 + shape / 64; a.cols = n % 9; break;
        case 4: a.rows = 0; a.cols = n; break;
        case 15: a.rows = 1 + shape / 128; a.cols = n % 40; a.dimensions = 3; break;  // x pages
        default: a.rows = 1; a.cols = n; break;
        }
        if (shape >= 0xF0) {
            // Shapes no buffer could hold: only a refusal may follow.
            const size_t huge[] = {(size_t)INT_MAX + 1,         (size_t)INT_MAX - 1,
                                   (size_t)maxSignalLength(1) + 1, (size_t)maxSignalLength(2) + 1,
                                   (size_t)1 << 40,            SIZE_MAX / 2,
                                   (size_t)maxSignalLength(2), (size_t)INT_MAX};
            a.rows = (shape & 8) ? 2 : 1;
            a.cols = huge[shape % 8];
            a.dimensions = 2;  // the host makes unbacked arrays of two dimensions only
            a.backed = false;
        }
    } else {
        switch (shape % 16) {
        case 0: a.rows = 1; a.cols = 0; break;
        case 1: a.rows = 0; a.cols = 0; break;
        case 2: a.rows = 0; a.cols = 3; break;
        case 3: a.rows = 1; a.cols = 2; break;
        case 4: a.rows = 2; a.cols = 1; break;
        default: a.rows = 1; a.cols = 1; break;
        }
    }
    a.secondDimension = a.cols;
    size_t pages = 1;
    if (a.dimensions == 3) {
        pages = 2 + (shape >> 4) % 3;
        a.cols *= pages;
    }
    if (!a.backed) {
        a.array = testHostCreateUnbackedDoubles(a.rows, a.cols);
        a.realDouble = true;
        return a;
    }
    if (kind < 200) {
        a.realDouble = true;
        const size_t count = a.rows * a.cols;
        size_t period = 0;
        for (size_t i = 0; i < count; ++i) {
            if (position > 0) {
                a.values.push_back(parameterValue(in));
            } else if (in.remaining() > 0 || period == 0) {
                a.values.push_back(in.sample());
                period = a.values.size();
            } else {
                a.values.push_back(a.values[i % period]);
            }
        }
        if (a.dimensions == 3) {
            const size_t shapeOf[3] = {a.rows, a.secondDimension, pages};
            a.array = testHostCreateNdDoubles(3, shapeOf, a.values.data());
        } else {
            a.array = testHostCreateDoubles(a.rows, a.cols, a.values.data());
        }
    } else {
        a.secondDimension = a.cols;
        a.dimensions = 2;
        a.array = otherArray(kind, a.rows, a.cols);
    }
    return a;
}

// What an entry must do with velsift's five arguments, from their documented
// checks in their order.
struct Expected {
    const char *message = nullptr;  // nullptr: a matrix is returned
    bool notice = false;
    EmdCallPlan plan{};
};

inline int truncated(double v)
{
    return (v > -2147483649.0 && v < 2147483648.0) ? (int)v : INT_MIN;
}

// The checks of arguments 0 to 4 (args holds at least five), up to the plan.
inline Expected expectedEmdOutcome(const std::vector<Argument> &args)
{
    Expected e;
    for (int i = 0; i < kEmdArgumentTotal; ++i) {
        const Argument &a = args[(size_t)i];
        if (!a.realDouble || (i > 0 && a.rows * a.cols == 0)) {
            e.message = expected::kNotDouble[i];
            return e;
        }
    }
    const double bc = args[1].values[0];
    const double spline = args[2].values[0];
    const double imfs = args[3].values[0];
    const double iterations = args[4].values[0];
    if (!(spline == 1.0 || spline == 2.0 || spline == 3.0)) {
        e.message = kMessageTypeSpline;
        return e;
    }
    if (!(iterations >= 1.0 && iterations < 2147483648.0 && std::floor(iterations) == iterations)) {
        e.message = kMessageIteration;
        return e;
    }
    if (!(bc > -1.0 && bc < 3.0)) {
        e.message = kMessageBoundary;
        return e;
    }
    const Argument &s = args[0];
    if (s.dimensions > 2) {
        e.message = kMessageMatrix;
        return e;
    }
    if (s.rows != 1) {
        e.message = s.cols == 1 ? kMessageRowMajor : kMessageMatrix;
        return e;
    }
    const int toModifyBC = (int)bc;
    if (s.cols > (size_t)maxSignalLength(toModifyBC)) {
        e.message = kMessageTooLong;
        return e;
    }
    const int count = truncated(imfs);
    int columns = count;
    if (count <= 0) {
        columns = 0;
        for (size_t v = s.cols; v > 1; v >>= 1) ++columns;
        if (s.cols >= 1 && columns < 1) columns = 1;
    }
    e.notice = count <= 0;
    e.plan.toModifyBC = toModifyBC;
    e.plan.typeSpline = (int)spline;
    e.plan.numIMF = columns;
    e.plan.numIteration = (int)iterations;
    e.plan.autoIMF = count == 0;
    e.plan.signalLength = (int)s.cols;
    return e;
}

// Whether the host refuses the N x K result: beyond its memory limit (1 GiB
// by default), or by the one armed failure.
inline bool hostRefusesResult(const Expected &e, int failCreation)
{
    const double bytes = (double)e.plan.signalLength * (double)e.plan.numIMF * 8.0;
    return failCreation == 1 || bytes > (double)((size_t)1 << 30);
}

inline bool argumentUnchanged(const Argument &a)
{
    if (testHostRows(a.array) != a.rows || testHostColumns(a.array) != a.secondDimension) {
        return false;
    }
    if (!a.realDouble || !a.backed || a.values.empty()) return true;
    return sameDoubles(static_cast<const double *>(testHostData(a.array)), a.values.data(),
                             a.values.size());
}

}  // namespace fuzz

#endif
