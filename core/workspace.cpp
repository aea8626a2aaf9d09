/*
 * Builds, sizes and releases the memory one decomposition works in: three arrays of one double per
 * sample, two knot sets and the spline scratch. Both workspace creators check the length, pick a
 * knot capacity and share one allocator; they differ only in that capacity, full or bounded near
 * half the samples. The byte counts use the same check and capacities but add up the sizes
 * separately, so a change to what is allocated must be made there too. Creation gives 1, 0 for a
 * length outside the range, or -1 when an allocation fails.
 */
#include <limits.h>
#include <stdlib.h>

#include "core/core_internal.h"
#include "core/platform/huge_pages.h"
#include "core/spline/velsift_spline.h"

namespace velsift {

int createExtremaSet(ExtremaSet **set, int capacity)
{
    if (capacity < 1) {
        return -1;
    }
    ExtremaSet *record = (ExtremaSet *)calloc(1, sizeof(ExtremaSet));
    if (record == NULL) {
        return -1;
    }
    record->positions = (int *)calloc((size_t)capacity, sizeof(int));
    record->values = (double *)calloc((size_t)capacity, sizeof(double));
    if (record->positions == NULL || record->values == NULL) {
        freeExtremaSet(record);
        return -1;
    }
    record->count = capacity;
    *set = record;
    return 1;
}

void freeExtremaSet(ExtremaSet *set)
{
    if (set == NULL) {
        return;
    }
    free(set->positions);
    free(set->values);
    free(set);
}

}  // namespace velsift

namespace {

// createWorkspace with knot arrays of `capacity` slots (checked by the callers).
int makeWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots, int capacity)
{
    size_t samples = (size_t)signalLength;

    EmdWorkspace *ws = (EmdWorkspace *)calloc(1, sizeof(EmdWorkspace));
    if (ws == NULL) {
        return -1;
    }
    ws->work = (double *)calloc(samples, sizeof(double));
    ws->upper = (double *)calloc(samples, sizeof(double));
    ws->lower = (double *)calloc(samples, sizeof(double));
    // The chain stops at the first failure, so members after it are still NULL from the record's
    // calloc, and freeWorkspace releases whatever was built before it.
    if (ws->work == NULL || ws->upper == NULL || ws->lower == NULL ||
        velsift::createExtremaSet(&ws->maxima, capacity) != 1 ||
        velsift::createExtremaSet(&ws->minima, capacity) != 1 ||
        velsift::createSplineWork(&ws->spline, capacity) != 1) {
        freeWorkspace(ws);
        return -1;
    }
    ws->signalLength = signalLength;
    ws->endKnots = (endKnots != 0) ? 1 : 0;
    const size_t doubles = samples * sizeof(double);
    const size_t slots = (size_t)capacity;
    velsift::adviseHugePages(ws->work, doubles);
    velsift::adviseHugePages(ws->upper, doubles);
    velsift::adviseHugePages(ws->lower, doubles);
    velsift::adviseHugePages(ws->maxima->positions, slots * sizeof(int));
    velsift::adviseHugePages(ws->maxima->values, slots * sizeof(double));
    velsift::adviseHugePages(ws->minima->positions, slots * sizeof(int));
    velsift::adviseHugePages(ws->minima->values, slots * sizeof(double));
    velsift::adviseHugePages(ws->spline->rhs, slots * sizeof(double));
    velsift::adviseHugePages(ws->spline->sub, slots * sizeof(double));
    velsift::adviseHugePages(ws->spline->diag, slots * sizeof(double));
    velsift::adviseHugePages(ws->spline->super, slots * sizeof(double));
    velsift::adviseHugePages(ws->spline->m, slots * sizeof(double));
    *workspace = ws;
    return 1;
}

// The bytes of makeWorkspace: the record, work, upper, lower, the two sets
// and the spline scratch.
long long bytesOfWorkspace(int signalLength, int capacity)
{
    const long long samples = signalLength;
    const long long slots = capacity;
    // Counted in long long, since the totals can pass the int range. With 4-byte ints and 8-byte
    // doubles a slot costs 2 * 12 + 5 * 8 = 64 bytes and a sample 3 * 8 = 24, plus the fixed
    // records.
    const long long set = (long long)sizeof(ExtremaSet) + slots * (long long)(sizeof(int) + sizeof(double));
    const long long spline = (long long)sizeof(SplineWork) + 5 * slots * (long long)sizeof(double);
    return (long long)sizeof(EmdWorkspace) + 3 * samples * (long long)sizeof(double) + 2 * set + spline;
}

// Must pass before either capacity is computed: with end knots the longest length is INT_MAX - 2,
// so adding the two extra slots cannot overflow an int.
bool lengthServed(int signalLength, int endKnots)
{
    const int extra = (endKnots != 0) ? 2 : 0;
    return signalLength >= 1 && signalLength <= INT_MAX - extra;
}

int fullCapacity(int signalLength, int endKnots)
{
    return signalLength + ((endKnots != 0) ? 2 : 0);
}

}  // namespace

int createWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots)
{
    if (!lengthServed(signalLength, endKnots)) {
        return 0;
    }
    return makeWorkspace(workspace, signalLength, endKnots, fullCapacity(signalLength, endKnots));
}

namespace velsift {

// Neighbouring samples cannot both be strict maxima, hence half the length plus the end knots and
// a slack. For 1000 samples with end knots that is 502 + kKnotSlack against a full 1002; on short
// signals the slack can exceed the saving, and the full capacity then caps it.
int knotBoundCapacity(int signalLength, int endKnots)
{
    const int full = fullCapacity(signalLength, endKnots);
    const int bound = signalLength / 2 + ((endKnots != 0) ? 2 : 0) + kKnotSlack;
    return bound < full ? bound : full;
}

int createKnotBoundWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots)
{
    if (!lengthServed(signalLength, endKnots)) {
        return 0;
    }
    return makeWorkspace(workspace, signalLength, endKnots,
                         knotBoundCapacity(signalLength, endKnots));
}

long long knotBoundWorkspaceBytes(int signalLength, int endKnots)
{
    if (!lengthServed(signalLength, endKnots)) {
        return -1;
    }
    return bytesOfWorkspace(signalLength, knotBoundCapacity(signalLength, endKnots));
}

}  // namespace velsift

long long workspaceBytes(int signalLength, int endKnots)
{
    if (!lengthServed(signalLength, endKnots)) {
        return -1;
    }
    return bytesOfWorkspace(signalLength, fullCapacity(signalLength, endKnots));
}

// Also takes a partly built workspace from makeWorkspace, as NULL members are skipped; the record
// goes last because its pointers are read first.
void freeWorkspace(EmdWorkspace *workspace)
{
    if (workspace == NULL) {
        return;
    }
    free(workspace->work);
    free(workspace->upper);
    free(workspace->lower);
    velsift::freeExtremaSet(workspace->maxima);
    velsift::freeExtremaSet(workspace->minima);
    velsift::freeSplineWork(workspace->spline);
    free(workspace);
}
