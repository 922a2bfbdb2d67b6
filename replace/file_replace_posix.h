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
