// Replacing a file whole: the seam through which the saver streams the song.
// One source a platform implements it beside this header
// (file_replace_posix.cpp, file_replace_win32.cpp); a build links one.
//
// The new bytes go to a temporary file in the target's own folder, which is
// flushed, synced and closed, then renamed over the target, so that a failure
// or a kill at any point leaves either the old file or the whole new one.
// The replaced file keeps its permission bits, and a target that exists but
// is not a regular file is refused. A symbolic link at the target's name is
// replaced itself, never written through: a tree of songs from elsewhere
// cannot choose which file of the user's is written (POSIX).
#pragma once

// Which step failed; 0 is success.
enum ReplaceStep {
    ReplaceOk = 0,
    ReplaceResolve,    // the target's path could not be resolved (a link loop, too long)
    ReplaceNotRegular, // the target exists and is a folder, device, pipe...
    ReplaceCreate,     // the temporary file could not be created
    ReplaceWrite,      // a write failed
    ReplaceFlush,      // flushing or syncing failed
    ReplaceClose,      // closing failed
    ReplaceRename,     // the rename over the target failed
    ReplaceMode,       // the old file's permission bits could not be given to the new one
};

// Whether path may be replaced, before anything else looks at it: ReplaceOk
// when nothing is there, or a regular file or a symbolic link is, else the
// failed step (ReplaceNotRegular for a folder, device or pipe). Opening a pipe
// to see whether it exists would wait for a writer that never comes.
int replaceCheckTarget(const char *path);

// Whether something is at path that a save would replace, a link that leads
// nowhere included: the question is asked, and -n keeps it.
bool replaceTargetExists(const char *path);

// Starts replacing path. Returns ReplaceOk or the failed step.
int replaceBegin(const char *path);

// Writes count bytes to the temporary file. Returns ReplaceOk or ReplaceWrite.
int replaceWrite(const unsigned char *bytes, int count);

// Flushes, syncs, closes and renames the temporary file over the target.
// Returns ReplaceOk or the failed step; on failure the temporary file is gone.
int replaceCommit();

// Closes and removes the temporary file, leaving the target as it was.
void replaceAbandon();

// The system error number of the last failed step.
int replaceSystemError();
