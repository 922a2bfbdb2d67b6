// Running the jobs of one call, one after the other or in worker processes.
#pragma once

#include "cli/cli_files.h"
#include "cli/cli_words.h"
#include "replace/file_replace.h"

#include <string>
#include <vector>

// A job's exit status: 0 by the rules, 1 failed; a worker's own status
// kExitAsk means the job met the overwrite question and wrote nothing.
constexpr int kExitAsk = 3;

// The workers a batch runs without a number (-j alone, or no -j).
int defaultWorkers();

// Runs one job in this process, its messages on standard error.
using RunJobFunction = int (*)(const CliJob &job);

// Runs the jobs, at most workers at once, each worker a process of its own
// (the song store is one per process). Each job's messages appear whole and
// in the order of the jobs, and a question is asked in that order, by this
// process. With more than one job the saves are grouped, with workers or
// without. Returns 0 when every job ended by the rules, else 1.
int runJobs(const std::vector<CliJob> &jobs, int workers, RunJobFunction run);

// While a job of a batch runs, true: a saved file is not synced and renamed
// but handed over, with sendDeferred, to be synced and renamed with the
// others of its group.
extern bool cliDeferring;

// A batch's saved file, left by saved (ReplaceOptions::deferCommit): its
// temporary file, the name the user knows it by and the line that tells it,
// for when it is renamed into place.
void sendDeferred(const FileReplacement &saved, const char *outputName, const std::string &line);

// A saved file whose folder did not reach the disk (error, an errno; 0 says
// nothing): told, and true. The song is in place, but its line cannot say it
// is on the disk, so the run ends in failure: a crash may still bring the old
// file back.
bool tellFolderNotSynced(const char *outputName, int error);
