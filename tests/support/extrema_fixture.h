// Runs the plain findExtrema on a short signal and returns the knots it reports.
#ifndef VELSIFT_TEST_EXTREMA_FIXTURE_H
#define VELSIFT_TEST_EXTREMA_FIXTURE_H

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/core_internal.h"
#include "tests/plain/plain_steps.h"

using Knots = std::vector<std::pair<int, double>>;

// The status starts at -99 so that a result never filled in is easy to tell.
struct ExtremaResult {
    int status = -99;
    Knots maxima;
    Knots minima;
};

// Owns one set for maxima and one for minima and frees both on leaving scope. Copying is deleted
// because two owners would free the same sets twice.
struct ScopedSets {
    ExtremaSet *maxima = nullptr;
    ExtremaSet *minima = nullptr;
    explicit ScopedSets(int capacity)
    {
        EXPECT_EQ(velsift::createExtremaSet(&maxima, capacity), 1);
        EXPECT_EQ(velsift::createExtremaSet(&minima, capacity), 1);
    }
    ~ScopedSets()
    {
        velsift::freeExtremaSet(maxima);
        velsift::freeExtremaSet(minima);
    }
    ScopedSets(const ScopedSets &) = delete;
    ScopedSets &operator=(const ScopedSets &) = delete;
};

// Copies the first count knots out; a count of 0 or below gives an empty list.
inline Knots knotsOf(const ExtremaSet *set, int count)
{
    Knots k;
    for (int i = 0; i < count; ++i) k.emplace_back(set->positions[i], set->values[i]);
    return k;
}

// Takes the caller's sets, so that one pair can serve several calls in a row.
inline ExtremaResult extremaOf(int toModifyBC, const std::vector<double> &x, ScopedSets &sets)
{
    ExtremaResult r;
    int maxCount = -1, minCount = -1;
    r.status = findExtrema(toModifyBC, (int)x.size(), x.data(), &maxCount, &minCount,
                           sets.maxima, sets.minima);
    r.maxima = knotsOf(sets.maxima, maxCount);
    r.minima = knotsOf(sets.minima, minCount);
    return r;
}

inline ExtremaResult extremaOf(int toModifyBC, const std::vector<double> &x)
{
    // Room for two knots more than there are samples. The result holds copies, so it outlives
    // these sets.
    ScopedSets sets((int)x.size() + 2);
    return extremaOf(toModifyBC, x, sets);
}

#endif
