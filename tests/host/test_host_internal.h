/* What the two halves of the test host share: the array record and its registry. */
#ifndef VELSIFT_TEST_HOST_INTERNAL_H
#define VELSIFT_TEST_HOST_INTERNAL_H

#include <stddef.h>

#include "tests/host/test_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's array. Every live one sits in one doubly linked registry. */
struct MexHostArray {
    unsigned magic;           /* kTestHostMagic while alive */
    TestHostClass classId;
    int isComplex;
    int isSparse;             /* a flag only: the data stays stored in full */
    size_t rows;
    size_t columns;           /* the second dimension */
    size_t pages;             /* the product of the dimensions after the second; 1 for a matrix */
    int dimensionCount;       /* as mxGetNumberOfDimensions_700 reports it: at least 2 */
    void *real;               /* rows x columns x pages elements; NULL when empty */
    void *imaginary;          /* the same for a complex array, else NULL */
    int unbacked;             /* claims its shape but holds no buffer */
    int fieldCount;           /* a struct's fields; its real buffer holds elements x fields values */
    char **fieldNames;
    struct MexHostArray *parent; /* the struct or cell array that holds it, or NULL */
    int ownedByCall;          /* created during the call in progress */
    struct MexHostArray *previous;
    struct MexHostArray *next;
};

/* Counts a misuse, and tells whether `array` is a live array of this host. */
int testHostCheckArray(const mxArray *array);
void testHostCountMisuse(void);

/* 1 while an entry runs under testHostCallEntry. */
int testHostInCall(void);

/*
 * Ends the call's ownership: arrays placed in `kept` (count slots, entries may
 * be NULL) go to the caller with what they hold, every other array created
 * during the call is destroyed. With keptCount 0 all of them are destroyed.
 */
void testHostSettleCallArrays(mxArray *const kept[], int keptCount);

/* The printed-output and failure state back to the start. */
void testHostResetArrays(void);
void testHostResetCalls(void);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_TEST_HOST_INTERNAL_H */
