// The workers of a batch and the records they send. A job is taken from a
// counter the workers share; each record is one write on the worker's
// socket, and the word that the files are taken over comes back on it.
#include "cli/batch_workers.h"

#include "cli/batch_commits.h"
#include "replace/remove_on_signal.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kNoMoreJobs = ~0u; // a worker's last record: it takes no more

// How a worker sends a record; its lines and its saved file's fields follow.
struct RecordHeader {
    uint32_t job;
    int32_t status;
    uint32_t messages;
    uint32_t deferredSize;
};

struct Worker {
    pid_t pid;
    int socket;   // this program's end
    bool reading; // false once it has said all it will
};

Worker workers[kMaxWorkers];
int workerCount;

// The next job to take, in memory all the workers share.
std::atomic<uint32_t> *nextJob;

// Records that came before their turn.
std::vector<JobRecord> arrived;
std::vector<bool> hasArrived;

bool writeAll(int fd, const char *bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char *bytes, size_t count) {
    while (count > 0) {
        ssize_t n = read(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool sendRecord(int out, uint32_t job, const JobRecord &record) {
    RecordHeader header = {job, record.status, static_cast<uint32_t>(record.messages.size()),
                           static_cast<uint32_t>(record.deferred.size())};
    std::string bytes(reinterpret_cast<const char *>(&header), sizeof header);
    bytes += record.messages;
    bytes += record.deferred;
    return writeAll(out, bytes.data(), bytes.size());
}

// The worker's life: jobs taken in turn until none is left, one record each.
[[noreturn]] void work(const std::vector<CliJob> &jobs, const std::vector<bool> &here, int out,
                       RunJobFunction run) {
    int capture = openCapture();
    if (capture < 0) _exit(1);
    dup2(capture, STDERR_FILENO);
    deferSaves(true);
    // The program that takes the files over is gone: they will never be renamed.
    removeTemporaryFileOnBrokenPipe();
    bool sent = true;
    for (uint32_t j; sent && (j = nextJob->fetch_add(1)) < jobs.size();) {
        if (here[j]) continue;
        JobRecord record = runDeferred(jobs[j], capture, run);
        // Kept in this process's table too, so that a signal removes it
        // here if it has not been renamed. The record's first two fields
        // name it and its target (sendDeferred).
        if (!record.deferred.empty()) {
            const char *temp = record.deferred.c_str();
            (void)keepForGroup(0, temp, temp + std::strlen(temp) + 1);
        }
        sent = sendRecord(out, j, record);
    }
    if (!sent || !sendRecord(out, kNoMoreJobs, JobRecord{0, std::string(), std::string()})) {
        removeUncommitted();
        _exit(1);
    }
    // The files are this worker's until the program that started it has
    // renamed them: it sends a byte when it is done with them. If it ends
    // first (killed), the files that were never renamed are removed here.
    char done;
    ssize_t n;
    while ((n = read(out, &done, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) removeUncommitted();
    _exit(0);
}

// Starts one worker; false when it could not.
bool start(const std::vector<CliJob> &jobs, const std::vector<bool> &here, RunJobFunction run) {
    // Both ways: the records one way, the word that they are done with the other.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (pid == 0) {
        close(ends[0]);
        // The other workers' sockets close only when no worker holds them.
        for (int k = 0; k < workerCount; ++k)
            close(workers[k].socket);
        work(jobs, here, ends[1], run);
    }
    close(ends[1]);
    workers[workerCount++] = {pid, ends[0], true};
    return true;
}

// Reads the next record of a worker into its place; a worker that ended, or
// said it takes no more jobs, is read no more.
void readRecord(Worker &worker) {
    RecordHeader header;
    JobRecord record = {0, std::string(), std::string()};
    bool whole = readAll(worker.socket, reinterpret_cast<char *>(&header), sizeof header);
    if (whole) {
        record.status = header.status;
        record.messages.resize(header.messages);
        record.deferred.resize(header.deferredSize);
        whole = readAll(worker.socket, &record.messages[0], record.messages.size()) &&
                readAll(worker.socket, &record.deferred[0], record.deferred.size());
    }
    if (!whole || header.job >= arrived.size()) {
        // Its socket stays open for the word at the end; it is only not read.
        worker.reading = false;
        return;
    }
    arrived[header.job] = std::move(record);
    hasArrived[header.job] = true;
}

// Waits until some worker has a record (or has ended), and reads it.
bool readSome() {
    pollfd fds[kMaxWorkers];
    int polled[kMaxWorkers];
    int count = 0;
    for (int k = 0; k < workerCount; ++k)
        if (workers[k].reading) {
            fds[count] = {workers[k].socket, POLLIN, 0};
            polled[count++] = k;
        }
    if (count == 0) return false;
    int ready;
    while ((ready = poll(fds, static_cast<nfds_t>(count), -1)) < 0 && errno == EINTR) {
    }
    if (ready < 0) return false;
    for (int i = 0; i < count; ++i)
        if (fds[i].revents != 0) readRecord(workers[polled[i]]);
    return true;
}

} // namespace

bool startWorkers(const std::vector<CliJob> &jobs, const std::vector<bool> &here, size_t count,
                  RunJobFunction run) {
    void *shared =
        mmap(nullptr, sizeof *nextJob, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    nextJob = new (shared) std::atomic<uint32_t>(0);
    arrived.assign(jobs.size(), JobRecord{0, std::string(), std::string()});
    hasArrived.assign(jobs.size(), false);
    workerCount = 0;
    for (size_t k = 0; k < count && workerCount < kMaxWorkers; ++k)
        if (!start(jobs, here, run)) break;
    return workerCount > 0;
}

bool takeRecord(size_t index, JobRecord &record, bool &taken) {
    taken = true;
    while (!hasArrived[index])
        if (!readSome()) {
            // No worker is left to take it, so none will.
            taken = index < nextJob->load();
            return false;
        }
    record = std::move(arrived[index]);
    hasArrived[index] = false;
    return true;
}

void stopWorkers() {
    // Every worker hears first, then all are waited for: they end side by
    // side, not one after the other.
    for (int k = 0; k < workerCount; ++k) {
        // A worker that ended has nothing to hear: no SIGPIPE for this program.
        char done = 1;
        (void)send(workers[k].socket, &done, 1, MSG_NOSIGNAL);
        close(workers[k].socket);
    }
    for (int k = 0; k < workerCount; ++k) {
        int status;
        while (waitpid(workers[k].pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    workerCount = 0;
}
