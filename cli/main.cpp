// velsift: the command line. Reads a signal, checks the options with the same
// argument logic as the MEX entry, decomposes, and writes CSV or a summary.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include <velsift/velsift.h>
#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>
#include "arguments/emd_arguments.h"
#include "cli/csv_writer.h"
#include "cli/hht_mode.h"
#include "cli/ensemble_progress.h"
#include "cli/memory.h"
#include "cli/memory_fit.h"
#include "cli/options.h"
#include "cli/output_file.h"
#include "cli/overflow_message.h"
#include "cli/printable.h"
#include "cli/progress_bar.h"
#include "cli/sift_options.h"
#include "cli/signal_input.h"
#include "cli/stop_signals.h"
#include "cli/summary.h"
#include "cli/zeroed_buffer.h"

namespace {

constexpr int kExitError = 2;

// The signal that stopped an ensemble: the process ends by it once run() has
// cleaned up (the temporary output removed, the progress bar cleared).
int gStoppedBy = 0;

int fail(const std::string &message)
{
    std::fprintf(stderr, "velsift: %s\n", message.c_str());
    return kExitError;
}

// The argument logic's messages are shown as they stand.
int failPlan(const char *message)
{
    const size_t n = std::strlen(message);
    std::fputs(message, stderr);
    if (n == 0 || message[n - 1] != '\n') std::fputc('\n', stderr);
    return kExitError;
}

// Flushed at once, so that a failed write (a full disk, a closed pipe) is
// reported rather than lost at exit.
int printToStandardOutput(const char *text)
{
    errno = 0;
    if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    const int code = errno != 0 ? errno : EIO;
    return fail(std::string("cannot write standard output: ") + std::strerror(code));
}

const char *checkValues(const Options &options, size_t n, EmdCallPlan &plan)
{
    EmdArgumentValues values;
    values.toModifyBC = options.toModifyBC;
    values.typeSpline = plannedSpline(options);
    values.numIMF = options.numIMF;
    values.numIteration = options.numIteration;
    values.signalRows = 1;
    values.signalColumns = n;
    return planEmdCall(&values, &plan);
}

// Empty when every sample is finite, else the refusal naming the first one
// that is not, counted from 1 as the input's numbers are read.
std::string nonFiniteSampleError(const std::vector<double> &signal, const char *method)
{
    for (size_t i = 0; i < signal.size(); ++i) {
        const double v = signal[i];
        if (std::isfinite(v)) continue;
        const char *what = std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
        return "sample " + std::to_string(i + 1) + " of the signal is " + what +
               ": --method " + method + " needs every sample finite";
    }
    return std::string();
}

// The --noise file, member by member (member i's samples at i * n), and
// its member count; false with the message when it cannot serve n samples.
bool readNoise(const std::string &path, size_t n, std::vector<double> &noise, size_t &members,
               std::string &error)
{
    InputLayout layout;
    layout.table = true;
    std::vector<double> rows;
    size_t width = 0;
    if (!readSignal(path, rows, error, kReadChunkBytes, layout, &width)) {
        error = "--noise " + quoted(path) + ": " + error;
        return false;
    }
    const size_t lines = width > 0 ? rows.size() / width : 0;
    if (lines != n) {
        error = "--noise " + quoted(path) + " has " + std::to_string(lines) +
                " rows, not the signal's " + std::to_string(n);
        return false;
    }
    if (n > 0 && width > (size_t)INT32_MAX) {
        error = "--noise " + quoted(path) + " has more than 2147483647 columns";
        return false;
    }
    if (!samplesAreFinite(rows.data(), rows.size())) {
        error = "--noise " + quoted(path) + " holds a value that is not finite";
        return false;
    }
    members = width;
    noise.assign(rows.size(), 0.0);
    for (size_t r = 0; r < lines; ++r) {
        for (size_t c = 0; c < width; ++c) noise[c * n + r] = rows[r * width + c];
    }
    return true;
}

int run(int argc, char **argv)
{
    Options options;
    std::string error;
    switch (parseOptions(argc, argv, options, error)) {
    case Action::Fail:
        return fail(error);
    case Action::Help:
        return printToStandardOutput(helpText());
    case Action::Version:
        return printToStandardOutput((std::string("velsift ") + VELSIFT_VERSION + "\n").c_str());
    case Action::Run:
        break;
    }
    if (options.hhtMethod != 0) return runHhtMode(options);

    // The option values are checked before reading, so that a bad option is
    // reported at once instead of after a long input (the length check needs
    // the input, and comes after the others anyway).
    EmdCallPlan plan;
    if (const char *message = checkValues(options, 0, plan)) return failPlan(message);

    // A bare velsift at a terminal would wait without a word: it says what
    // it waits for, on standard error, and reads the numbers typed, as sort
    // does. Given '-', standard input was asked for.
    if (options.input.empty() && !options.quiet && ::isatty(STDIN_FILENO) == 1) {
        std::fputs(kReadingTheTerminal, stderr);
    }
    std::vector<double> signal;
    if (!readSignal(options.input, signal, error, kReadChunkBytes, options.layout)) {
        return fail(error);
    }
    error = signalLengthError(options, signal.size());
    if (!error.empty()) return fail(error);
    if (const char *message = checkValues(options, signal.size(), plan)) return failPlan(message);

    const bool ensemble = options.method != Options::Method::Emd;
    const bool ceemdan = options.method == Options::Method::Ceemdan;
    // The noise is scaled by the signal's standard deviation, which one NaN
    // or infinity makes NaN in every member: refused, naming the first.
    if (ensemble) {
        error = nonFiniteSampleError(signal, ceemdan ? "ceemdan" : "eemd");
        if (!error.empty()) return fail(error);
    }
    std::vector<double> noise;
    size_t members = (size_t)options.ensembleSize;
    if (ensemble && !options.noiseFile.empty()) {
        if (!readNoise(options.noiseFile, signal.size(), noise, members, error)) return fail(error);
    }

    OutputFile output;
    if (!output.open(options.output, error)) return fail(error);
    if (plan.printNotice && !options.quiet) std::fputs(kNoticeAutomaticCount, stderr);

    const size_t n = signal.size();
    const size_t numColumns = (size_t)plan.numIMF;
    // Zero-filled like the MATLAB output, so that the columns after an early
    // stop read as zeros.
    ZeroedBuffer matrix;
    std::vector<double *> columns;
    int written = 0;
    // runSift's settings and report, with a stop rule option or pchip; the
    // report's entries are made once the run is known to fit.
    const bool throughSift = runsThroughRunSift(options);
    const SiftSettings sift = siftSettings(options, plan);
    std::vector<SiftModeReport> modes;
    SiftReport report = {0, 0, 0, nullptr};
    if (n > 0 && numColumns > 0) {
        EnsembleSettings settings;
        initEnsembleSettings(&settings);
        settings.toModifyBC = plan.toModifyBC;
        settings.typeSpline = plan.typeSpline;
        settings.numIMF = plan.numIMF;
        settings.numIteration = plan.numIteration;
        settings.autoIMF = plan.autoIMF;
        settings.noiseStrength = options.noiseStrength;
        settings.ensembleSize = (int)members;
        settings.seed = options.seed;
        settings.noise = noise.empty() ? nullptr : noise.data();
        settings.pairs = options.pairs ? 1 : 0;
        settings.numThreads = options.threads;
        // The members are runSift's wherever the plain run would be.
        if (throughSift) settings.sift = &sift;
        // All the run will hold (the tool's signal, matrix, column pointers
        // and writer's buffers, and what the library allocates) must fit
        // before the matrix is made: past that the system would end the
        // process instead of refusing an allocation.
        const uint64_t toolBytes =
            toolMemoryNeeded(n, signal.capacity(), numColumns, !options.summary);
        const uint64_t available = memoryAvailable();
        if (ensemble) {
            EnsembleRun run;
            run.settings = settings;
            run.ceemdan = ceemdan;
            run.n = n;
            run.toolBytes = toolBytes;
            run.noiseFile = options.noiseFile;
            error = ensembleMemoryRefusal(run, available);
        } else {
            const uint64_t scratch =
                throughSift ? saturatedAdd(siftScratchBytes(n, sift),
                                           saturatedProduct(numColumns, sizeof(SiftModeReport)))
                            : 0;
            error = emdMemoryRefusal(n, numColumns, plan.toModifyBC,
                                     saturatedAdd(toolBytes, scratch), available);
        }
        if (!error.empty()) return fail(error);
        if (!matrix.allocate(n * numColumns)) return fail("out of memory");
        columns.resize(numColumns);
        if (throughSift) {
            modes.resize(numColumns - 1);
            report.capacity = (int)modes.size();
            report.modes = modes.empty() ? nullptr : modes.data();
        }
        for (size_t c = 0; c < numColumns; ++c) columns[c] = matrix.data() + c * n;
        // runEmd leaves the residue in the signal: its finiteness and its
        // magnitude, for a message about an overflow, are taken first.
        const int signalFinite = samplesAreFinite(signal.data(), n);
        OverflowFacts overflow;
        overflow.method = ceemdan ? Decomposition::Ceemdan
                                  : (ensemble ? Decomposition::Eemd : Decomposition::Emd);
        overflow.n = n;
        overflow.largestSample = largestMagnitude(signal.data(), n);
        overflow.strength = options.noiseStrength;
        overflow.suppliedNoise = !noise.empty();
        overflow.largestNoise = largestMagnitude(noise.data(), noise.size());
        int status;
        if (ensemble) {
            {
                // A stop signal makes the callback ask the call to stop; the
                // bar is cleared, and returning removes -o's temporary,
                // before the process ends by the signal.
                StopOnSignals stop;
                const bool showBar = !options.quiet && ::isatty(STDERR_FILENO) == 1;
                ProgressBar bar(showBar, STDERR_FILENO, ceemdan ? "decompositions" : "members");
                settings.progress = showBar ? &drawProgressOrStop : &pollStop;
                settings.progressContext = &bar;
                status = (ceemdan ? runCeemdan : runEemd)(VELSIFT_CALL_GUARD, &settings,
                                                          plan.signalLength, signal.data(),
                                                          columns.data());
                bar.finish();
                gStoppedBy = StopOnSignals::received();
            }
            if (gStoppedBy != 0) return kExitError;
            written = plan.numIMF;
        } else if (throughSift) {
            status = runSift(VELSIFT_CALL_GUARD, &sift, plan.signalLength, signal.data(),
                             columns.data(), &report, nullptr);
            written = report.columnsWritten;
        } else {
            status = runEmd(VELSIFT_CALL_GUARD, plan.toModifyBC, plan.typeSpline, plan.numIMF,
                            plan.numIteration, plan.autoIMF, plan.signalLength, signal.data(),
                            &written, columns.data(), nullptr);
        }
        if (status == VELSIFT_STATUS_OUT_OF_MEMORY) return fail("out of memory");
        if (status == VELSIFT_STATUS_NOT_FINITE) return fail(overflowMessage(overflow));
        if (status != VELSIFT_STATUS_OK) return fail("the decomposition refused its arguments");
        if (!decompositionIsFinite(signalFinite, columns.data(), written, n)) {
            return fail(overflowMessage(overflow));
        }
    }

    bool ok;
    if (options.summary) {
        std::string table;
        if (ensemble) {
            table = formatEnsembleSummary(columns.data(), plan.numIMF, n, ceemdan);
        } else if (options.sift) {
            table = formatSiftSummary(columns.data(), report, sift, n);
        } else {
            table = formatSummary(columns.data(), written, plan.numIMF, n);
        }
        ok = writeAll(output.fd(), table.data(), table.size());
    } else {
        ok = writeCsv(output.fd(), columns.data(), numColumns, n);
    }
    if (!ok) {
        const int code = errno;
        return fail("cannot write " + output.name() + ": " + std::strerror(code));
    }
    if (!output.commit(error)) return fail(error);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Nothing may escape: a failed allocation in the tool's own buffers is
    // reported like the core's.
    try {
        const int code = run(argc, argv);
        if (gStoppedBy != 0) endBySignal(gStoppedBy);
        return code;
    } catch (const std::bad_alloc &) {
        return fail("out of memory");
    } catch (const std::exception &e) {
        return fail(std::string("internal error: ") + e.what());
    }
}
