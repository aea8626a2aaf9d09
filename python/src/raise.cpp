/*
 * Strips the marker from library messages and throws them as Python exceptions; the raise
 * functions need the GIL.
 */
#include "python/src/raise.h"

#include <pybind11/pybind11.h>

#include <cstring>

#include "arguments/emd_arguments.h"

namespace py = pybind11;

std::string reason(const char *message)
{
    const char *prefix = "ERROR : ";
    const size_t length = std::strlen(prefix);
    return std::strncmp(message, prefix, length) == 0 ? message + length : message;
}

void raiseValue(const std::string &text)
{
    throw py::value_error(text);
}

// error_already_set picks up the error set just before it, so the order matters.
void raiseOutOfMemory()
{
    PyErr_SetString(PyExc_MemoryError, reason(kMessageOutOfMemory).c_str());
    throw py::error_already_set();
}
