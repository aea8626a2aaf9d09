// velsift: the command line. Reads a signal, checks the options with the same
// argument logic as the MEX entry, decomposes, and writes CSV or a summary.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "csv_writer.h"
#include "emd_arguments.h"
#include "memory.h"
#include "options.h"
#include "output_file.h"
#include "signal_input.h"
#include "summary.h"
#include "velsift.h"
#include "zeroed_buffer.h"

namespace {

constexpr int kExitError = 2;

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
    values.typeSpline = options.typeSpline;
    values.numIMF = options.numIMF;
    values.numIteration = options.numIteration;
    values.signalRows = 1;
    values.signalColumns = n;
    return planEmdCall(&values, &plan);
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

    // The option values are checked before reading, so that a bad option is
    // reported at once instead of after a long input (the length check needs
    // the input, and comes after the others anyway).
    EmdCallPlan plan;
    if (const char *message = checkValues(options, 0, plan)) return failPlan(message);

    std::vector<double> signal;
    if (!readSignal(options.input, signal, error, kReadChunkBytes, options.layout)) {
        return fail(error);
    }
    error = signalLengthError(options, signal.size());
    if (!error.empty()) return fail(error);
    if (const char *message = checkValues(options, signal.size(), plan)) return failPlan(message);

    OutputFile output;
    if (!output.open(options.output, error)) return fail(error);
    if (plan.printNotice) std::fputs(kNoticeAutomaticCount, stderr);

    const size_t n = signal.size();
    const size_t numColumns = (size_t)plan.numIMF;
    // Zero-filled like the MATLAB output, so that the columns after an early
    // stop read as zeros.
    ZeroedBuffer matrix;
    std::vector<double *> columns;
    int written = 0;
    if (n > 0 && numColumns > 0) {
        // All the run will hold (the signal, the matrix, its column pointers,
        // the core's workspace and the writer's buffers) must fit before the
        // matrix is made: past that the system would end the process instead
        // of refusing an allocation.
        const uint64_t needed = runMemoryNeeded(n, signal.capacity(), numColumns, !options.summary);
        const uint64_t available = memoryAvailable();
        if (needed > available) {
            return fail("the decomposition of " + std::to_string(n) + " samples into " +
                        std::to_string(numColumns) + " columns needs about " +
                        std::to_string(needed) + " bytes, more than the " +
                        std::to_string(available) + " bytes of memory available");
        }
        if (!matrix.allocate(n * numColumns)) return fail("out of memory");
        columns.resize(numColumns);
        for (size_t c = 0; c < numColumns; ++c) columns[c] = matrix.data() + c * n;
        // runEmd leaves the residue in the signal: its finiteness is taken first.
        const int signalFinite = samplesAreFinite(signal.data(), n);
        const int status = runEmd(VELSIFT_CALL_GUARD, plan.toModifyBC, plan.typeSpline,
                                  plan.numIMF, plan.numIteration, plan.autoIMF,
                                  plan.signalLength, signal.data(), &written, columns.data(),
                                  nullptr);
        if (status == -1) return fail("out of memory");
        if (status != 1) return fail("the decomposition refused its arguments");
        if (!decompositionIsFinite(signalFinite, columns.data(), written, n)) {
            return fail(kMagnitudeTooLarge);
        }
    }

    bool ok;
    if (options.summary) {
        const std::string table = formatSummary(columns.data(), written, plan.numIMF, n);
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
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return fail("out of memory");
    } catch (const std::exception &e) {
        return fail(std::string("internal error: ") + e.what());
    }
}
