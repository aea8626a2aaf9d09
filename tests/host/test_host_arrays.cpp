// The test host's array model and the mx... operations on it.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "tests/host/test_host_internal.h"

namespace {

// Models the arrays of a MEX host and implements the mx... operations on them. newArray allocates
// each array and links it into a global registry, and destroyArray unlinks and frees it with
// everything it holds. A struct or cell owns the values in its slots, which point back to it
// through parent, so only a top-level array may be placed or destroyed. The mx... operations that
// are given an array look it up in the registry first, and count a misuse when it is not there.
// When a call ends, testHostSettleCallArrays frees what the call made and nobody kept.
const unsigned kTestHostMagic = 0x7e57a11aU;
const size_t kDefaultMemoryLimit = (size_t)1 << 30;

struct MexHostArray *gRegistry = NULL;  // the live arrays
size_t gLiveArrays = 0;
// Goes up only, unlike gLiveArrays, and testHostResetArrays leaves both alone.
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
    // Has to come before the overflow test, which divides by rows.
    if (rows == 0 || columns == 0) return 0;
    // Tested by division because the product itself would wrap. With a 64-bit size_t, 2^33 rows
    // allow at most 2^31 - 1 columns, so 2^31 is refused. The second half runs only once rows *
    // columns is known to fit.
    if (columns > SIZE_MAX / rows || rows * columns > SIZE_MAX / size) {
        *overflow = 1;
        return 0;
    }
    return rows * columns * size;
}

// Puts the array at the head of the list, so a walk from gRegistry meets the newest first. A NULL
// previous marks the head, which unlinkArray relies on.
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

size_t elementCount(const struct MexHostArray *array)
{
    return array->rows * array->columns * array->pages;
}

// The values a struct or cell array holds: elements x fields slots.
size_t slotCount(const struct MexHostArray *array)
{
    // An empty array has no buffer, so there is nothing to walk whatever its class.
    if (array->real == NULL) return 0;
    if (array->classId == kTestHostCell) return elementCount(array);
    // A 2 x 1 struct with 3 fields has 6 slots.
    if (array->classId == kTestHostStruct) return elementCount(array) * (size_t)array->fieldCount;
    return 0;
}

// Frees the array and, by recursion, the values in its slots. It does not look at parent or clear
// the holder's slot, so the caller must pass a top-level array or overwrite the slot itself, as
// placeValue does.
void destroyArray(struct MexHostArray *array)
{
    struct MexHostArray **slots = (struct MexHostArray **)array->real;
    const size_t count = slotCount(array);
    for (size_t i = 0; i < count; ++i) {
        if (slots[i] != NULL) destroyArray(slots[i]);
    }
    // fieldCount is 0 and fieldNames NULL for an array that is no struct, so these two lines then
    // do nothing.
    for (int f = 0; f < array->fieldCount; ++f) free(array->fieldNames[f]);
    free(array->fieldNames);
    unlinkArray(array);
    array->magic = 0;
    free(array->real);
    free(array->imaginary);
    free(array);
}

// Follows the holders up to the outermost one; a top-level array is its own root.
struct MexHostArray *rootOf(struct MexHostArray *array)
{
    while (array->parent != NULL) array = array->parent;
    return array;
}

char *copyName(const char *name)
{
    const size_t length = strlen(name) + 1;
    char *copy = (char *)malloc(length);
    if (copy != NULL) memcpy(copy, name, length);
    return copy;
}

// Makes `names` the fields of a struct whose elements hold no values yet.
int setFieldNames(struct MexHostArray *array, int count, const char *const *names)
{
    // Asks for at least one slot, because calloc of zero bytes may return NULL and would look like
    // a lack of memory.
    const size_t slots = elementCount(array) * (size_t)(count > 0 ? count : 1);
    // newArray gave one slot per element; the struct needs one per element and field, so that
    // buffer is replaced.
    free(array->real);
    array->real = calloc(slots > 0 ? slots : 1, sizeof(struct MexHostArray *));
    array->fieldNames = (char **)calloc((size_t)(count > 0 ? count : 1), sizeof(char *));
    if (array->real == NULL || array->fieldNames == NULL) return 0;
    for (int f = 0; f < count; ++f) {
        array->fieldNames[f] = copyName(names[f]);
        // Raised before the check, so that after a failure destroyArray frees the names copied so
        // far; freeing the failed NULL one is harmless. The caller must destroy the array when
        // this returns 0.
        array->fieldCount = f + 1;
        if (array->fieldNames[f] == NULL) return 0;
    }
    return 1;
}

