// A batch's worker processes, each a process of its own (the song store is
// one per process). Each takes the next job not yet taken, so that a worker
// the machine serves slowly holds up one job and not a share of them, and
// sends a record of it; the program that started them takes the records in
// the order of the jobs.
#pragma once

#include "cli/batch_jobs.h"

#include <vector>

// Starts up to count workers over the jobs, leaving those marked in here to
// this program. False when none could start.
bool startWorkers(const std::vector<CliJob> &jobs, const std::vector<bool> &here, size_t count,
                  RunJobFunction run);

// The record of the job at index, waiting for it as long as a worker may
// still send it. False when no worker will: the one that took it ended, or
// every worker ended before one took it (taken says which).
bool takeRecord(size_t index, JobRecord &record, bool &taken);

// Tells the workers that their files are taken over and waits for them.
void stopWorkers();
