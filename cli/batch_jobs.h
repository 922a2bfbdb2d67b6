// Between a batch's two halves, the jobs in this process (cli_batch.cpp) and
// the workers that run them elsewhere (batch_workers.cpp): what one job
// leaves behind for its turn.
#pragma once

#include "cli/cli_batch.h"

#include <string>

// What a job left: its exit status (or kExitAsk), its lines, and the fields
// of its saved file (sendDeferred), empty when it saved none.
struct JobRecord {
    int status;
    std::string messages;
    std::string deferred;
};

// Saves are left for the group, and questions for their turn, while on.
void deferSaves(bool on);

// A file of the process's own that standard error goes to while a job runs;
// -1 when none could be made.
int openCapture();

// Runs the job with its save deferred and what it says captured in capture.
JobRecord runDeferred(const CliJob &job, int capture, RunJobFunction run);