// Counts down an armed creation failure; 1 when this creation must fail.
int creationFails(void);

// The value slot of field `number` of element `index`, or NULL (a misuse) when there is none.
struct MexHostArray **fieldSlot(const mxArray *array, int index, int number)
{
    // testHostCheckArray has already counted the misuse, so only the other refusals count one
    // here.
    if (!testHostCheckArray(array)) return NULL;
    if (array->classId != kTestHostStruct || index < 0 || (size_t)index >= elementCount(array) ||
        number < 0 || number >= array->fieldCount) {
        testHostCountMisuse();
        return NULL;
    }
    // The fields of one element lie side by side: with 3 fields, field 2 of element 1 is slot 1 *
    // 3 + 2 = 5.
    return (struct MexHostArray **)array->real + (size_t)index * (size_t)array->fieldCount + number;
}

// Hands `value` to the slot of a struct or cell array: a live array held nowhere else.
void placeValue(struct MexHostArray *holder, struct MexHostArray **slot, mxArray *value)
{
    // fieldSlot found no such slot and has counted the misuse.
    if (slot == NULL) return;
    // A value that already has a holder is refused, as two holders would each destroy it. That
    // includes the value already in this slot. The test comes before the old value is destroyed,
    // so a refusal leaves the slot as it was.
    if (value != NULL && (!testHostCheckArray(value) || value->parent != NULL || value == holder)) {
        testHostCountMisuse();
        return;
    }
    if (*slot != NULL) destroyArray(*slot);
    *slot = value;
    // A NULL value just empties the slot.
    if (value != NULL) value->parent = holder;
}

