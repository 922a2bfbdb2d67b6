// The cleanup on signals: the temporary files this process is writing, or has
// written and not yet renamed, are removed when an interrupt, a termination
// or a hang-up ends the process, so that none is left behind. It keeps a list
// of them, each name copied into a slot of its own, so that a replacement may
// end (or hand its file over) without the handler reading its memory.
#pragma once

#include <csignal>

// The most temporary files the list holds at once: one for each replacement
// under way (a batch's 64 worker threads and the program's own thread) and
// one a batch has not taken over yet, with room to spare.
constexpr int kFilesRemovedOnSignal = 72;

// Installs the handlers for SIGINT, SIGTERM and SIGHUP.
void removeTemporaryFileOnSignals();

// A closed pipe ends the process the same way: the one to the process that
// takes this one's files over (a batch's worker), or to whoever reads the
// lines of a batch.
void removeTemporaryFileOnBrokenPipe();

// Blocks the signals above (and SIGPIPE) on the calling thread, keeping its
// mask before in before; a thread started meanwhile inherits the block. A
// program's other threads are started so, so that its own thread takes those
// signals: a signal that came to another while it makes a file would remove
// that file's name from the list too late, or not at all.
void blockEndingSignals(sigset_t &before);

// Gives the calling thread back the mask blockEndingSignals kept.
void restoreSignals(const sigset_t &before);

// Creates a temporary file from pattern as mkstemp does, and puts it on the
// list; no signal can end the process between the two. Returns its
// descriptor, or -1 with errno set (EMFILE when the list is full: no file is
// then made that a signal would leave behind).
int createRemovedOnSignal(char *pattern);

// The file of this name is renamed, gone, or answered for elsewhere: it
// leaves the list, and a signal leaves it alone. A name not on the list is
// passed over.
void keepFileOnSignal(const char *name);

// Also run by the handler, after the files above: it must make only
// async-signal-safe calls. Files kept for a batch's group commit use it.
void alsoOnSignal(void (*cleanup)());
