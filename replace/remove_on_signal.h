// The cleanup on signals: a temporary file this process is writing, or has
// written and not yet renamed, is removed when an interrupt, a termination
// or a hang-up ends the process, so that none is left behind.
#pragma once

// Installs the handlers for SIGINT, SIGTERM and SIGHUP.
void removeTemporaryFileOnSignals();

// A closed pipe ends the process the same way: the one to the process that
// takes this one's files over (a batch's worker), or to whoever reads the
// lines of a batch.
void removeTemporaryFileOnBrokenPipe();

// Creates a temporary file from pattern as mkstemp does, and makes it the
// file a signal removes from now on; no signal can end the process between
// the two. Returns its descriptor, or -1 with errno set.
int createRemovedOnSignal(char *pattern);

// The file is renamed or gone: a signal leaves its name alone.
void keepFileOnSignal();

// Also run by the handler, after the file above: it must make only
// async-signal-safe calls. Files kept for a batch's group commit use it.
void alsoOnSignal(void (*cleanup)());
