// Running the jobs of one call, one after the other or side by side in
// threads, each on a flip context of its own.
#pragma once

#include "cli/cli_files.h"
#include "job/job.h"
#include "replace/file_replace.h"
#include "shell/shell_words.h"

#include <string>
#include <vector>

// A job's exit status: 0 by the rules, 1 failed; kExitAsk says that a job of
// a batch met the overwrite question and wrote nothing: it is run again at
// its turn, where the question is asked.
constexpr int kExitAsk = 3;

// The workers a batch runs without a number (-j alone, or no -j).
int defaultWorkers();

// What one job leaves for whoever prints it: its lines, each with its line
// end, and the fields of its saved file when its save is left for a batch's
// group (empty when it left none).
struct JobLines {
    std::string messages;
    std::string deferred;
};

// How the job is run: on ctx, its lines into lines. With deferring, as a job
// of a batch: its save is left for the group (deferred) and a question is
// not asked but answered with kExitAsk. Returns the job's exit status.
using RunJobFunction = int (*)(FlipContext &ctx, const CliJob &job, bool deferring,
                               JobLines &lines);

// Runs the jobs, at most workers at once, here (ctx) or on contexts of the
// workers' own. Each job's lines appear whole and in the order of the jobs,
// and a question is asked in that order, here. With more than one job the
// saves are grouped, with workers or without. Returns 0 when every job ended
// by the rules, else 1.
int runJobs(const std::vector<CliJob> &jobs, int workers, FlipContext &ctx, RunJobFunction run);

// A batch's saved file, left by saved (ReplaceOptions::deferCommit): its
// temporary file, the name the user knows it by and the line that tells it,
// for when it is renamed into place.
void sendDeferred(const FileReplacement &saved, const char *outputName, const std::string &line,
                  JobLines &lines);

// The line for a saved file whose folder did not reach the disk (error, an
// errno); empty for an error of 0. The song is in place, but its line cannot
// say it is on the disk, so the run that tells it ends in failure.
std::string folderNotSyncedLine(const char *outputName, int error);
