// Whether a decomposition fits the memory available, counted from the
// libraries' own figures (workspaceBytes, eemdBytes, ceemdanBytes) and the
// command line's buffers; a refusal names what drives the size and what
// would fit.
#ifndef VELSIFT_CLI_MEMORY_FIT_H
#define VELSIFT_CLI_MEMORY_FIT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <velsift/velsift_ensemble.h>
#include <velsift/velsift_sift.h>

// Empty when runEmd of n samples into numColumns columns, with its own
// workspace for `toModifyBC`, fits `available` beside the tool's `toolBytes`
// (toolMemoryNeeded); else the refusal.
std::string emdMemoryRefusal(size_t n, size_t numColumns, int toModifyBC, uint64_t toolBytes,
                             uint64_t available);

// What runSift of n samples under `settings` allocates beyond the workspace
// runEmd would (the library's siftBytes).
uint64_t siftScratchBytes(size_t n, const SiftSettings &settings);

// An ensemble run as the command line makes it.
struct EnsembleRun {
    EnsembleSettings settings;  // as passed to runEemd or runCeemdan
    bool ceemdan = false;
    size_t n = 0;
    uint64_t toolBytes = 0;      // toolMemoryNeeded
    std::string noiseFile;       // "": generated noise; else its E x N doubles are held
};

// The worker threads the library takes for E members and numThreads as in
// EnsembleSettings (0 or below: all cores).
int ensembleThreads(int members, int numThreads);

// The bytes the run holds with `members` members on `threads` threads (as
// numThreads), saturating at UINT64_MAX (also where the library cannot
// address the size).
uint64_t ensembleMemoryNeeded(const EnsembleRun &run, int members, int threads);

// Empty when the run fits `available`, else the refusal: its size, and the
// largest --threads or --ensemble (the --noise file's columns) that would
// fit, or, when not even one member fits, that a shorter signal or fewer
// --imfs is needed.
std::string ensembleMemoryRefusal(const EnsembleRun &run, uint64_t available);

#endif