// A zero-filled array, or NULL when it is too large or memory ran out.
struct MexHostArray *newArray(TestHostClass classId, size_t rows, size_t columns, size_t pages,
                              int dimensionCount, int isComplex, int isSparse)
{
    int overflow = 0;
    size_t bytes = byteCount(rows, columns, elementSize(classId), &overflow);
    if (overflow) return NULL;
    // The third factor is multiplied in separately, again with an overflow check: byteCount with
    // an element size of 1 serves as a checked product.
    if (pages != 1) {
        bytes = byteCount(bytes, pages, 1, &overflow);
        if (overflow) return NULL;
    }
    // Zeroing matters: parent, the field names, both buffers and unbacked all start out unset.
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
    // An empty array keeps real and imaginary NULL, which the readers below have to allow for.
    if (bytes > 0) {
        array->real = calloc(bytes, 1);
        if (array->real == NULL) {
            // Plain free is right here, since the array is not linked yet and destroyArray would
            // unlink it.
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
    // Records whether the array was made during a call; testHostSettleCallArrays later decides by
    // this flag what to free.
    array->ownedByCall = testHostInCall();
    // Linked last, so a failed creation shows up neither in the registry nor in the counts.
    linkArray(array);
    return array;
}

int creationFails(void)
{
    // Armed with 2, the first call counts down to 1 and passes, the second reaches 0 and fails. At
    // 0 the first test stops the countdown, so the failure happens once.
    return gCreationsUntilFailure > 0 && --gCreationsUntilFailure == 0;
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
        // Compares addresses before reading anything through the pointer, so a stale or foreign
        // pointer is not followed. The cost is a walk over the live arrays on each check.
        for (const struct MexHostArray *a = gRegistry; a != NULL; a = a->next) {
            if (a == array && a->magic == kTestHostMagic) return 1;
        }
    }
    testHostCountMisuse();
    return 0;
}

// Works in two passes: the first clears ownedByCall on what survives, the second destroys the
// top-level arrays that still have it. Afterwards no live array is marked as owned by the call, so
// the next call starts afresh.
void testHostSettleCallArrays(mxArray *const kept[], int keptCount)
{
    // An array held by a struct or cell goes with the outermost array that
    // holds it: kept with a kept one or one the caller owned, else destroyed
    // with it.
    for (struct MexHostArray *array = gRegistry; array != NULL; array = array->next) {
        if (!array->ownedByCall) continue;
        struct MexHostArray *root = rootOf(array);
        // True for a value put into a struct or cell the caller already owned, and for one whose
        // kept root this loop has already cleared. If the root comes later in the list, the
        // comparison with kept finds it instead.
        int isKept = root != array && !root->ownedByCall;
        for (int i = 0; i < keptCount; ++i) {
            if (kept[i] == root) isKept = 1;
        }
        if (isKept) array->ownedByCall = 0;
    }
    struct MexHostArray *array = gRegistry;
    while (array != NULL) {
        // Held arrays are passed over, because destroying their root takes them along.
        if (array->ownedByCall && array->parent == NULL) {
            destroyArray(array);  // with what it holds: the registry is walked again
            // The next array in the list may have been held by the one just destroyed, so its link
            // cannot be followed. Each restart has fewer arrays left, so the loop ends.
            array = gRegistry;
        } else {
            array = array->next;
        }
    }
}

// Leaves the registry alone: arrays made before a reset remain valid and still have to be
// destroyed.
void testHostResetArrays(void)
{
    gCreationsUntilFailure = 0;
    gMemoryLimit = kDefaultMemoryLimit;
    gMisuses = 0;
}

// Neither an armed creation failure nor the memory limit applies to the testHostCreate...
// functions; those are tested in the mxCreate... operations.
mxArray *testHostCreateArray(TestHostClass classId, size_t rows, size_t columns, int isComplex,
                             int isSparse)
{
    return newArray(classId, rows, columns, 1, 2, isComplex, isSparse);
}

mxArray *testHostCreateDoubles(size_t rows, size_t columns, const double *values)
{
    struct MexHostArray *array = newArray(kTestHostDouble, rows, columns, 1, 2, 0, 0);
    // An empty array has no buffer to copy into. For the others newArray has already checked that
    // the byte count does not overflow.
    if (array != NULL && values != NULL && array->real != NULL) {
        memcpy(array->real, values, rows * columns * sizeof(double));
    }
    return array;
}

mxArray *testHostCreateNdDoubles(int count, const size_t *dimensions, const double *values)
{
    if (count < 0 || count > 8 || (count > 0 && dimensions == NULL)) return NULL;
    while (count > 2 && dimensions[count - 1] == 1) --count;
    // Missing dimensions count as 1, so a count of 0 gives a 1 x 1 array.
    const size_t rows = count > 0 ? dimensions[0] : 1;
    const size_t columns = count > 1 ? dimensions[1] : 1;
    size_t pages = 1;
    int overflow = 0;
    // Folds the dimensions after the second into pages: 2 x 3 x 4 x 5 gives 20. A zero dimension
    // makes the array empty, and the loop can stop.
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
    // Made empty so that no buffer is allocated; the claimed shape is written in afterwards and
    // skips the size checks.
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
    if (array->parent != NULL) {
        testHostCountMisuse();  // its holder destroys it
        return;
    }
    destroyArray(array);
}

mxArray *testHostCreateStruct(int fieldCount, const char *const *fieldNames)
{
    struct MexHostArray *array = newArray(kTestHostStruct, 1, 1, 1, 2, 0, 0);
    if (array == NULL) return NULL;
    // Needed even with no fields, as it sets up the slot buffer and copies the names. On failure
    // the array is already linked, so destroyArray and not free has to undo it.
    if (!setFieldNames(array, fieldCount, fieldNames)) {
        destroyArray(array);
        return NULL;
    }
    return array;
}

mxArray *testHostCreateString(const char *text)
{
    const size_t length = strlen(text);
    // An empty text becomes a 0 x 0 array with no buffer, any other a single row.
    struct MexHostArray *array = newArray(kTestHostChar, length > 0 ? 1 : 0, length, 1, 2, 0, 0);
    if (array != NULL && array->real != NULL) {
        unsigned short *characters = (unsigned short *)array->real;
        // The cast keeps a byte such as 0xE9 at 233; where char is signed, widening it directly
        // would give 65513.
        for (size_t i = 0; i < length; ++i) characters[i] = (unsigned char)text[i];
    }
    return array;
}

int testHostSetField(mxArray *structArray, const char *name, mxArray *value)
{
    if (!testHostCheckArray(structArray) || structArray->classId != kTestHostStruct ||
        elementCount(structArray) != 1) {
        testHostCountMisuse();
        return 0;
    }
    int number = 0;
    while (number < structArray->fieldCount && strcmp(structArray->fieldNames[number], name) != 0) {
        ++number;
    }
    if (number == structArray->fieldCount) {
        char **names = (char **)realloc(structArray->fieldNames, (size_t)(number + 1) * sizeof(char *));
        if (names == NULL) return 0;
        // Stored at once, because realloc may have moved the block. If a later step fails,
        // fieldCount is unchanged and the struct still reads as before.
        structArray->fieldNames = names;
        struct MexHostArray **slots = (struct MexHostArray **)realloc(
            structArray->real, (size_t)(number + 1) * sizeof(struct MexHostArray *));
        if (slots == NULL) return 0;
        structArray->real = slots;
        // Must be NULL before placeValue runs, which destroys whatever value it finds in the slot.
        slots[number] = NULL;
        names[number] = copyName(name);
        if (names[number] == NULL) return 0;
        structArray->fieldCount = number + 1;
    }
    placeValue(structArray, fieldSlot(structArray, 0, number), value);
    return 1;
}

const mxArray *testHostField(const mxArray *structArray, const char *name)
{
    if (structArray->classId != kTestHostStruct || elementCount(structArray) == 0) return NULL;
    for (int f = 0; f < structArray->fieldCount; ++f) {
        if (strcmp(structArray->fieldNames[f], name) == 0) {
            // The fields of element 0 come first in the buffer, so the field number is the index.
            return ((struct MexHostArray *const *)structArray->real)[f];
        }
    }
    return NULL;
}

const mxArray *testHostCell(const mxArray *cellArray, size_t index)
{
    if (cellArray->classId != kTestHostCell || index >= elementCount(cellArray)) return NULL;
    return ((struct MexHostArray *const *)cellArray->real)[index];
}

int testHostFieldCount(const mxArray *structArray)
{
    return structArray->classId == kTestHostStruct ? structArray->fieldCount : 0;
}

const char *testHostFieldName(const mxArray *structArray, int number)
{
    if (structArray->classId != kTestHostStruct || number < 0 || number >= structArray->fieldCount) {
        return NULL;
    }
    return structArray->fieldNames[number];
}

void testHostText(const mxArray *charArray, char *text, size_t cap)
{
    if (cap == 0) return;
    size_t length = 0;
    if (charArray->classId == kTestHostChar) {
        const unsigned short *characters = (const unsigned short *)charArray->real;
        const size_t count = elementCount(charArray);
        // Stops one short of cap to leave room for the terminator. An array that is not char gives
        // an empty text.
        for (; length < count && length < cap - 1; ++length) {
            text[length] = characters[length] < 128 ? (char)characters[length] : '?';
        }
    }
    text[length] = '\0';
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
    // Compared with each new matrix by itself, not with the total of the live arrays.
    gMemoryLimit = bytes;
}

// The mx... operations.

double *mxGetPr(const mxArray *array)
{
    if (!testHostCheckArray(array)) return NULL;
    // The misuse is only counted and the buffer is still returned, so the code under test runs on
    // and the test reads the count afterwards.
    if (array->classId != kTestHostDouble || array->unbacked) testHostCountMisuse();
    return (double *)array->real;
}

double *mxGetPi(const mxArray *array)
{
    if (!testHostCheckArray(array)) return NULL;
    if (array->classId != kTestHostDouble || array->unbacked) testHostCountMisuse();
    // NULL for a real array, which is not counted as a misuse.
    return (double *)array->imaginary;
}

// Unlike testHostDestroyArray, this counts NULL as a misuse.
void mxDestroyArray(mxArray *array)
{
    // Only a top-level array: one a struct or cell holds goes with its holder.
    if (!testHostCheckArray(array)) return;
    if (array->parent != NULL) {
        testHostCountMisuse();
        return;
    }
    destroyArray(array);
}

size_t mxGetM(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->rows;
}

size_t mxGetN(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    // A 2 x 3 x 4 array reports 12 columns.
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
    // An empty array has no first element to read.
    if (array->real == NULL) {
        testHostCountMisuse();
        return 0.0;
    }
    switch (array->classId) {
    case kTestHostDouble: return ((const double *)array->real)[0];
    case kTestHostSingle: return ((const float *)array->real)[0];
    case kTestHostInt8: return ((const signed char *)array->real)[0];
    // A logical is reduced to 0 or 1, whatever nonzero byte it holds.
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
        // mexErrMsgTxt jumps back to the call wrapper, so the lines after it run only with valid
        // arguments.
        mexErrMsgTxt("testhost: invalid arguments to mxCreateDoubleMatrix_700.");
    }
    // Comes before the size test, so a matrix over the limit also uses up one count of an armed
    // failure.
    if (creationFails()) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    int overflow = 0;
    size_t bytes = byteCount((size_t)m, (size_t)n, sizeof(double), &overflow);
    // overflow needs its own test: byteCount then returns 0, which would pass as a small matrix.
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

bool mxIsStruct(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->classId == kTestHostStruct;
}

int mxGetNumberOfFields(const mxArray *array)
{
    if (!testHostCheckArray(array)) return 0;
    return array->classId == kTestHostStruct ? array->fieldCount : 0;
}

const char *mxGetFieldNameByNumber(const mxArray *array, int number)
{
    if (!testHostCheckArray(array)) return NULL;
    if (array->classId != kTestHostStruct || number < 0 || number >= array->fieldCount) {
        testHostCountMisuse();
        return NULL;
    }
    return array->fieldNames[number];
}

mxArray *mxGetFieldByNumber_700(const mxArray *array, int index, int number)
{
    struct MexHostArray **slot = fieldSlot(array, index, number);
    // NULL stands for a field that is unset as well as for one that does not exist; only the
    // second counts as a misuse.
    return slot != NULL ? *slot : NULL;
}

mxArray *mxCreateStructMatrix_700(int m, int n, int fieldCount, const char **fieldNames)
{
    int valid = m >= 0 && n >= 0 && fieldCount >= 0 && (fieldCount == 0 || fieldNames != NULL);
    for (int f = 0; valid && f < fieldCount; ++f) {
        valid = fieldNames[f] != NULL && fieldNames[f][0] != '\0';
        // Compares each name with the ones before it, since a lookup by name would find only the
        // first of two equal ones. valid in the loop conditions ends the search at the first bad
        // name, before strcmp could be handed a NULL.
        for (int g = 0; valid && g < f; ++g) valid = strcmp(fieldNames[f], fieldNames[g]) != 0;
    }
    if (!valid) {
        testHostCountMisuse();
        mexErrMsgTxt("testhost: invalid arguments to mxCreateStructMatrix_700.");
    }
    if (creationFails()) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    struct MexHostArray *array = newArray(kTestHostStruct, (size_t)m, (size_t)n, 1, 2, 0, 0);
    if (array == NULL) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    if (!setFieldNames(array, fieldCount, fieldNames)) {
        // Undone before the error is raised, as control does not return here afterwards.
        destroyArray(array);
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    return array;
}

void mxSetFieldByNumber_700(mxArray *array, int index, int number, mxArray *value)
{
    placeValue(array, fieldSlot(array, index, number), value);
}

mxArray *mxCreateCellMatrix_700(int m, int n)
{
    if (m < 0 || n < 0) {
        testHostCountMisuse();
        mexErrMsgTxt("testhost: invalid arguments to mxCreateCellMatrix_700.");
    }
    if (creationFails()) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    // The slots start zeroed, so each cell is NULL until mxSetCell_700 fills it.
    struct MexHostArray *array = newArray(kTestHostCell, (size_t)m, (size_t)n, 1, 2, 0, 0);
    if (array == NULL) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    return array;
}

void mxSetCell_700(mxArray *array, int index, mxArray *value)
{
    if (!testHostCheckArray(array)) return;
    if (array->classId != kTestHostCell || index < 0 || (size_t)index >= elementCount(array)) {
        testHostCountMisuse();
        return;
    }
    // An index is a plain offset here, as a cell has one slot per element.
    placeValue(array, (struct MexHostArray **)array->real + index, value);
}

bool mxIsChar(const mxArray *array)
{
    if (!testHostCheckArray(array)) return false;
    return array->classId == kTestHostChar;
}

int mxGetString_700(const mxArray *array, char *buffer, int length)
{
    if (!testHostCheckArray(array)) return 1;
    // Without room for even the terminator nothing is written.
    if (buffer == NULL || length < 1) {
        testHostCountMisuse();
        return 1;
    }
    if (array->classId != kTestHostChar) {
        buffer[0] = '\0';
        return 1;
    }
    const size_t count = elementCount(array);
    const unsigned short *characters = (const unsigned short *)array->real;
    size_t i = 0;
    for (; i < count && i + 1 < (size_t)length; ++i) {
        // One byte per character, as MATLAB's own conversion gives for ASCII.
        buffer[i] = characters[i] < 256 ? (char)characters[i] : '?';
    }
    buffer[i] = '\0';
    // Reports a cut text: "abcd" with a length of 3 leaves "ab" and returns 1, with a length of 5
    // it fits and returns 0.
    return i < count ? 1 : 0;
}

mxArray *mxCreateString(const char *text)
{
    if (text == NULL) {
        testHostCountMisuse();
        mexErrMsgTxt("testhost: mxCreateString of NULL.");
    }
    if (creationFails()) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    // testHostCreateString does not look at the armed failure, so one string uses up one count. It
    // creates through newArray, so the string belongs to the running call like any other array.
    struct MexHostArray *array = (struct MexHostArray *)testHostCreateString(text);
    if (array == NULL) {
        mexErrMsgTxt(kTestHostOutOfMemory);
    }
    return array;
}

}  // extern "C"
