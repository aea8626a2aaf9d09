// Starting a call's worker threads behind a gate.
#ifndef VELSIFT_ENSEMBLE_GATED_START_H
#define VELSIFT_ENSEMBLE_GATED_START_H

#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace velsift {

// Starts up to `count` threads running serve(t), t = 0 .. count - 1, with
// `gate` held: each worker locks it once before it works, so none runs
// until all are started. A thread started while the ones before it already
// run costs about ten times as much (0.3 ms against 0.03 here): its stack's
// mapping has to reach every processor that runs a thread of the process.
// Stops at the first thread the system cannot start; `workers` holds those
// that did.
template <class Serve>
void startBehindGate(std::mutex &gate, std::vector<std::thread> &workers, int count, Serve serve)
{
    std::lock_guard<std::mutex> held(gate);
    for (int t = 0; t < count; ++t) {
        try {
            workers.emplace_back(serve, t);
        } catch (const std::system_error &) {
            break;
        } catch (const std::bad_alloc &) {
            break;
        }
    }
}

}  // namespace velsift

#endif  // VELSIFT_ENSEMBLE_GATED_START_H
