// The module's exceptions: the library's statuses turned into Python's,
// with the library's messages.
#ifndef VELSIFT_PYTHON_RAISE_H
#define VELSIFT_PYTHON_RAISE_H

#include <string>

// A library message without the "ERROR : " of the MEX modules.
std::string reason(const char *message);

[[noreturn]] void raiseValue(const std::string &text);

// MemoryError with the library's message: the engine's own allocations
// failed (those of numpy raise numpy's).
[[noreturn]] void raiseOutOfMemory();

#endif
