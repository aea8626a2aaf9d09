// The test host's array model and the mx... operations on it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tests/host/test_host_internal.h"

namespace {

const unsigned kTestHostMagic = 0x7e57a11aU;
const size_t kDefaultMemoryLimit = (size_t)1 << 30;

struct MexHostArray *gRegistry = NULL;  // the live arrays
size_t gLiveArrays = 0;
size_t gArraysCreated = 0;
size_t gMisuses = 0;
int gCreationsUntilFailure = 0;  // 0: no failure armed
size_t gMemoryLimit = kDefaultMemoryLimit;

size_t elementSize(TestHostClass classId)
{
    switch (classId) {
    case kTestHostDouble: return sizeof(double);
    case kTestHostSingle: return sizeof(float);
    case kTestHostInt8: return 1;
    case kTestHostLogical: return 1;
    case kTestHostChar: return 2;  // 16-bit characters
    case kTestHostCell: return sizeof(void *);
    case kTestHostStruct: return sizeof(void *);
    }
    return 1;
}

// rows x columns elements in bytes; 0 on overflow (with *overflow set).
size_t byteCount(size_t rows, size_t columns, size_t size, int *overflow)
{
    *overflow = 0;
    if (rows == 0 || columns == 0) return 0;
    if (columns > SIZE_MAX / rows || rows * columns > SIZE_MAX / size) {
        *overflow = 1;
        return 0;
    }
    return rows * columns * size;
}

void linkArray(struct MexHostArray *array)
{
    array->previous = NULL;
    array->next = gRegistry;
    if (gRegistry != NULL) gRegistry->previous = array;
    gRegistry = array;
    ++gLiveArrays;
    ++gArraysCreated;
}

void unlinkArray(struct MexHostArray *array)
{
    if (array->previous != NULL) {
        array->previous->next = array->next;
    } else {
        gRegistry = array->next;
    }
    if (array->next != NULL) array->next->previous = array->previous;
    --gLiveArrays;
}

void destroyArray(struct MexHostArray *array)
{
    unlinkArray(array);
    array->magic = 0;
    free(array->real);
    free(array->imaginary);
    free(array);
}

// A zero-filled array, or NULL when it is too large or memory ran out.
struct MexHostArray *newArray(TestHostClass classId, size_t rows, size_t columns, size_t pages,
                              int dimensionCount, int isComplex, int isSparse)
{
    int overflow = 0;
    size_t bytes = byteCount(rows, columns, elementSize(classId), &overflow);
    if (overflow) return NULL;
    if (pages != 1) {
        bytes = byteCount(bytes, pages, 1, &overflow);
        if (overflow) return NULL;
    }
    struct MexHostArray *array = (struct MexHostArray *)calloc(1, sizeof(struct MexHostArray));
    if (array == NULL) return NULL;
    array->magic = kTestHostMagic;
    array->classId = classId;
    array->isComplex = isComplex ? 1 : 0;
    array->isSparse = isSparse ? 1 : 0;
    array->rows = rows;
    array->columns = columns;
    array->pages = pages;
    array->dimensionCount = dimensionCount;
    if (bytes > 0) {
        array->real = calloc(bytes, 1);
        if (array->real == NULL) {
            free(array);
            return NULL;
        }
        if (isComplex) {
            array->imaginary = calloc(bytes, 1);
            if (array->imaginary == NULL) {
                free(array->real);
                free(array);
                return NULL;
            }
        }
    }
    array->ownedByCall = testHostInCall();
    linkArray(array);
    return array;
}

}  // namespace

