// The cleanup on signals: a temporary file this process is writing, or has
// written and not yet renamed, is removed when an interrupt, a termination
// or a hang-up ends the process, so that none is left behind.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP.
void removeTemporaryFileOnSignals();

// A closed pipe to the process that takes this one's files over ends it
// the same way (a batch's worker; see cli/batch_commits.h).
void removeTemporaryFileOnBrokenPipe();

// The file a signal removes from now on: the temporary file being written.
void removeFileOnSignal(const char *path);

// The file is renamed or gone: a signal leaves its name alone.
void keepFileOnSignal();

// Also run by the handler, after the file above: it must make only
// async-signal-safe calls. Files kept for a batch's group commit use it.
void alsoOnSignal(void (*cleanup)());
