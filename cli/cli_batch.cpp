// A run of many FILEs: what it spends its time on beyond the jobs themselves
// is the sync of each saved file, one after the other. So each job writes
// and closes its temporary file and leaves it, and the program syncs each
// file system once for a group of files and renames them into place in turn
// (cli/batch_commits.h). Every file is the old one or the whole new one at
// every moment, and on the disk when its line is shown. The jobs run in
// worker threads (cli/batch_workers.h), one at least, whose records are taken
// here in the order of the jobs; where no worker can start, on the program's
// own thread.
#include "cli/cli_batch.h"

#include "cli/batch_commits.h"
#include "cli/batch_jobs.h"
#include "cli/batch_workers.h"
#include "cli/cli_platform.h"
#include "job/job_messages.h"
#include "job/shown_name.h"
#include "replace/remove_on_signal.h"
#include "shell/shown.h"
#include "smf/song_save.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Files synced and renamed together; a larger group waits longer for its lines.
constexpr size_t kGroupSize = 256;

// A finished job whose lines wait for its group's renames to reach the disk.
struct Held {
    std::string messages; // what the job said, its saved file's line apart
    int kept;             // the index of its saved file in its group, or -1
    std::string outputName;
    std::string line;
};

// The two groups of batch_commits.h: the one being filled, and the one
// before it, renamed, whose lines wait for the next sync.
std::vector<Held> held[2];
int filling;
int heldResult;

// The saved file of a job: four NUL-ended fields.
bool takeDeferred(const std::string &data, size_t index, Held &entry) {
    const char *fields[4];
    size_t at = 0;
    for (const char *&field : fields) {
        size_t end = data.find('\0', at);
        if (end == std::string::npos) return false;
        field = data.c_str() + at;
        at = end + 1;
    }
    entry.kept = keepForGroup(filling, fields[0], fields[1]);
    takenOver(index);
    entry.outputName = fields[2];
    entry.line = fields[3];
    return entry.kept >= 0;
}

// The line a save that failed at its own turn would have given.
void tellFailedRename(const Held &entry, int step, int error) {
    static JobReport failed;
    failed = JobReport{};
    failed.outcome = JobOutcome::SaveFailed;
    failed.save = SaveFailure{step, error};
    std::snprintf(failed.outputPath, sizeof failed.outputPath, "%s", entry.outputName.c_str());
    char line[kJobMessageMax];
    formatJobFailure(failed, line, sizeof line);
    std::fprintf(stderr, "noteflip: %s\n", shown(line).c_str());
}

// Tells every held job of the group in turn, once a sync has put its renames
// on the disk, and empties it.
void tellGroup(int group) {
    for (const Held &entry : held[group]) {
        std::fputs(entry.messages.c_str(), stderr);
        if (entry.kept < 0) continue;
        int error = 0;
        int folderError = 0;
        int step = groupResult(group, entry.kept, error, folderError);
        if (step != ReplaceOk) {
            tellFailedRename(entry, step, error);
            heldResult = 1;
            continue;
        }
        std::fputs(entry.line.c_str(), stderr);
        std::string notSynced = folderNotSyncedLine(entry.outputName.c_str(), folderError);
        std::fputs(notSynced.c_str(), stderr);
        // In place, but not surely on the disk: the run ends in failure.
        if (!notSynced.empty()) heldResult = 1;
    }
    forgetGroup(group);
    held[group].clear();
}

// One sync for the group being filled and the renames of the one before:
// the one before is told, the new one renamed and left for the next sync.
// With all, that sync is made too and every held job told.
void commitHeld(bool all) {
    int before = 1 - filling;
    syncGroups();
    tellGroup(before);
    renameGroup(filling);
    filling = before;
    if (!all) return;
    syncGroups();
    tellGroup(1 - filling);
}

// The context of the program's own thread, for the jobs run here.
FlipContext *own;

// Runs the job here, at its turn, as a run of one file would: every job
// before it is done and in place. Its lines are told as it ends.
int runHere(const CliJob &job, RunJobFunction run) {
    commitHeld(true);
    JobLines lines;
    int status = run(*own, job, false, lines);
    std::fputs(lines.messages.c_str(), stderr);
    return status;
}

