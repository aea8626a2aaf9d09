// velsift._velsift: the engine's calls for the Python package. The package
// (python/velsift/) reads the keywords and the signal; this module takes a
// C-contiguous float64 (C, N) array and the settings it made, runs the
// channels with the GIL released, and turns the library's statuses into
// Python's exceptions with the library's messages.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "arguments/ensemble_arguments.h"
#include "python/src/ensemble_channels.h"
#include "python/src/hht_bindings.h"
#include "python/src/overflow_message.h"
#include "python/src/raise.h"
#include "python/src/sift_channels.h"

namespace py = pybind11;

namespace {

using Signals = py::array_t<double, py::array::c_style>;

// The settings tuple the package makes (_emd.py, _ensembles.py), in
// SiftSettings' order.
SiftSettings siftSettingsOf(const py::tuple &t)
{
    // The casts below go by position up to t[14], so the count is checked first. A value that
    // cannot be converted makes its cast throw.
    if (t.size() != 15) throw py::type_error("velsift._velsift: a settings tuple of 15 values");
    SiftSettings s;
    // Fills the record before the tuple's values replace the fields they cover.
    initSiftSettings(&s);
    s.toModifyBC = t[0].cast<int>();
    s.typeSpline = t[1].cast<int>();
    s.numIMF = t[2].cast<int>();
    s.autoIMF = t[3].cast<int>();
    s.stopRule = t[4].cast<int>();
    s.numIteration = t[5].cast<int>();
    s.maxPasses = t[6].cast<int>();
    s.tolerance = t[7].cast<double>();
    s.sNumber = t[8].cast<int>();
    s.theta1 = t[9].cast<double>();
    s.theta2 = t[10].cast<double>();
    s.alpha = t[11].cast<double>();
    s.maxNumExtrema = t[12].cast<int>();
    s.maxEnergyRatio = t[13].cast<double>();
    s.measureModes = t[14].cast<int>();
    return s;
}

// The (C, N) shape, refused where the library would refuse N.
void checkShape(const Signals &signals, int toModifyBC, long long &channels, int &n)
{
    if (signals.ndim() != 2) throw py::type_error("velsift._velsift: a 2-D signal array");
    channels = (long long)signals.shape(0);
    const long long length = (long long)signals.shape(1);
    // A limit of 0 stands for an end condition the library does not accept. It is tested before
    // the length, or such a call would be told that its signal is too long.
    const int most = maxSignalLength(toModifyBC);
    if (most == 0) raiseValue(reason(kMessageBoundary));
    if (length > most) raiseValue(reason(kMessageTooLong));
    // The length is now at most `most`, itself an int, so the narrowing keeps its value.
    n = (int)length;
}

// An array made from a shape alone holds whatever its memory held, hence the clearing; all-zero
// bytes read as 0.0. An IMF column that a run does not write therefore reaches Python as zeros.
Signals zeros(std::initializer_list<py::ssize_t> shape)
{
    Signals a{std::vector<py::ssize_t>(shape)};
    std::memset(a.mutable_data(), 0, (size_t)a.nbytes());
    return a;
}

// Python's pending signals, handled with the GIL taken for a moment between
// emd's channels and in the ensembles' progress: a handler that raised
// (Ctrl-C's KeyboardInterrupt) stops the call, its exception kept for the
// caller.
struct Interrupt {
    // Null until a handler raises. PyErr_Fetch then fills the three with owned references, which
    // raiseInterrupt gives back.
    PyObject *type = nullptr;
    PyObject *value = nullptr;
    PyObject *traceback = nullptr;
};

// Returns 0 to go on and 1 to stop. The engine calls it with the GIL released, so it takes the GIL
// before touching Python. Fetching the exception also clears Python's error indicator, so none is
// left pending while native code winds down. CPython runs signal handlers in the main thread only;
// called from another thread this finds nothing to do.
int checkSignals(void *context)
{
    py::gil_scoped_acquire locked;
    if (PyErr_CheckSignals() == 0) return 0;
    Interrupt *interrupt = static_cast<Interrupt *>(context);
    PyErr_Fetch(&interrupt->type, &interrupt->value, &interrupt->traceback);
    return 1;
}

// Fits checkSignals to the ensembles' progress callback; the two progress counts are not needed.
int checkSignalsInProgress(void *context, long long, long long)
{
    return checkSignals(context);
}

// Needs the GIL, and an `interrupt` that checkSignals has filled. PyErr_Restore takes over the
// three references, so this may run only once for each interrupt; error_already_set then carries
// the exception through C++ to Python.
[[noreturn]] void raiseInterrupt(Interrupt &interrupt)
{
    PyErr_Restore(interrupt.type, interrupt.value, interrupt.traceback);
    throw py::error_already_set();
}

// Allocates the results as numpy arrays and lets siftChannels write into them directly, so nothing
// is copied on return. The raw pointers are gathered while the GIL is held, and the local array
// objects keep the buffers alive through the unlocked block. A failure in one channel raises for
// the whole call, and no partial result is returned.
py::tuple sift(const Signals &signals, const py::tuple &settingsTuple, int threads)
{
    const SiftSettings settings = siftSettingsOf(settingsTuple);
    long long channels = 0;
    int n = 0;
    checkShape(signals, settings.toModifyBC, channels, n);
    if (settings.numIMF < 1) raiseValue("numIMF must be at least 1");
    // The last of the K columns is the residue, which has its own array: numIMF = 4 gives 3 IMF
    // rows a channel, and numIMF = 1 gives an empty `imfs` with only the residue.
    const py::ssize_t imfCount = settings.numIMF - 1;
    Signals imfs = zeros({channels, imfCount, n});
    Signals residual = zeros({channels, n});
    py::array_t<SiftModeReport> modes(std::vector<py::ssize_t>{channels, imfCount});
    py::array_t<int> written(channels);
    py::array_t<int> reasons(channels);
    const SiftChannelsOutput out = {imfs.mutable_data(), residual.mutable_data(),
                                    modes.mutable_data(),
                                    written.mutable_data(), reasons.mutable_data()};
    Interrupt interrupt;
    SiftChannelsStatus status;
    {
        py::gil_scoped_release unlocked;
        // The check runs after a channel is finished, so with a single channel it could only
        // discard a completed result; it is passed only for several.
        status = siftChannels(settings, channels, n, signals.data(), threads, out,
                              channels > 1 ? checkSignals : nullptr, &interrupt);
    }
    switch (status.status) {
    case VELSIFT_STATUS_OK:
        break;
    case VELSIFT_STATUS_CANCELLED:
        // The block above has ended and the GIL is held again, as raising needs. The raise
        // functions do not return, so the cases need no break.
        raiseInterrupt(interrupt);
    case VELSIFT_STATUS_OUT_OF_MEMORY:
        raiseOutOfMemory();
    case VELSIFT_STATUS_NOT_FINITE:
        // The channel is named only when there are several to choose from.
        raiseValue(reason(kMessageMagnitude) +
                   (channels > 1 ? " (channel " + std::to_string(status.channel) + ")" : ""));
    default:
        throw std::runtime_error("velsift: internal error: runSift refused settings the package "
                                 "accepted");
    }
    return py::make_tuple(imfs, residual, written, reasons, modes);
}

// The engine's own time for sift()'s work, `repeats` runs of it timed one
// by one, without the call's Python parts: the benchmark's measure of the
// call overhead.
std::vector<double> siftSeconds(const Signals &signals, const py::tuple &settingsTuple,
                                int threads, int repeats)
{
    // Settings and shape are read as in sift(), but the results go to plain vectors allocated
    // once, so the timings leave out numpy allocation and the building of the result tuple.
    const SiftSettings settings = siftSettingsOf(settingsTuple);
    long long channels = 0;
    int n = 0;
    checkShape(signals, settings.toModifyBC, channels, n);
    const size_t imfCount = (size_t)settings.numIMF - 1;
    std::vector<double> imfs((size_t)channels * imfCount * (size_t)n);
    std::vector<double> residual((size_t)channels * (size_t)n);
    std::vector<SiftModeReport> modes((size_t)channels * imfCount);
    std::vector<int> written((size_t)channels), reasons((size_t)channels);
    const SiftChannelsOutput out = {imfs.data(), residual.data(), modes.data(), written.data(),
                                    reasons.data()};
    std::vector<double> seconds;
    // Held until the function returns: the loop uses no Python object, and pybind11 turns the
    // vector into a list only afterwards, with the GIL back.
    py::gil_scoped_release unlocked;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        // Inside the timed span because sift() also clears its IMFs for each call. The clock is a
        // steady one, so a change of the system time cannot distort a run.
        std::memset(imfs.data(), 0, imfs.size() * sizeof(double));
        siftChannels(settings, channels, n, signals.data(), threads, out);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds;
}

// Translates the shared settings tuple into the ensemble's own record, then hands the channels to
// ensembleChannels. That call passes the same record for each channel, so the seed and any
// supplied noise are common to them all. `settings` holds pointers to `sift`, `members` and
// `interrupt`, which must therefore stay in scope until the call is over.
py::tuple ensemble(int method, const Signals &signals, const py::tuple &settingsTuple,
                   bool record, double noiseStrength, int ensembleSize, unsigned long long seed,
                   py::object noise, bool pairs, int threads)
{
    const SiftSettings sift = siftSettingsOf(settingsTuple);
    long long channels = 0;
    int n = 0;
    checkShape(signals, sift.toModifyBC, channels, n);
    EnsembleSettings settings;
    initEnsembleSettings(&settings);
    settings.toModifyBC = sift.toModifyBC;
    settings.typeSpline = sift.typeSpline;
    settings.numIMF = sift.numIMF;
    settings.numIteration = sift.numIteration;
    settings.autoIMF = sift.autoIMF;
    settings.noiseStrength = noiseStrength;
    settings.ensembleSize = ensembleSize;
    settings.seed = seed;
    settings.pairs = pairs ? 1 : 0;
    settings.numThreads = threads;
    // Only a record that asks for more than runEmd's fixed passes goes in,
    // so that the plain members keep the scheduler of runEmd's.
    settings.sift = record ? &sift : nullptr;
    Signals members;
    if (!noise.is_none()) {
        // The cast may build a converted copy, and `members` owns whichever array results. It is
        // declared outside this block because settings.noise points into it during the run and
        // again when an overflow message is made.
        members = noise.cast<Signals>();
        // One row for each ensemble member: an ensemble of 100 over 1000 samples needs a (100,
        // 1000) array. Checked here because only a bare pointer, without a size, goes into the
        // record.
        if (members.ndim() != 2 || members.shape(1) != n || members.shape(0) != ensembleSize) {
            throw py::type_error("velsift._velsift: noise of E rows of N samples");
        }
        settings.noise = members.data();
    }
    // Any method other than 0 selects CEEMDAN.
    const EnsembleMethod kind = method == 0 ? EnsembleMethod::Eemd : EnsembleMethod::Ceemdan;
    Interrupt interrupt;
    // Unlike sift(), the check is set for a single channel too, since progress is reported from
    // within a channel's run.
    settings.progress = checkSignalsInProgress;
    settings.progressContext = &interrupt;
    const py::ssize_t imfCount = sift.numIMF - 1;
    Signals imfs = zeros({channels, imfCount, n});
    Signals residual = zeros({channels, n});
    EnsembleChannelsStatus status;
    {
        py::gil_scoped_release unlocked;
        status = ensembleChannels(kind, settings, channels, n, signals.data(), imfs.mutable_data(),
                                  residual.mutable_data());
    }
    // On success the channel is -1 and this text goes unused; the cases that use it come with the
    // index of the channel that failed.
    const std::string where =
        channels > 1 ? " (channel " + std::to_string(status.channel) + ")" : "";
    switch (status.status) {
    case VELSIFT_STATUS_OK:
        break;
    case VELSIFT_STATUS_CANCELLED:
        raiseInterrupt(interrupt);
    case VELSIFT_STATUS_OUT_OF_MEMORY:
        raiseOutOfMemory();
    case VELSIFT_STATUS_NOT_FINITE:
        // Passes the failing channel's own row: channel 2 of signals with N = 1000 starts at
        // sample 2000. The noise count is E * N, the size checked above.
        raiseValue(ensembleOverflowMessage(
                       kind, signals.data() + (size_t)status.channel * (size_t)n, (size_t)n,
                       noiseStrength, settings.noise, (size_t)ensembleSize * (size_t)n) +
                   where);
    default:
        throw std::runtime_error(reason(kMessageEnsembleInternal) + where);
    }
    return py::make_tuple(imfs, residual);
}

}  // namespace

