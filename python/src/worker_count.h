// How many threads a call over `tasks` independent pieces starts.
#ifndef VELSIFT_PYTHON_WORKER_COUNT_H
#define VELSIFT_PYTHON_WORKER_COUNT_H

#include <algorithm>
#include <thread>

// `threads` 0 (or below) is every core; never more than the tasks.
inline long long workerCount(int threads, long long tasks)
{
    long long t = threads > 0 ? threads : (long long)std::thread::hardware_concurrency();
    return std::max(1LL, std::min(t, tasks));
}

#endif