extern "C" {

const char *const kTestHostOutOfMemory = "testhost: out of memory for the requested matrix.";

void testHostCountMisuse(void)
{
    ++gMisuses;
}

int testHostCheckArray(const mxArray *array)
{
    if (array != NULL) {
        for (const struct MexHostArray *a = gRegistry; a != NULL; a = a->next) {
            if (a == array && a->magic == kTestHostMagic) return 1;
        }
    }
    testHostCountMisuse();
    return 0;
}

void testHostSettleCallArrays(mxArray *const kept[], int keptCount)
{
    struct MexHostArray *array = gRegistry;
    while (array != NULL) {
        struct MexHostArray *next = array->next;
        if (array->ownedByCall) {
            int isKept = 0;
            for (int i = 0; i < keptCount; ++i) {
                if (kept[i] == array) isKept = 1;
            }
            if (isKept) {
                array->ownedByCall = 0;
            } else {
                destroyArray(array);
            }
        }
        array = next;
    }
}

void testHostResetArrays(void)
{
    gCreationsUntilFailure = 0;
    gMemoryLimit = kDefaultMemoryLimit;
    gMisuses = 0;
}

mxArray *testHostCreateArray(TestHostClass classId, size_t rows, size_t columns, int isComplex,
                             int isSparse)
{
    return newArray(classId, rows, columns, 1, 2, isComplex, isSparse);
}

mxArray *testHostCreateDoubles(size_t rows, size_t columns, const double *values)
{
    struct MexHostArray *array = newArray(kTestHostDouble, rows, columns, 1, 2, 0, 0);
    if (array != NULL && values != NULL && array->real != NULL) {
        memcpy(array->real, values, rows * columns * sizeof(double));
    }
    return array;
}

mxArray *testHostCreateNdDoubles(int count, const size_t *dimensions, const double *values)
{
    if (count < 0 || count > 8 || (count > 0 && dimensions == NULL)) return NULL;
    while (count > 2 && dimensions[count - 1] == 1) --count;
    const size_t rows = count > 0 ? dimensions[0] : 1;
    const size_t columns = count > 1 ? dimensions[1] : 1;
    size_t pages = 1;
    int overflow = 0;
    for (int i = 2; i < count; ++i) {
        pages = byteCount(pages, dimensions[i], 1, &overflow);
        if (overflow) return NULL;
        if (pages == 0) break;
    }
    struct MexHostArray *array =
        newArray(kTestHostDouble, rows, columns, pages, count > 2 ? count : 2, 0, 0);
    if (array != NULL && values != NULL && array->real != NULL) {
        memcpy(array->real, values, rows * columns * pages * sizeof(double));
    }
    return array;
}

mxArray *testHostCreateScalar(double value)
{
    return testHostCreateDoubles(1, 1, &value);
}

mxArray *testHostCreateUnbackedDoubles(size_t rows, size_t columns)
{
    struct MexHostArray *array = newArray(kTestHostDouble, 0, 0, 1, 2, 0, 0);
    if (array != NULL) {
        array->rows = rows;
        array->columns = columns;
        array->unbacked = 1;
    }
    return array;
}

void testHostDestroyArray(mxArray *array)
{
    if (array == NULL) return;
    if (!testHostCheckArray(array)) return;
    destroyArray(array);
}

TestHostClass testHostClassOf(const mxArray *array)
{
    return array->classId;
}

size_t testHostRows(const mxArray *array)
{
    return array->rows;
}

size_t testHostColumns(const mxArray *array)
{
    return array->columns;
}

void *testHostData(const mxArray *array)
{
    return array->real;
}

size_t testHostLiveArrays(void)
{
    return gLiveArrays;
}

size_t testHostArraysCreated(void)
{
    return gArraysCreated;
}

size_t testHostMisuses(void)
{
    return gMisuses;
}

void testHostFailCreation(int nth)
{
    gCreationsUntilFailure = nth > 0 ? nth : 0;
}

void testHostSetMemoryLimit(size_t bytes)
{
    gMemoryLimit = bytes;
}

// The mx... operations.

double *mxGetPr(const mxArray *array)
{
    if (!testHostCheckArray(array)) return NULL;
    if (array->classId != kTestHostDouble || array->unbacked) testHostCountMisuse();
    return (double *)array->real;
}

size_t mxGetM(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->rows;
}

size_t mxGetN(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->columns * array->pages;
}

int mxGetNumberOfDimensions_700(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->dimensionCount;
}

size_t mxGetNumberOfElements(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->rows * array->columns * array->pages;
}

bool mxIsDouble(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->classId == kTestHostDouble;
}

bool mxIsComplex(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->isComplex != 0;
}

bool mxIsSparse(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->isSparse != 0;
}

bool mxIsLogical(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->classId == kTestHostLogical;
}

double mxGetScalar(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0.0;
    if (array->real == NULL) {
        testHostCountMisuse();
        return 0.0;
    }
    switch (array->classId) {
    case kTestHostDouble: return ((const double *)array->real)[0];
    case kTestHostSingle: return ((const float *)array->real)[0];
    case kTestHostInt8: return ((const signed char *)array->real)[0];
    case kTestHostLogical: return ((const unsigned char *)array->real)[0] != 0 ? 1.0 : 0.0;
    default: break;
    }
    testHostCountMisuse();  // no scalar value in a char, cell or struct array here
    return 0.0;
}

mxArray *mxCreateDoubleMatrix_700(int m, int n, mxComplexity flag)
{
    if (m < 0 || n < 0 || (flag != mxREAL && flag != mxCOMPLEX)) {
        testHostCountMisuse();
        mexErrMsgTxt("testhost: invalid arguments to mxCreateDoubleMatrix_700.");
    }
    if (gCreationsUntilFailure > 0 && --gCreationsUntilFailure == 0) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    int overflow = 0;
    size_t bytes = byteCount((size_t)m, (size_t)n, sizeof(double), &overflow);
    if (overflow || bytes > gMemoryLimit) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    struct MexHostArray *array = newArray(kTestHostDouble, (size_t)m, (size_t)n, 1, 2,
                                          flag == mxCOMPLEX, 0);
    if (array == NULL) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    return array;
}

}  // extern "C"
