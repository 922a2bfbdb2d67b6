// A run of many FILEs: what it spends its time on beyond the jobs themselves
// is the sync of each saved file, one after the other. So each job writes
// and closes its temporary file and leaves it, and the program syncs each
// file system once for a group of files, renames them into place in turn
// and syncs again (cli/batch_commits.h). Every file is the old one or the
// whole new one at every moment, and on the disk when its line is shown.
//
// With workers, each a process of its own (the song store is one per
// process), worker k takes jobs k, k + N, k + 2N... and sends a record of
// each; this program takes the records in the order of the jobs.
#include "cli/cli_batch.h"

#include "cli/batch_commits.h"
#include "cli/cli_platform.h"
#include "job/job_messages.h"
#include "replace/file_replace_posix.h"
#include "replace/remove_on_signal.h"
#include "shell/shown.h"
#include "smf/song_save.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

bool cliDeferring;

namespace {

// Files synced and renamed together; a larger group waits longer for its lines.
constexpr size_t kGroupSize = 256;

// What a job left for this program: its exit status (or kExitAsk), its
// lines, and the fields of its saved file, empty when it saved none.
struct Record {
    int status;
    std::string messages;
    std::string deferred;
};

// How a worker sends a record, in the order it runs its jobs.
struct RecordHeader {
    uint32_t job;
    int32_t status;
    uint32_t messages;     // the bytes of its lines that follow
    uint32_t deferredSize; // then the bytes of its saved file's fields
};

// The saved file's fields of the job running now.
std::string deferred;

// A finished job whose lines wait for its group's renames.
struct Held {
    std::string messages; // what the job said, its saved file's line apart
    int kept;             // the index of its saved file, or -1
    std::string outputName;
    std::string line;
};

std::vector<Held> held;
int heldResult;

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

// Saves are left for the group, and questions for their turn, while on.
void deferSaves(bool on) {
    cliDeferring = on;
    cliDeferQuestions = on;
    replaceDeferCommits(on);
}

// What the job at hand printed: standard error goes to a file of the
// process's own, emptied after each job. Most jobs print nothing there
// (a saved file's line travels with the file), so that costs one call.
std::string captured(int capture) {
    std::fflush(stderr);
    std::string text;
    off_t size = lseek(capture, 0, SEEK_CUR);
    if (size <= 0) return text;
    text.resize(static_cast<size_t>(size));
    ssize_t n = pread(capture, &text[0], text.size(), 0);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    if (ftruncate(capture, 0) != 0 || lseek(capture, 0, SEEK_SET) != 0) text += "\n";
    return text;
}

// Runs the job with its save deferred and what it says captured. Jobs left
// to their turn (a question) get a record that says so.
Record runDeferred(const CliJob &job, int capture, RunJobFunction run) {
    deferred.clear();
    int status = run(job);
    Record record = {status, captured(capture), deferred};
    if (status == kExitAsk) record.messages.clear();
    return record;
}

// A file of the process's own that standard error goes to; -1 when none
// could be made.
int openCapture() {
    std::FILE *file = std::tmpfile();
    return file ? fileno(file) : -1;
}

// The worker's life: its share of the jobs, one record each. Jobs left to
// the program that started it get a record that says so.
[[noreturn]] void work(const std::vector<CliJob> &jobs, const std::vector<bool> &here, size_t first,
                       size_t step, int out, RunJobFunction run) {
    int capture = openCapture();
    if (capture < 0) _exit(1);
    dup2(capture, STDERR_FILENO);
    deferSaves(true);
    // The program that takes the files over is gone: they will never be renamed.
    removeTemporaryFileOnBrokenPipe();
    for (size_t j = first; j < jobs.size(); j += step) {
        Record record = here[j] ? Record{kExitAsk, std::string(), std::string()}
                                : runDeferred(jobs[j], capture, run);
        // Kept in this process's table too, so that a signal removes it
        // here if it has not been renamed.
        if (!record.deferred.empty())
            (void)keepForGroup(replaceDeferredTemp(), replaceDeferredTarget());
        RecordHeader header = {static_cast<uint32_t>(j), record.status,
                               static_cast<uint32_t>(record.messages.size()),
                               static_cast<uint32_t>(record.deferred.size())};
        if (!writeAll(out, reinterpret_cast<const char *>(&header), sizeof header) ||
            !writeAll(out, record.messages.data(), record.messages.size()) ||
            !writeAll(out, record.deferred.data(), record.deferred.size())) {
            removeUncommitted();
            _exit(1);
        }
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

// The saved file of a job: four NUL-ended fields.
bool takeDeferred(const std::string &data, Held &entry) {
    const char *fields[4];
    size_t at = 0;
    for (const char *&field : fields) {
        size_t end = data.find('\0', at);
        if (end == std::string::npos) return false;
        field = data.c_str() + at;
        at = end + 1;
    }
    entry.kept = keepForGroup(fields[0], fields[1]);
    entry.outputName = fields[2];
    entry.line = fields[3];
    return entry.kept >= 0;
}

// The line a save that failed at its own turn would have given.
void tellFailedRename(const Held &entry, int step, int error) {
    saveFailure.step = step;
    saveFailure.systemError = error;
    static JobReport failed;
    failed = JobReport{};
    failed.outcome = JobSaveFailed;
    std::snprintf(failed.outputPath, sizeof failed.outputPath, "%s", entry.outputName.c_str());
    char line[kJobMessageMax];
    formatJobFailure(failed, line, sizeof line);
    std::fprintf(stderr, "noteflip: %s\n", shown(line));
}

// Syncs and renames the held jobs' files, then tells every held job in turn.
void commitHeld() {
    commitGroup();
    for (const Held &entry : held) {
        std::fputs(entry.messages.c_str(), stderr);
        if (entry.kept < 0) continue;
        int error = 0;
        int folderError = 0;
        int step = groupResult(entry.kept, error, folderError);
        if (step != ReplaceOk) {
            tellFailedRename(entry, step, error);
            heldResult = 1;
            continue;
        }
        std::fputs(entry.line.c_str(), stderr);
        tellFolderNotSynced(entry.outputName.c_str(), folderError);
    }
    forgetGroup();
    held.clear();
}

// Runs the job here, at its turn, as a run of one file would: every job
// before it is done and in place.
int runHere(const CliJob &job, RunJobFunction run) {
    commitHeld();
    return run(job);
}

// Takes the job's record: its lines are held for its group, its saved file
// kept for the group's commit.
int settle(const CliJob &job, Record &record, RunJobFunction run) {
    if (record.status == kExitAsk) return runHere(job, run);
    Held entry = {std::move(record.messages), -1, std::string(), std::string()};
    int result = record.status == 0 ? 0 : 1;
    if (!record.deferred.empty() && !takeDeferred(record.deferred, entry)) {
        entry.messages += "noteflip: " + job.argument + ": out of memory; nothing was changed\n";
        result = 1;
    }
    held.push_back(std::move(entry));
    if (held.size() >= kGroupSize) commitHeld();
    return result;
}

// Takes the job's record from its worker.
int finish(size_t index, const CliJob &job, int from, RunJobFunction run) {
    RecordHeader header;
    Record record = {0, std::string(), std::string()};
    bool whole = from >= 0 && readAll(from, reinterpret_cast<char *>(&header), sizeof header) &&
                 header.job == index;
    if (whole) {
        record.status = header.status;
        record.messages.resize(header.messages);
        record.deferred.resize(header.deferredSize);
        whole = readAll(from, &record.messages[0], record.messages.size()) &&
                readAll(from, &record.deferred[0], record.deferred.size());
    }
    if (!whole) {
        held.push_back({"noteflip: " + job.argument + ": its worker ended; nothing was changed\n",
                        -1, std::string(), std::string()});
        return 1;
    }
    return settle(job, record, run);
}

// The output a job writes, in lower case: two jobs of one output (a.mid and
// a.Mid both give a.MID) must run one after the other, or the second would
// not see the first's file and not ask before replacing it.
std::string outputKey(const CliJob &job) {
    return lowerCase(job.output.empty() ? savedPathOf(job.argument) : job.output);
}

// The jobs run by themselves, at their turn: a song or a path from standard
// input, and an output met before.
std::vector<bool> jobsRunHere(const std::vector<CliJob> &jobs) {
    std::vector<bool> here(jobs.size());
    std::set<std::string> outputs;
    for (size_t i = 0; i < jobs.size(); ++i)
        here[i] = jobs[i].fromStdin || jobs[i].argument.empty() ||
                  !outputs.insert(outputKey(jobs[i])).second;
    return here;
}

// The jobs in this process, their saves grouped.
int runGrouped(const std::vector<CliJob> &jobs, RunJobFunction run) {
    std::vector<bool> here = jobsRunHere(jobs);
    int capture = openCapture();
    int terminal = capture >= 0 ? dup(STDERR_FILENO) : -1;
    int result = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        int status;
        if (here[i] || terminal < 0) {
            status = runHere(jobs[i], run);
        } else {
            std::fflush(stderr);
            dup2(capture, STDERR_FILENO);
            deferSaves(true);
            Record record = runDeferred(jobs[i], capture, run);
            deferSaves(false);
            dup2(terminal, STDERR_FILENO);
            status = settle(jobs[i], record, run);
        }
        if (status != 0) result = 1;
    }
    commitHeld();
    if (terminal >= 0) close(terminal);
    return result;
}

struct Worker {
    pid_t pid;
    int records; // this program's end of its socket, -1 when it could not start
};

Worker start(const std::vector<CliJob> &jobs, const std::vector<bool> &here, size_t first,
             size_t step, const std::vector<Worker> &before, RunJobFunction run) {
    // Both ways: the records one way, the word that they are done with the other.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {-1, -1};
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return {-1, -1};
    }
    if (pid == 0) {
        close(ends[0]);
        // The other workers' sockets close only when no worker holds them.
        for (const Worker &other : before)
            if (other.records >= 0) close(other.records);
        work(jobs, here, first, step, ends[1], run);
    }
    close(ends[1]);
    return {pid, ends[0]};
}

// The jobs in worker processes, their records taken in the jobs' order.
int runInWorkers(const std::vector<CliJob> &jobs, size_t count, RunJobFunction run) {
    std::vector<bool> here = jobsRunHere(jobs);
    std::vector<Worker> started;
    for (size_t k = 0; k < count; ++k)
        started.push_back(start(jobs, here, k, count, started, run));
    int result = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Worker &worker = started[i % count];
        // A worker that could not start leaves its jobs to this program.
        int status =
            worker.pid < 0 ? runHere(jobs[i], run) : finish(i, jobs[i], worker.records, run);
        if (status != 0) result = 1;
    }
    commitHeld();
    for (const Worker &worker : started) {
        if (worker.pid < 0) continue;
        char done = 1;
        (void)writeAll(worker.records, &done, 1);
        close(worker.records);
        int status;
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return result;
}

} // namespace

void tellFolderNotSynced(const char *outputName, int error) {
    if (error == 0) return;
    std::fprintf(stderr,
                 "noteflip: %s: saved, but its folder could not be synced: %s (until it is, a "
                 "crash may bring the old file back)\n",
                 shown(outputName), std::strerror(error));
}

void sendDeferred(const char *outputName, const std::string &line) {
    for (const char *field : {replaceDeferredTemp(), replaceDeferredTarget(), outputName})
        deferred.append(field).push_back('\0');
    deferred.append(line).push_back('\0');
}

int runJobs(const std::vector<CliJob> &jobs, int workers, RunJobFunction run) {
    heldResult = 0;
    int result = 0;
    if (workers > 1 && jobs.size() > 1) {
        size_t count = static_cast<size_t>(workers) < jobs.size() ? workers : jobs.size();
        result = runInWorkers(jobs, count, run);
    } else if (jobs.size() > 1) {
        result = runGrouped(jobs, run);
    } else {
        for (const CliJob &job : jobs)
            if (run(job) != 0) result = 1;
    }
    return result != 0 || heldResult != 0 ? 1 : 0;
}
