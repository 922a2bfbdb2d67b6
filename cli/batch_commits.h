// A batch's commits: the sync of each saved file, the one step whose cost
// grows with every file, is made once for a group of them. Each file is
// written and closed unsynced beside its output (replaceDeferCommits); the
// program keeps it here and, for a group, syncs each file system once,
// renames every file over its output in turn and syncs again, so that the
// renames are on the disk too. Each output is the old file or the whole new
// one at any moment, and a signal removes every kept file not yet renamed.
#pragma once

// Keeps a closed temporary file for the group. Returns its index, -1 when
// out of memory (the file is then removed).
int keepForGroup(const char *temp, const char *target);

// Syncs, renames and syncs again every kept file.
void commitGroup();

// How the kept file at index fared: ReplaceOk (folderError is the error
// number of the second sync, or 0), ReplaceFlush (not synced, not renamed)
// or ReplaceRename (not renamed); its temporary file is gone unless renamed.
int groupResult(int index, int &systemError, int &folderError);

// Removes every kept file not renamed (once renamed, its name is gone).
void removeUncommitted();

// Empties the table, for the next group.
void forgetGroup();