// Takes the record of the job at index: its lines are held for its group,
// its saved file kept for the group's commit.
int settle(const CliJob &job, size_t index, JobRecord &record, RunJobFunction run) {
    if (record.status == kExitAsk) return runHere(job, run);
    Held entry = {std::move(record.lines.messages), -1, std::string(), std::string()};
    int result = record.status == 0 ? 0 : 1;
    if (!record.lines.deferred.empty() && !takeDeferred(record.lines.deferred, index, entry)) {
        entry.messages += std::string("noteflip: ") + shown(job.argument.c_str()).c_str() +
                          ": out of memory; nothing was changed\n";
        result = 1;
    }
    held[filling].push_back(std::move(entry));
    if (held[filling].size() >= kGroupSize) commitHeld(false);
    return result;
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

// The jobs on the program's own thread, their saves grouped.
int runGrouped(const std::vector<CliJob> &jobs, RunJobFunction run) {
    std::vector<bool> here = jobsRunHere(jobs);
    int result = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        int status;
        if (here[i]) {
            status = runHere(jobs[i], run);
        } else {
            JobRecord record = runDeferred(*own, jobs[i], run);
            status = settle(jobs[i], i, record, run);
        }
        if (status != 0) result = 1;
    }
    commitHeld(true);
    return result;
}

// The order in which the workers take the jobs: within each group, one job
// of each output folder in turn. Every file a job creates, and every name it
// looks up that is not there, waits on its folder's lock, so workers side by
// side in one folder (the songs of an album, one after the other) take turns
// there instead of working; spread over the group's folders they seldom
// meet. The group's lines wait for all of its jobs anyway.
std::vector<size_t> pickingOrder(const std::vector<CliJob> &jobs) {
    std::vector<size_t> order(jobs.size());
    std::vector<std::pair<size_t, size_t>> keys(jobs.size()); // (turn in its folder, folder)
    for (size_t start = 0; start < jobs.size(); start += kGroupSize) {
        size_t end = std::min(jobs.size(), start + kGroupSize);
        std::map<std::string, std::pair<size_t, size_t>> folders; // folder -> (rank, jobs so far)
        for (size_t i = start; i < end; ++i) {
            const CliJob &job = jobs[i];
            std::string folder =
                folderOf(job.output.empty() ? savedPathOf(job.argument) : job.output);
            auto found = folders.emplace(folder, std::make_pair(folders.size(), size_t{0})).first;
            keys[i] = {found->second.second++, found->second.first};
            order[i] = i;
        }
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                         order.begin() + static_cast<std::ptrdiff_t>(end),
                         [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
    }
    return order;
}

// The jobs in worker threads, their records taken in the jobs' order.
int runInWorkers(const std::vector<CliJob> &jobs, size_t count, RunJobFunction run) {
    std::vector<bool> here = jobsRunHere(jobs);
    std::vector<size_t> order = pickingOrder(jobs); // the workers' until they end
    if (!startWorkers(jobs, here, order, count, run)) return runGrouped(jobs, run);
    int result = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        int status;
        if (here[i]) {
            status = runHere(jobs[i], run);
        } else {
            JobRecord record = takeRecord(i);
            status = settle(jobs[i], i, record, run);
        }
        if (status != 0) result = 1;
    }
    commitHeld(true);
    stopWorkers();
    return result;
}

} // namespace

// Jobs left to their turn (a question) get a record that says so, and no lines.
JobRecord runDeferred(FlipContext &ctx, const CliJob &job, RunJobFunction run) {
    JobRecord record = {0, JobLines{}};
    record.status = run(ctx, job, true, record.lines);
    if (record.status == kExitAsk) record.lines = JobLines{};
    return record;
}

// One a processor, since a job is mostly the processor's work, but no more
// than eight: past that the syncs and renames this program makes one after
// the other take longer than the jobs, and more workers gain nothing.
int defaultWorkers() {
    constexpr long kEnough = 8;
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : n > kEnough ? static_cast<int>(kEnough) : static_cast<int>(n);
}

std::string folderNotSyncedLine(const char *outputName, int error) {
    if (error == 0) return std::string();
    char line[shownRoom(kMaxPath) + 256];
    formatFolderNotSynced(shown(outputName).c_str(), error, line, sizeof line);
    return std::string("noteflip: ") + line + "\n";
}

void sendDeferred(const FileReplacement &saved, const char *outputName, const std::string &line,
                  JobLines &lines) {
    for (const char *field : {saved.temp, saved.target, outputName})
        lines.deferred.append(field).push_back('\0');
    lines.deferred.append(line).push_back('\0');
}

int runJobs(const std::vector<CliJob> &jobs, int workers, FlipContext &ctx, RunJobFunction run) {
    own = &ctx;
    heldResult = 0;
    // A reader of the lines that goes away ends the batch as a signal does:
    // the files kept for a group go with it.
    if (jobs.size() > 1) removeTemporaryFileOnBrokenPipe();
    int result = 0;
    if (jobs.size() > 1) {
        // One worker too: the program's own thread syncs, renames and tells
        // one group while the worker flips the next.
        size_t wanted = workers < 1 ? 1 : static_cast<size_t>(workers);
        result = runInWorkers(jobs, wanted < jobs.size() ? wanted : jobs.size(), run);
    } else {
        for (const CliJob &job : jobs)
            if (runHere(job, run) != 0) result = 1;
    }
    return result != 0 || heldResult != 0 ? 1 : 0;
}
