// What the POSIX file replacement offers beyond the core's seam. The
// cleanup on signals is in remove_on_signal.h, writing to standard output
// in standard_output.h; a batch's group commits are the batch's own.
#pragma once

// From now on a symbolic link at the target's name is followed, and the
// file it names is replaced while the link stays, as editors do: for a file
// the user keeps in a folder of their own. By default the link itself is
// replaced and the file it names stays as it was.
void replaceFollowingLinks();

// After a replacement that succeeded: whether the name was a symbolic link,
// replaced by the new file.
bool replaceReplacedLink();

// After a replacement that succeeded: the error number with which syncing the
// folder after the rename failed, else 0. The new file is in place either
// way; a crash before the folder reaches the disk may bring the old one back.
int replaceFolderSyncError();

// With on, replaceCommit sets the mode and closes the temporary file, but
// leaves it where it is, unsynced and not renamed: replaceDeferredTemp and
// replaceDeferredTarget name it and the file it is to replace, and a signal
// removes it until the next replacement begins. On Linux its writing to the
// disk starts as it is closed. Whoever takes it over syncs and renames it (a
// batch, for a group of files at once).
void replaceDeferCommits(bool on);
const char *replaceDeferredTemp();
const char *replaceDeferredTarget();

// Opens the folder that holds path, the current one for a bare name, to
// sync it; -1 with errno set when it cannot be opened.
int replaceOpenFolderOf(const char *path);
