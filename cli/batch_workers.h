// A batch's worker threads, each with a flip context of its own. Each takes
// the next job not yet taken, so that a worker the machine serves slowly
// holds up one job and not a share of them, and leaves a record of it; the
// program takes the records in the order of the jobs.
#pragma once

#include "cli/batch_jobs.h"

#include <vector>

// Starts up to count workers over the jobs, leaving those marked in here to
// the program's own thread; they take the jobs in the order of the indexes
// in order, which holds each job once. False when none could start.
bool startWorkers(const std::vector<CliJob> &jobs, const std::vector<bool> &here,
                  const std::vector<size_t> &order, size_t count, RunJobFunction run);

// The record of the job at index (not one marked here), waiting for it.
JobRecord takeRecord(size_t index);

// Waits for the workers to end: every job has been taken by then.
void stopWorkers();
