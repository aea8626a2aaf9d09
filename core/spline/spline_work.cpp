/*
 * Allocates and releases the spline scratch as one zero-filled record that owns five separately
 * allocated arrays; creation hands a half-built record to the release function when an allocation
 * fails.
 */
#include <stdlib.h>

#include "core/spline/velsift_spline.h"

namespace velsift {

int createSplineWork(SplineWork **spline, int capacity)
{
    if (capacity < 1) {
        return -1;
    }
    size_t entries = (size_t)capacity;
    SplineWork *record = (SplineWork *)calloc(1, sizeof(SplineWork));
    if (record == NULL) {
        return -1;
    }
    record->rhs = (double *)calloc(entries, sizeof(double));
    record->sub = (double *)calloc(entries, sizeof(double));
    record->diag = (double *)calloc(entries, sizeof(double));
    record->super = (double *)calloc(entries, sizeof(double));
    record->m = (double *)calloc(entries, sizeof(double));
    if (record->rhs == NULL || record->sub == NULL || record->diag == NULL ||
        record->super == NULL || record->m == NULL) {
        // The record came from calloc and *spline is not yet written, so arrays that failed are
        // NULL, which free ignores, and the caller's pointer stays untouched.
        freeSplineWork(record);
        return -1;
    }
    record->count = capacity;
    *spline = record;
    return 1;
}

void freeSplineWork(SplineWork *spline)
{
    if (spline == NULL) {
        return;
    }
    free(spline->rhs);
    free(spline->sub);
    free(spline->diag);
    free(spline->super);
    free(spline->m);
    free(spline);
}

}  // namespace velsift
