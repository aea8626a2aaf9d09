/*
 * Turns a table of samples into Hilbert-Huang amplitudes and frequencies, or into their marginal
 * spectrum, and writes the result as CSV. Data goes from the row-by-row input to one vector per
 * column, through the library call, into a table of output columns. Each stage ends the run with a
 * message if it fails. The output is opened only once the results exist, so a refused input or a
 * failed analysis never touches it.
 */
#include "cli/hht_mode.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <velsift/velsift_hht.h>
#include "cli/csv_writer.h"
#include "cli/output_file.h"
#include "cli/signal_input.h"

namespace {

int fail(const std::string &message)
{
    std::fprintf(stderr, "velsift: %s\n", message.c_str());
    return 2;
}

// The pointers borrow the columns' storage, so `columns` must outlive them and its vectors must
// not be resized meanwhile.
std::vector<const double *> pointers(const std::vector<std::vector<double>> &columns)
{
    std::vector<const double *> p;
    for (const std::vector<double> &c : columns) p.push_back(c.data());
    return p;
}

// The first column with a sample that is not finite, or whose samples are
// all equal, named for the user; empty when there is none.
std::string columnFault(const std::vector<std::vector<double>> &columns)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::vector<double> &x = columns[c];
        bool varies = false;
        for (size_t r = 0; r < x.size(); ++r) {
            // Tested before the comparison below, so x[0] is known to be finite there; a NaN would
            // compare unequal to itself and pass as variation.
            if (!std::isfinite(x[r])) {
                const char *what = std::isnan(x[r]) ? "nan" : (x[r] > 0 ? "inf" : "-inf");
                return "row " + std::to_string(r + 1) + " of column " + std::to_string(c + 1) +
                       " is " + what + ": --hht needs every sample finite";
            }
            if (x[r] != x[0]) varies = true;
        }
        // Columns of fewer than 3 samples are not called constant here; they go on to hhtRefusal.
        if (!varies && x.size() >= 3) {
            return "column " + std::to_string(c + 1) +
                   " is constant and has no frequency (velsift writes columns of zeros after "
                   "a decomposition that stopped early: leave them out with fewer --imfs)";
        }
    }
    return std::string();
}

}  // namespace

int runHhtMode(const Options &options)
{
    // Every field of a table, or the one --column chooses.
    InputLayout layout = options.layout;
    // With a chosen column, readSignal gets no width pointer and `width` keeps its initial 1.
    layout.table = layout.column == 0;
    std::vector<double> rows;
    size_t width = 1;
    std::string error;
    if (!readSignal(options.input, rows, error, kReadChunkBytes, layout,
                    layout.table ? &width : nullptr)) {
        return fail(error);
    }
    // The width test also protects the division below.
    if (rows.empty() || width == 0) return fail("--hht: the input holds no samples");
    const size_t n = rows.size() / width;
    // Both counts are cast to int for the library calls.
    if (width > (size_t)INT32_MAX || n > (size_t)INT32_MAX) {
        return fail("--hht: the table is too large");
    }
    // Row r, column c sits at r * width + c: with width 3, the third field of the second row is
    // rows[5].
    std::vector<std::vector<double>> columns(width, std::vector<double>(n));
    for (size_t r = 0; r < n; ++r) {
        for (size_t c = 0; c < width; ++c) columns[c][r] = rows[r * width + c];
    }
    // Assigning an empty vector releases the storage, which clear() would keep, before the result
    // columns are allocated.
    rows = std::vector<double>();

    HhtSettings settings;
    initHhtSettings(&settings);
    settings.method = options.hhtMethod;
    settings.sampleRate = options.sampleRate;
    settings.toModifyBC = options.toModifyBC;
    settings.typeSpline = options.typeSpline;
    const std::vector<const double *> in = pointers(columns);
    const int k = (int)width;
    // Runs ahead of hhtRefusal so that the message can name the row and column at fault.
    error = columnFault(columns);
    if (!error.empty()) return fail("--hht: " + error);
    if (const char *why = hhtRefusal(VELSIFT_CALL_GUARD, &settings, k, (int)n, in.data())) {
        return fail(std::string("--hht: ") + why);
    }
    std::vector<std::vector<double>> amplitude(width, std::vector<double>(n));
    std::vector<std::vector<double>> frequency(width, std::vector<double>(n));
    std::vector<double *> a, f;
    for (size_t c = 0; c < width; ++c) {
        a.push_back(amplitude[c].data());
        f.push_back(frequency[c].data());
    }
    const int status =
        runHht(VELSIFT_CALL_GUARD, &settings, k, (int)n, in.data(), a.data(), nullptr, f.data());
    if (status == VELSIFT_STATUS_OUT_OF_MEMORY) return fail("out of memory");
    if (status == VELSIFT_STATUS_NOT_FINITE) {
        return fail("--hht: an amplitude or frequency overflowed (samples or --sample-rate near "
                    "the end of the double range)");
    }
    if (status != VELSIFT_STATUS_OK) return fail("--hht: the analysis refused its arguments");

    // The table to write: a, f of each column, or the bins and the marginal.
    std::vector<std::vector<double>> table;
    if (options.marginal) {
        HhtSpectrumSettings spectrum;
        initHhtSpectrumSettings(&spectrum, options.sampleRate);
        const int bins = hhtBinCount(&spectrum);
        table.assign(2, std::vector<double>((size_t)bins));
        for (int m = 0; m < bins; ++m) table[0][(size_t)m] = spectrum.fmin + m * spectrum.resolution;
        const std::vector<const double *> fc = pointers(frequency), ac = pointers(amplitude);
        // A negative result is reported as lack of memory, zero as an overflow.
        const int done = hhtMarginal(&spectrum, k, (int)n, fc.data(), ac.data(), table[1].data());
        if (done < 0) return fail("out of memory");
        if (done == 0) {
            return fail("--hht: an amplitude overflowed (it reaches beyond the double range)");
        }
    } else {
        for (size_t c = 0; c < width; ++c) {
            // Input column c fills output columns 2c and 2c + 1; moving avoids a second copy of
            // the results.
            table.push_back(std::move(amplitude[c]));
            table.push_back(std::move(frequency[c]));
        }
    }
    OutputFile output;
    if (!output.open(options.output, error)) return fail(error);
    const std::vector<const double *> out = pointers(table);
    if (!writeCsv(output.fd(), out.data(), out.size(), table[0].size())) {
        // Saved first, because building the message may change errno.
        const int code = errno;
        return fail("cannot write " + output.name() + ": " + std::strerror(code));
    }
    // Returning before this point leaves the cleanup to OutputFile's destructor.
    if (!output.commit(error)) return fail(error);
    return 0;
}
