// velsift._velsift's Hilbert-Huang calls: runHht on the rows of a (K, N)
// array, the Hilbert spectrum and its marginal, the GIL released.
#ifndef VELSIFT_PYTHON_HHT_BINDINGS_H
#define VELSIFT_PYTHON_HHT_BINDINGS_H

#include <pybind11/pybind11.h>

void defineHht(pybind11::module_ &m);

#endif