// The record's dtype is registered at import because sift() needs it to create its `modes` array;
// a field added to the list becomes visible to Python under its own name. The functions' argument
// names are part of the interface, as callers may pass them as keywords. defineHht adds the
// Hilbert-Huang calls to this same module.
PYBIND11_MODULE(_velsift, m)
{
    // sift()'s report of each IMF, a structured array with the record's fields.
    PYBIND11_NUMPY_DTYPE(SiftModeReport, passes, reason, extrema, crossings, meanEnvelopeEnergy,
                         relativeTolerance);
    m.doc() = "velsift's engine for the velsift package; call velsift.emd, eemd, ceemdan and hht.";
    m.attr("version") = VELSIFT_VERSION;
    m.attr("max_threads") = VELSIFT_MAX_THREADS;
    // One limit for each end condition, in the order none, extrapolate, mirror, since the limit
    // depends on the condition.
    m.attr("max_signal_length") = py::make_tuple(maxSignalLength(VELSIFT_BC_NONE),
                                                 maxSignalLength(VELSIFT_BC_EXTRAPOLATE),
                                                 maxSignalLength(VELSIFT_BC_MIRROR));
    m.def("sift", &sift, py::arg("signals"), py::arg("settings"), py::arg("threads"),
          "runSift on each row: (imfs, residual, written, reasons, modes).");
    m.def("sift_seconds", &siftSeconds, py::arg("signals"), py::arg("settings"),
          py::arg("threads"), py::arg("repeats"),
          "The seconds of each of `repeats` runs of sift()'s engine work alone.");
    m.def("ensemble", &ensemble, py::arg("method"), py::arg("signals"), py::arg("settings"),
          py::arg("record"),
          py::arg("noise_strength"), py::arg("ensemble_size"), py::arg("seed"),
          py::arg("noise"), py::arg("pairs"), py::arg("threads"),
          "runEemd (method 0) or runCeemdan (1) on each row: (imfs, residual).");
    defineHht(m);
}
