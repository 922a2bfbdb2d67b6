// The workers of a batch and the records they leave. A job is taken from a
// counter the workers share; a record is put in the job's place, where the
// program's own thread waits for it.
#include "cli/batch_workers.h"

#include "cli/batch_commits.h"
#include "replace/remove_on_signal.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

struct Worker {
    std::unique_ptr<FlipContext> flip; // over 5 MiB: never on a stack
    std::thread thread;
};

std::vector<Worker> workers;

std::atomic<size_t> nextJob;

// The records in the jobs' places, whether each has come, and the one the
// program's own thread waits for: only its record wakes that thread.
std::mutex lock;
std::condition_variable arrival;
std::vector<JobRecord> arrived;
std::vector<bool> hasArrived;
size_t awaited;

void leave(size_t index, JobRecord &&record) {
    bool awake;
    {
        std::lock_guard<std::mutex> held(lock);
        arrived[index] = std::move(record);
        hasArrived[index] = true;
        awake = index == awaited;
    }
    if (awake) arrival.notify_one();
}

// A worker's life: jobs taken in turn until none is left, one record each.
void work(FlipContext &flip, const std::vector<CliJob> &jobs, const std::vector<bool> &here,
          const std::vector<size_t> &order, RunJobFunction run) {
    for (size_t k; (k = nextJob.fetch_add(1)) < order.size();) {
        size_t j = order[k];
        if (here[j]) continue;
        JobRecord record = runDeferred(flip, jobs[j], run);
        // The saved file waits for its turn in a place of its own, where a
        // signal finds it; the record's first field names it (sendDeferred).
        if (!record.lines.deferred.empty()) handOver(j, record.lines.deferred.c_str());
        leave(j, std::move(record));
    }
}

// A worker's context, started as every job's is; null when out of memory.
std::unique_ptr<FlipContext> makeContext() {
    std::unique_ptr<FlipContext> flip(new (std::nothrow) FlipContext);
    if (flip) startFlipContext(*flip);
    return flip;
}

} // namespace

bool startWorkers(const std::vector<CliJob> &jobs, const std::vector<bool> &here,
                  const std::vector<size_t> &order, size_t count, RunJobFunction run) {
    if (!awaitHandOvers(jobs.size())) return false;
    nextJob.store(0);
    arrived.assign(jobs.size(), JobRecord{0, JobLines{}});
    hasArrived.assign(jobs.size(), false);
    awaited = jobs.size();
    workers.clear();
    workers.reserve(count);
    // The workers leave the signals that end the program to its own thread.
    sigset_t before;
    blockEndingSignals(before);
    for (size_t k = 0; k < count; ++k) {
        std::unique_ptr<FlipContext> flip = makeContext();
        if (!flip) break;
        try {
            std::thread thread(work, std::ref(*flip), std::cref(jobs), std::cref(here),
                               std::cref(order), run);
            workers.push_back({std::move(flip), std::move(thread)});
        } catch (const std::system_error &) {
            break;
        }
    }
    restoreSignals(before);
    if (workers.empty()) forgetHandOvers();
    return !workers.empty();
}

JobRecord takeRecord(size_t index) {
    std::unique_lock<std::mutex> held(lock);
    awaited = index;
    arrival.wait(held, [index] { return bool(hasArrived[index]); });
    hasArrived[index] = false;
    return std::move(arrived[index]);
}

void stopWorkers() {
    for (Worker &worker : workers)
        worker.thread.join();
    workers.clear();
    forgetHandOvers();
}
