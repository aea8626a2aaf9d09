/*
 * The settings struct of velsift_sift: its fields, MATLAB's names for the
 * fields of SiftSettings, read into the record. A field that is missing
 * keeps initSiftSettings' value; an unknown one is refused with its name.
 *
 *   EndCondition           'none' | 'extrapolation' | 'mirror'        toModifyBC
 *   Interpolation          'clamped' | 'notaknot' | 'spline' (not-a-knot) |
 *                          'natural' | 'pchip'                        typeSpline
 *   MaxNumIMF              whole, 0 .. 2^31 - 2: numIMF - 1           numIMF
 *   AutoIMF                true | false                               autoIMF
 *   StopRule               'fixed' | 'cauchy' | 'snumber' | 'threshold'
 *   SiftIterations         whole >= 1 (the fixed rule's passes)       numIteration
 *   SiftMaxIterations      whole >= 1 (the adaptive rules' cap)       maxPasses
 *   SiftRelativeTolerance  finite > 0                                 tolerance
 *   SNumber                whole >= 1                                 sNumber
 *   Theta1, Theta2         finite > 0, Theta1 <= Theta2               theta1, theta2
 *   Alpha                  0 <= Alpha < 1                             alpha
 *   MaxNumExtrema          whole >= 0, or [] for no such rule         maxNumExtrema
 *   MaxEnergyRatio         dB in (0, 300], or [] or Inf for no such rule
 *   MeasureModes           true | false                               measureModes
 * Numbers are real double scalars, flags logical or double 0 or 1, text a
 * char row (case-insensitive).
 */
#ifndef VELSIFT_SIFT_MEX_SETTINGS_H
#define VELSIFT_SIFT_MEX_SETTINGS_H

#include <velsift/velsift_sift.h>
#include "gateway/mex_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A refusal: the identifier's mnemonic (after "velsift:sift:") and the message. */
typedef struct SiftMexRefusal {
    const char *name;
    char message[384];
} SiftMexRefusal;

/*
 * Reads the settings struct into *settings. Returns 1 when every field is
 * taken, else 0 with *refusal naming the first field refused (fields in the
 * struct's order; the Theta1 <= Theta2 rule after all of them).
 */
int readSiftMexSettings(const mxArray *array, SiftSettings *settings, SiftMexRefusal *refusal);

/*
 * The same over *base instead of initSiftSettings' values: a missing field
 * keeps base's. The ensembles' entries start from their positional
 * arguments this way.
 */
int readSiftMexSettingsOver(const mxArray *array, const SiftSettings *base, SiftSettings *settings,
                            SiftMexRefusal *refusal);

#ifdef __cplusplus
}
#endif

#endif /* VELSIFT_SIFT_MEX_SETTINGS_H */
