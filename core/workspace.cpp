#include <limits.h>
#include <stdlib.h>

#include "core_internal.h"
#include "velsift_spline.h"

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

int createWorkspace(EmdWorkspace **workspace, int signalLength, int endKnots)
{
    int extra = (endKnots != 0) ? 2 : 0;
    if (signalLength < 1 || signalLength > INT_MAX - extra) {
        return 0;
    }
    int capacity = signalLength + extra;
    size_t samples = (size_t)signalLength;

    EmdWorkspace *ws = (EmdWorkspace *)calloc(1, sizeof(EmdWorkspace));
    if (ws == NULL) {
        return -1;
    }
    ws->work = (double *)calloc(samples, sizeof(double));
    ws->upper = (double *)calloc(samples, sizeof(double));
    ws->lower = (double *)calloc(samples, sizeof(double));
    if (ws->work == NULL || ws->upper == NULL || ws->lower == NULL ||
        createExtremaSet(&ws->maxima, capacity) != 1 ||
        createExtremaSet(&ws->minima, capacity) != 1 ||
        createSplineWork(&ws->spline, capacity) != 1) {
        freeWorkspace(ws);
        return -1;
    }
    *workspace = ws;
    return 1;
}

void freeWorkspace(EmdWorkspace *workspace)
{
    if (workspace == NULL) {
        return;
    }
    free(workspace->work);
    free(workspace->upper);
    free(workspace->lower);
    freeExtremaSet(workspace->maxima);
    freeExtremaSet(workspace->minima);
    freeSplineWork(workspace->spline);
    free(workspace);
}
