/*
 * Compares the bytes a decomposition needs with the bytes available and, where they do not
 * suffice, composes the refusal text. The library's figures pass through libraryBytes and are
 * added to the tool's own with saturating sums, so a size too large to count stays large instead
 * of wrapping to a small one. For an ensemble, the same byte count also drives the binary searches
 * for a smaller thread or member count to suggest.
 */
#include "cli/memory_fit.h"

#include <thread>

#include <velsift/velsift.h>
#include "cli/memory.h"
#include "cli/printable.h"

namespace {

// A negative figure becomes UINT64_MAX, whatever its value, and the saturating sums that follow
// keep it there.
uint64_t libraryBytes(long long bytes)
{
    return bytes < 0 ? UINT64_MAX : (uint64_t)bytes;
}

std::string tooLarge(size_t n, size_t numColumns, const std::string &how, uint64_t needed,
                     uint64_t available)
{
    return "the decomposition of " + std::to_string(n) + " samples into " +
           std::to_string(numColumns) + " columns" + how + " needs about " +
           std::to_string(needed) + " bytes, more than the " + std::to_string(available) +
           " bytes of memory available";
}

// The largest value in [low, high] for which fits() holds, 0 when none does;
// fits must hold for every value below one it holds for.
template <typename Fits>
long long largestFitting(long long low, long long high, Fits fits)
{
    if (low > high || !fits(low)) return 0;
    while (low < high) {
        // Rounding up makes the loop end: with low 3 and high 4, middle is 4, and either low or
        // high moves. Rounded down it would be 3, and low = middle could repeat forever.
        const long long middle = low + (high - low + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

std::string emdMemoryRefusal(size_t n, size_t numColumns, int toModifyBC, uint64_t toolBytes,
                             uint64_t available)
{
    const int endKnots = toModifyBC != VELSIFT_BC_NONE;
    // The size is checked before the cast, since an n above INT32_MAX does not fit the library's
    // int.
    const uint64_t workspace =
        n > (size_t)INT32_MAX ? UINT64_MAX : libraryBytes(workspaceBytes((int)n, endKnots));
    const uint64_t needed = saturatedAdd(toolBytes, workspace);
    if (needed <= available) return std::string();
    return tooLarge(n, numColumns, "", needed, available);
}

uint64_t siftScratchBytes(size_t n, const SiftSettings &settings)
{
    return n > (size_t)INT32_MAX ? UINT64_MAX : libraryBytes(siftBytes(&settings, (int)n));
}

int ensembleThreads(int members, int numThreads)
{
    // hardware_concurrency may return 0 when the count is unknown; the next line makes that 1.
    long long t = numThreads > 0 ? numThreads : (long long)std::thread::hardware_concurrency();
    if (t < 1) t = 1;
    if (t > VELSIFT_MAX_THREADS) t = VELSIFT_MAX_THREADS;
    if (t > members) t = members;
    return (int)t;
}

uint64_t ensembleMemoryNeeded(const EnsembleRun &run, int members, int threads)
{
    if (run.n > (size_t)INT32_MAX) return UINT64_MAX;
    // A copy, so that the searches can try other counts without changing the run.
    EnsembleSettings s = run.settings;
    s.ensembleSize = members;
    s.numThreads = threads;
    const long long library = (run.ceemdan ? ceemdanBytes : eemdBytes)(&s, (int)run.n);
    uint64_t bytes = saturatedAdd(run.toolBytes, libraryBytes(library));
    // A noise file adds n doubles a member: 1000 samples and 100 members hold 800,000 bytes.
    if (!run.noiseFile.empty()) {
        bytes = saturatedAdd(bytes, saturatedProduct(saturatedProduct(run.n, members),
                                                     sizeof(double)));
    }
    return bytes;
}

std::string ensembleMemoryRefusal(const EnsembleRun &run, uint64_t available)
{
    const int members = run.settings.ensembleSize;
    const int threads = ensembleThreads(members, run.settings.numThreads);
    const uint64_t needed = ensembleMemoryNeeded(run, members, threads);
    if (needed <= available) return std::string();

    const bool supplied = !run.noiseFile.empty();
    // With pairs, E stays even: the search runs over the pairs.
    const long long step = run.settings.pairs ? 2 : 1;
    // The search starts below the count just refused. With one thread the range 1 to 0 is empty,
    // and the result 0 means there is nothing to suggest.
    const long long fewerThreads = largestFitting(1, threads - 1, [&](long long t) {
        return ensembleMemoryNeeded(run, members, (int)t) <= available;
    });
    // Fewer members on as many threads as given: one member takes one thread.
    const long long fewerMembers = step * largestFitting(1, members / step - 1, [&](long long u) {
        // u counts pairs or single members: with pairs and 100 members it runs from 1 to 49, and a
        // result of 30 is reported as 60.
        return ensembleMemoryNeeded(run, (int)(u * step), run.settings.numThreads) <= available;
    });
    const std::string membersOption = supplied ? "a --noise file of " : "--ensemble ";
    const std::string membersUnit = supplied ? " columns" : "";

    std::string how = supplied ? " with the " + std::to_string(members) + " members of --noise " +
                                     quoted(run.noiseFile)
                               : " with --ensemble " + std::to_string(members);
    how += " on " + std::to_string(threads) + (threads == 1 ? " thread" : " threads");
    std::string message = tooLarge(run.n, run.settings.numIMF, how, needed, available);
    if (fewerThreads > 0 || fewerMembers > 0) {
        message += "; ";
        if (fewerThreads > 0) message += "--threads " + std::to_string(fewerThreads);
        if (fewerThreads > 0 && fewerMembers > 0) message += " or ";
        if (fewerMembers > 0) message += membersOption + std::to_string(fewerMembers) + membersUnit;
        return message + " would fit";
    }
    // A pair on two threads may not fit where it fits on one.
    if (step == 2 && threads > 1 && ensembleMemoryNeeded(run, 2, 1) <= available) {
        // The searches above lower one setting at a time; this case needs both lowered together.
        return message + "; --ensemble 2 with --threads 1 would fit";
    }
    return message + "; not even " + (step == 2 ? "one pair" : "one member") +
           " on one thread fits: it needs a shorter signal or fewer --imfs";
}
