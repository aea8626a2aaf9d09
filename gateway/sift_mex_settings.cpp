#include "gateway/sift_mex_settings.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "gateway/emd_mex_arguments.h"

namespace {

enum FieldKind { kText, kWhole, kNumber, kFlag };

// A text value and the code it stands for.
struct Choice {
    const char *text;
    int code;
};

const Choice kEndConditions[] = {
    {"none", VELSIFT_BC_NONE}, {"extrapolation", VELSIFT_BC_EXTRAPOLATE}, {"mirror", VELSIFT_BC_MIRROR}, {NULL, 0}};
const Choice kInterpolations[] = {{"clamped", VELSIFT_SPLINE_CLAMPED},
                                  {"notaknot", VELSIFT_SPLINE_NOT_A_KNOT},
                                  {"spline", VELSIFT_SPLINE_NOT_A_KNOT},
                                  {"natural", VELSIFT_SPLINE_NATURAL},
                                  {"pchip", VELSIFT_SPLINE_PCHIP},
                                  {NULL, 0}};
const Choice kStopRules[] = {{"fixed", VELSIFT_STOP_FIXED},
                             {"cauchy", VELSIFT_STOP_CAUCHY},
                             {"snumber", VELSIFT_STOP_SNUMBER},
                             {"threshold", VELSIFT_STOP_THRESHOLD},
                             {NULL, 0}};

// One field: its kind, what it accepts and where it goes. Whole numbers run
// from least to most; numbers lie above least (at or above it with
// leastIncluded) and below most (at or below it with mostIncluded). Text,
// whole numbers and flags go to `integer` (plus `added`), other numbers to
// `real`; where offAllowed, [] stores offValue, the record's "no such rule".
struct Field {
    const char *name;
    const char *mnemonic;
    FieldKind kind;
    const Choice *choices;
    double least;
    int leastIncluded;
    double most;
    int mostIncluded;
    int offAllowed;
    double offValue;
    int SiftSettings::*integer;
    int added;
    double SiftSettings::*real;
    const char *accepts;  // the message's description of a valid value
};

const Field kFields[] = {
    {"EndCondition", "badEndCondition", kText, kEndConditions, 0, 0, 0, 0, 0, 0,
     &SiftSettings::toModifyBC, 0, NULL, "'none', 'extrapolation' or 'mirror'"},
    {"Interpolation", "badInterpolation", kText, kInterpolations, 0, 0, 0, 0, 0, 0,
     &SiftSettings::typeSpline, 0, NULL, "'clamped', 'notaknot', 'spline', 'natural' or 'pchip'"},
    // The IMFs; the record counts the residue's column too.
    {"MaxNumIMF", "badMaxNumIMF", kWhole, NULL, 0, 1, INT_MAX - 1, 1, 0, 0, &SiftSettings::numIMF, 1,
     NULL, "a whole number from 0 to 2147483646"},
    {"AutoIMF", "badAutoIMF", kFlag, NULL, 0, 1, 1, 1, 0, 0, &SiftSettings::autoIMF, 0, NULL,
     "true or false"},
    {"StopRule", "badStopRule", kText, kStopRules, 0, 0, 0, 0, 0, 0, &SiftSettings::stopRule, 0, NULL,
     "'fixed', 'cauchy', 'snumber' or 'threshold'"},
    {"SiftIterations", "badSiftIterations", kWhole, NULL, 1, 1, INT_MAX, 1, 0, 0,
     &SiftSettings::numIteration, 0, NULL, "a whole number of at least 1"},
    {"SiftMaxIterations", "badSiftMaxIterations", kWhole, NULL, 1, 1, INT_MAX, 1, 0, 0,
     &SiftSettings::maxPasses, 0, NULL, "a whole number of at least 1"},
    {"SiftRelativeTolerance", "badSiftRelativeTolerance", kNumber, NULL, 0, 0, HUGE_VAL, 0, 0, 0, NULL, 0,
     &SiftSettings::tolerance, "a finite number above 0"},
    {"SNumber", "badSNumber", kWhole, NULL, 1, 1, INT_MAX, 1, 0, 0, &SiftSettings::sNumber, 0, NULL,
     "a whole number of at least 1"},
    {"Theta1", "badTheta1", kNumber, NULL, 0, 0, HUGE_VAL, 0, 0, 0, NULL, 0, &SiftSettings::theta1,
     "a finite number above 0"},
    {"Theta2", "badTheta2", kNumber, NULL, 0, 0, HUGE_VAL, 0, 0, 0, NULL, 0, &SiftSettings::theta2,
     "a finite number above 0"},
    {"Alpha", "badAlpha", kNumber, NULL, 0, 1, 1, 0, 0, 0, NULL, 0, &SiftSettings::alpha,
     "a number of at least 0 and below 1"},
    {"MaxNumExtrema", "badMaxNumExtrema", kWhole, NULL, 0, 1, INT_MAX, 1, 1, -1,
     &SiftSettings::maxNumExtrema, 0, NULL, "a whole number of at least 0, or [] for no limit"},
    {"MaxEnergyRatio", "badMaxEnergyRatio", kNumber, NULL, 0, 0, VELSIFT_MAX_ENERGY_RATIO, 1, 1, 0, NULL,
     0, &SiftSettings::maxEnergyRatio, "a number of dB above 0 and at most 300, or [] or Inf for no limit"},
    {"MeasureModes", "badMeasureModes", kFlag, NULL, 0, 1, 1, 1, 0, 0, &SiftSettings::measureModes, 0,
     NULL, "true or false"},
};
const int kFieldCount = (int)(sizeof kFields / sizeof kFields[0]);

int refuse(SiftMexRefusal *refusal, const char *name, const char *message)
{
    refusal->name = name;
    snprintf(refusal->message, sizeof refusal->message, "%s", message);
    return 0;
}

// Lower case of ASCII letters only: names are compared as the user typed them, in any case.
char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

// The code of the choice whose text equals `text` in any case, or -1.
int choiceCode(const Choice *choices, const char *text)
{
    for (const Choice *c = choices; c->text != NULL; ++c) {
        size_t i = 0;
        while (c->text[i] != '\0' && lowered(text[i]) == c->text[i]) ++i;
        if (c->text[i] == '\0' && text[i] == '\0') return c->code;
    }
    return -1;
}

// The one real double of a full real double scalar, in *value; 0 for anything else.
int readScalar(const mxArray *value, double *out)
{
    if (value == NULL || !isRealDoubleArray(value) || mxGetNumberOfElements(value) != 1) return 0;
    *out = mxGetPr(value)[0];
    return 1;
}

int isEmptyDouble(const mxArray *value)
{
    return value != NULL && isRealDoubleArray(value) && mxGetNumberOfElements(value) == 0;
}

// x - x is 0.0 for every finite x, NaN for infinities and NaN.
int isFinite(double x)
{
    return x - x == 0.0;
}

// Reads one field's value; the whole numbers, choices and flags into *code,
// the other numbers into *number. *off is set when [] (or Inf for a ratio)
// turns the rule off.
int readValue(const Field &field, const mxArray *value, int *code, double *number, int *off)
{
    *off = 0;
    if (field.offAllowed && isEmptyDouble(value)) {
        *off = 1;
        return 1;
    }
    if (field.kind == kText) {
        char text[32];
        if (value == NULL || !mxIsChar(value) || mxGetM(value) != 1 ||
            mxGetNumberOfDimensions_700(value) != 2 || mxGetString_700(value, text, sizeof text) != 0) {
            return 0;
        }
        *code = choiceCode(field.choices, text);
        return *code >= 0;
    }
    if (field.kind == kFlag && value != NULL && mxIsLogical(value) && mxGetNumberOfElements(value) == 1) {
        *code = mxGetScalar(value) != 0.0 ? 1 : 0;
        return 1;
    }
    double v;
    if (!readScalar(value, &v)) return 0;
    if (field.kind == kNumber) {
        if (field.offAllowed && v == HUGE_VAL) {
            *off = 1;
            return 1;
        }
        *number = v;
        return isFinite(v) && (field.leastIncluded ? v >= field.least : v > field.least) &&
               (field.mostIncluded ? v <= field.most : v < field.most);
    }
    // Whole numbers and flags: NaN fails every comparison.
    if (!(v >= field.least && v <= field.most) || v != (double)(long long)v) return 0;
    *code = (int)v;
    return 1;
}

// Stores a field's accepted value in the record.
void store(const Field &field, int code, double number, int off, SiftSettings *s)
{
    if (field.integer != NULL) {
        s->*field.integer = off ? (int)field.offValue : code + field.added;
    } else {
        s->*field.real = off ? field.offValue : number;
    }
}

}  // namespace

