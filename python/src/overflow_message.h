// The refusal of a finite signal whose ensemble result overflowed: the
// library's message with the bound it names worked out for this call.
#ifndef VELSIFT_PYTHON_OVERFLOW_MESSAGE_H
#define VELSIFT_PYTHON_OVERFLOW_MESSAGE_H

#include <cstddef>
#include <string>

#include "python/src/ensemble_channels.h"

// `noise` is the supplied E x N noise (noiseValues doubles), or NULL for generated noise.
std::string ensembleOverflowMessage(EnsembleMethod method, const double *signal, size_t n,
                                    double strength, const double *noise, size_t noiseValues);

#endif
