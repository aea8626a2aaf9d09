/*
 * Binds the Hilbert-Huang transform and its spectrum to Python. Both calls check the array shapes,
 * turn rows into the pointer lists the library takes, compute with the GIL released and raise
 * Python exceptions once it is held again. `analyse` asks hhtRefusal first, so that bad input gets
 * a message naming the row or sample before anything is allocated for results. `spectrum` takes
 * the frequency and amplitude that `analyse` returned, and allocates the full matrix only on
 * request.
 */
#include "python/src/hht_bindings.h"

#include <pybind11/numpy.h>

#include <climits>
#include <string>
#include <vector>

#include <velsift/velsift_hht.h>
#include "python/src/hht_place.h"
#include "python/src/raise.h"

namespace py = pybind11;

namespace {

using Rows = py::array_t<double, py::array::c_style>;

// Row k starts k * N doubles into the buffer, which holds because Rows is C-contiguous: a (3, 4)
// array gives offsets 0, 4 and 8. The pointers borrow the array's storage, so the array must
// outlive them, and it must have passed checkRows or been made 2-D here.
std::vector<const double *> rowsOf(const Rows &a)
{
    std::vector<const double *> p;
    for (py::ssize_t k = 0; k < a.shape(0); ++k) p.push_back(a.data() + k * a.shape(1));
    return p;
}

// The overload for results: mutable_data throws if the array is not writeable.
std::vector<double *> rowsOf(Rows &a)
{
    std::vector<double *> p;
    for (py::ssize_t k = 0; k < a.shape(0); ++k) p.push_back(a.mutable_data() + k * a.shape(1));
    return p;
}

// Must run before the shapes are cast to int, and before shape(1) is read elsewhere.
void checkRows(const Rows &a, const char *name)
{
    if (a.ndim() != 2) throw py::type_error(std::string("velsift._velsift: a 2-D ") + name);
    if (a.shape(0) > INT_MAX || a.shape(1) > INT_MAX) {
        raiseValue(std::string(name) + " is too large: at most 2147483647 rows of 2147483647 "
                   "samples");
    }
}

// runHht of every row: (amplitude, phase, frequency, energy), each (K, N).
py::tuple analyse(const Rows &imfs, bool one, int method, double sampleRate, int toModifyBC,
                  int typeSpline, int maxRounds)
{
    checkRows(imfs, "imfs");
    HhtSettings s;
    initHhtSettings(&s);
    s.method = method;
    s.sampleRate = sampleRate;
    s.toModifyBC = toModifyBC;
    s.typeSpline = typeSpline;
    s.maxRounds = maxRounds;
    const int k = (int)imfs.shape(0), n = (int)imfs.shape(1);
    const std::vector<const double *> in = rowsOf(imfs);
    // hhtPlace adds nothing when each row is finite and varies, so a refusal that is not about the
    // samples keeps the library's text alone.
    if (const char *why = hhtRefusal(VELSIFT_CALL_GUARD, &s, k, n, in.data())) {
        raiseValue(why + hhtPlace(k, n, imfs.data(), one));
    }
    const std::vector<py::ssize_t> shape = {k, n};
    Rows amplitude(shape), phase(shape), frequency(shape), energy(shape);
    std::vector<double *> a = rowsOf(amplitude), p = rowsOf(phase), f = rowsOf(frequency),
                          e = rowsOf(energy);
    int status;
    {
        // The row pointers were all taken beforehand, so this block touches no Python object. The
        // energy is derived from the amplitude and is computed only once runHht has filled it.
        py::gil_scoped_release unlocked;
        status = runHht(VELSIFT_CALL_GUARD, &s, k, n, in.data(), a.data(), p.data(), f.data());
        if (status == VELSIFT_STATUS_OK) {
            hhtEnergy(k, n, a.data(), e.data());
        }
    }
    switch (status) {
    case VELSIFT_STATUS_OK:
        break;
    case VELSIFT_STATUS_OUT_OF_MEMORY:
        // The raise functions are [[noreturn]], so these cases cannot fall through to the next.
        raiseOutOfMemory();
    case VELSIFT_STATUS_NOT_FINITE:
        raiseValue("an amplitude, phase or frequency overflowed: samples or fs near the end of "
                   "the double range");
    default:
        throw std::runtime_error("velsift: internal error: runHht refused what hhtRefusal "
                                 "accepted");
    }
    return py::make_tuple(amplitude, phase, frequency, energy);
}

// The bins' centres, the spectrum (M, N) in MATLAB's column-major layout
// (None unless `dense`) and the marginal (M,), of runHht's rows.
py::tuple spectrum(const Rows &frequency, const Rows &amplitude, double fmin, double fmax,
                   double resolution, double minThresholdDb, bool dense)
{
    checkRows(frequency, "frequency");
    checkRows(amplitude, "amplitude");
    if (frequency.shape(0) != amplitude.shape(0) || frequency.shape(1) != amplitude.shape(1)) {
        throw py::type_error("velsift._velsift: frequency and amplitude of one shape");
    }
    const HhtSpectrumSettings s = {fmin, fmax, resolution, minThresholdDb};
    const int bins = hhtBinCount(&s);
    if (bins == 0) {
        // Python's repr keeps a small resolution readable: 1e-7 prints as 1e-07, where
        // std::to_string would give 0.000000.
        raiseValue("frequency_resolution " + py::repr(py::float_(resolution)).cast<std::string>() +
                   " makes more than " + std::to_string(VELSIFT_HHT_MAX_BINS) +
                   " bins over frequency_limits (or the limits or min_threshold are out of range)");
    }
    const int k = (int)frequency.shape(0), n = (int)frequency.shape(1);
    py::array_t<double> centres(bins);
    // Multiplying by m, rather than adding the resolution repeatedly, keeps rounding from building
    // up. With fmin 0 and resolution 0.5 the centres are 0, 0.5, 1 and so on.
    for (int m = 0; m < bins; ++m) centres.mutable_data()[m] = fmin + m * resolution;
    const std::vector<const double *> f = rowsOf(frequency), a = rowsOf(amplitude);
    py::array_t<double> marginal(bins);
    py::object cells = py::none();
    double *hs = nullptr;
    if (dense) {
        py::array_t<double, py::array::f_style> matrix(std::vector<py::ssize_t>{bins, n});
        hs = matrix.mutable_data();
        // `cells` takes its own reference, which keeps the buffer behind `hs` alive after `matrix`
        // goes out of scope. In column-major order with M = 3 bins, bin 1 of sample 2 is hs[1 + 2
        // * 3] = hs[7].
        cells = matrix;
    }
    int status;
    {
        py::gil_scoped_release unlocked;
        status = hhtMarginal(&s, k, n, f.data(), a.data(), marginal.mutable_data());
        // These calls return 1 for success, 0 for a refusal and a negative value when memory ran
        // out. The matrix is filled only if the marginal succeeded, so an earlier failure is not
        // overwritten.
        if (status == 1 && hs) status = hhtSpectrum(&s, k, n, f.data(), a.data(), hs);
    }
    if (status < 0) raiseOutOfMemory();
    if (status == 0) {
        throw std::runtime_error("velsift: internal error: the spectrum refused runHht's "
                                 "results");
    }
    return py::make_tuple(centres, cells, marginal);
}

}  // namespace

void defineHht(py::module_ &m)
{
    m.attr("hht_max_rounds") = VELSIFT_HHT_MAX_ROUNDS;
    m.attr("hht_max_bins") = VELSIFT_HHT_MAX_BINS;
    m.attr("hht_has_fft") = velsiftHhtHasFft() != 0;
    m.def("hht", &analyse, py::arg("imfs"), py::arg("one"), py::arg("method"),
          py::arg("sample_rate"), py::arg("end_condition"), py::arg("interpolation"),
          py::arg("max_rounds"),
          "runHht on each row: (amplitude, phase, frequency, energy).");
    m.def("hht_spectrum", &spectrum, py::arg("frequency"), py::arg("amplitude"),
          py::arg("fmin"), py::arg("fmax"), py::arg("resolution"), py::arg("min_threshold"),
          py::arg("dense"),
          "The Hilbert spectrum of runHht's rows: (bin centres, spectrum or None, marginal).");
}