int readSiftMexSettings(const mxArray *array, SiftSettings *settings, SiftMexRefusal *refusal)
{
    SiftSettings base;
    initSiftSettings(&base);
    return readSiftMexSettingsOver(array, &base, settings, refusal);
}

int readSiftMexSettingsOver(const mxArray *array, const SiftSettings *base, SiftSettings *settings,
                            SiftMexRefusal *refusal)
{
    if (!mxIsStruct(array) || mxGetNumberOfElements(array) != 1) {
        return refuse(refusal, "badSettings",
                      "the settings must be a 1 x 1 struct, as in velsift_sift(x, struct('StopRule', 'cauchy'))");
    }
    SiftSettings s = *base;
    const int count = mxGetNumberOfFields(array);
    for (int f = 0; f < count; ++f) {
        const char *name = mxGetFieldNameByNumber(array, f);
        int index = 0;
        while (index < kFieldCount && (name == NULL || strcmp(name, kFields[index].name) != 0)) {
            ++index;
        }
        if (index == kFieldCount) {
            refusal->name = "unknownField";
            snprintf(refusal->message, sizeof refusal->message,
                     "unknown settings field '%.64s'; the fields are EndCondition, Interpolation, "
                     "MaxNumIMF, AutoIMF, StopRule, SiftIterations, SiftMaxIterations, "
                     "SiftRelativeTolerance, SNumber, Theta1, Theta2, Alpha, MaxNumExtrema, "
                     "MaxEnergyRatio and MeasureModes",
                     name != NULL ? name : "");
            return 0;
        }
        const Field &field = kFields[index];
        int code = 0;
        double number = 0.0;
        int off = 0;
        if (!readValue(field, mxGetFieldByNumber_700(array, 0, f), &code, &number, &off)) {
            refusal->name = field.mnemonic;
            snprintf(refusal->message, sizeof refusal->message, "settings field '%s' must be %s",
                     field.name, field.accepts);
            return 0;
        }
        store(field, code, number, off, &s);
    }
    if (s.theta1 > s.theta2) {
        refusal->name = "badTheta1";
        snprintf(refusal->message, sizeof refusal->message,
                 "settings field 'Theta1' must be at most Theta2: it is %g, above Theta2 %g", s.theta1,
                 s.theta2);
        return 0;
    }
    *settings = s;
    return 1;
}
