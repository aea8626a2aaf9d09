/*
 * Has the library write its overflow text into a local buffer and returns it without the leading
 * marker.
 */
#include "python/src/overflow_message.h"

#include "arguments/ensemble_arguments.h"

std::string ensembleOverflowMessage(EnsembleMethod method, const double *signal, size_t n,
                                    double strength, const double *noise, size_t noiseValues)
{
    char text[1024];
    ensembleOverflowText(method == EnsembleMethod::Ceemdan, signal, n, strength, noise,
                         noiseValues, text, sizeof text);
    const char *prefix = "ERROR : ";
    std::string message = text;
    // 8 is the length of `prefix`; a message without it is returned whole.
    return message.compare(0, 8, prefix) == 0 ? message.substr(8) : message;
}
