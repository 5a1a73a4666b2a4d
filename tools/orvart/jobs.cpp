/*
 * Spreads the jobs over one to eight threads that share one atomic counter, so each index is taken
 * once; a failure is recorded but doesn't stop the remaining jobs.
 */
#include "jobs.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace art {

bool RunJobs(const std::vector<Job>& jobs)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    std::mutex printing;
    auto worker = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            std::string err;
            if (!jobs[i](err)) {
                ok = false;
                const std::lock_guard<std::mutex> lock(printing);
                fprintf(stderr, "orvart: %s\n", err.c_str());
            }
        }
    };
    // hardware_concurrency may answer 0 when unknown; the clamp keeps one worker.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (std::thread& t : threads) t.join();
    return ok;
}

}  // namespace art
