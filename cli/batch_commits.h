// A batch's commits: the sync of each saved file, the one step whose cost
// grows with every file, is made once for a group of them. Each file is
// written and closed unsynced beside its output (ReplaceOptions::deferCommit); the
// program keeps it here in one of two groups and, group after group, syncs
// each file system once, renames the group's files over their outputs in
// turn, and leaves the renames for the next sync, which the next group's
// files share: one sync a group puts the files of one group and the renames
// of the one before on the disk. Each output is the old file or the whole new
// one at any moment, and a signal removes every kept file not yet renamed.
#pragma once

#include <cstddef>

// Keeps a closed temporary file in group (0 or 1), taken over from the
// replacement that left it: from now on the group's table removes it on a
// signal, and the replacements' list lets it go. Returns its index in the
// group, -1 when out of memory (the file is then removed).
int keepForGroup(int group, const char *temp, const char *target);

// Syncs each file system that holds a kept file of either group once: the
// files not yet renamed reach the disk (or, on a failure, are removed and
// never renamed), and so do the renames made since the last sync.
void syncGroups();

// Renames the group's synced files over their outputs, in turn.
void renameGroup(int group);

// How the kept file at index of group fared: ReplaceOk (folderError is the
// error number of the sync after its rename, or 0), ReplaceFlush (not synced,
// not renamed) or ReplaceRename (not renamed); its temporary file is gone
// unless renamed.
int groupResult(int group, int index, int &systemError, int &folderError);

// Empties the group, for the next files.
void forgetGroup(int group);

// The files a worker thread saved before their turn to be kept in a group,
// one place for each job of the batch, which a signal's handler reads too.
// False when out of memory.
bool awaitHandOvers(size_t jobs);

// From any thread: the temporary file the job at index saved waits in its
// place, and leaves the list of the replacements.
void handOver(size_t index, const char *temp);

// The file of the job at index is kept in a group now (keepForGroup), or was
// never handed over: its place lets it go.
void takenOver(size_t index);

// Lets the places go, once every file has been taken over.
void forgetHandOvers();
