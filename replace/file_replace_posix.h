// What the POSIX file replacement offers beyond the core's seam: for the
// batch's group commits, which sync and rename the files their replacements
// left behind (ReplaceOptions::deferCommit), and the folders a save into a
// new folder needs. The cleanup on signals is in remove_on_signal.h.
#pragma once

// Opens the folder that holds path, the current one for a bare name, to
// sync it; -1 with errno set when it cannot be opened.
int replaceOpenFolderOf(const char *path);

// Puts what the descriptor holds on the disk: 0, or -1 with errno set. On
// macOS fsync leaves the bytes in the drive's own cache, and F_FULLFSYNC asks
// the drive to write them; where that fails (a file system that does not take
// it) the plain fsync is made.
int replaceSyncToDisk(int fd);

// Creates the folder and the ones above it that are missing, as a save into a
// folder of its own needs them. False with errno set when one cannot be made.
bool makeFolders(const char *folder);
