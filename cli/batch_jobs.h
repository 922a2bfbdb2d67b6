// Between a batch's two halves, the jobs taken here in turn (cli_batch.cpp)
// and the worker threads that run them beforehand (batch_workers.cpp): what
// one job leaves behind for its turn.
#pragma once

#include "cli/cli_batch.h"

// What a job left: its exit status (or kExitAsk) and its lines.
struct JobRecord {
    int status;
    JobLines lines;
};

// Runs the job on ctx as a job of a batch: its save left for the group, a
// question for its turn (a record of kExitAsk holds no lines).
JobRecord runDeferred(FlipContext &ctx, const CliJob &job, RunJobFunction run);
