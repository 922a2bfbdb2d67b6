// What the POSIX file replacement offers beyond the core's seam.
#pragma once

// Makes an interrupt, a termination or a hang-up during a save remove the
// temporary file before the process ends, so that none is left behind.
void removeTemporaryFileOnSignals();

// From now on a replacement writes to standard output instead of a file: the
// target's path is not looked at, nothing is synced or renamed.
void replaceIntoStandardOutput();

// After a replacement that succeeded: the error number with which syncing the
// folder after the rename failed, else 0. The new file is in place either
// way; a crash before the folder reaches the disk may bring the old one back.
int replaceFolderSyncError();

// A batch's commits: the sync of each replaced file, the one step whose cost
// grows with every file, is made once for all of them. A worker process
// writes and closes its temporary file and leaves it (replaceDeferCommits);
// the program that runs the workers adopts each one and, for a group of
// them, syncs each file system once, renames every file over its target in
// turn and syncs again, so that the renames are on the disk too. Each file
// is still the old one or the whole new one at any moment.

// From now on replaceCommit sets the mode and closes the temporary file, but
// leaves it where it is, unsynced and not renamed: replaceDeferredTemp and
// replaceDeferredTarget name it and the file it is to replace.
void replaceDeferCommits();
const char *replaceDeferredTemp();
const char *replaceDeferredTarget();

// Takes a deferred temporary file over: it is removed if the program ends
// on a signal before it is renamed. Returns its index, -1 when out of memory.
int replaceAdopt(const char *temp, const char *target);

// Syncs, renames and syncs again every adopted file.
void replaceCommitAdopted();

// How the adopted file at index fared: ReplaceOk (folderError is the error
// number of the second sync, or 0), ReplaceFlush (not synced, not renamed)
// or ReplaceRename (not renamed); its temporary file is gone unless renamed.
int replaceAdoptedResult(int index, int &systemError, int &folderError);

// Removes every adopted or deferred temporary file this process has not
// renamed (once renamed, its name is gone).
void replaceRemoveAdopted();

// Empties the table, for the next group.
void replaceForgetAdopted();
