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
//
// Each replacement is a FileReplacement of its own, whose options say how it
// goes; two of them may be under way at once, and a signal removes the
// temporary files of both (remove_on_signal.h).
#pragma once

#include <cstdint>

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

// Room for a target's path and for its temporary file's, with the NUL: the
// longest path the job takes and the temporary file's suffix.
constexpr int kReplacePathRoom = 4096 + 32;

// How one replacement goes; all off is the plain one above. The modes are
// POSIX ones: on Windows a replacement that asks for one fails at its first
// step, with the system's ERROR_NOT_SUPPORTED.
struct ReplaceOptions {
    // A symbolic link at the target's name is followed, and the file it
    // names is replaced while the link stays, as editors do: for a file the
    // user keeps in a folder of their own.
    bool followLinks = false;
    // replaceCommit gives the new file its mode and closes it, but leaves it
    // where it is, unsynced and not renamed, for whoever takes it over to sync
    // and rename (a batch, for a group of files at once). temp and target
    // name it and the file it is to replace; a signal removes it until its
    // new keeper calls keepFileOnSignal(temp). On Linux its writing to the
    // disk starts as it is closed.
    bool deferCommit = false;
    // The bytes go down standard output as they are written: the target's
    // path is not looked at, nothing is synced or renamed, and a failed write
    // leaves whatever the reader took.
    bool intoStandardOutput = false;
};

// One replacement: its options, set before replaceBegin, and what the
// replacement keeps and tells. Set up with its options and used once; it must
// not be copied while a temporary file is open.
struct FileReplacement {
    ReplaceOptions options;
    // The file replaced (the path, or with followLinks the file its links
    // lead to) and the temporary file beside it.
    char target[kReplacePathRoom] = {};
    char temp[kReplacePathRoom] = {};
    std::intptr_t handle = -1; // the open temporary file (a descriptor or a HANDLE); -1 none
    unsigned keptMode = 0;     // the permission bits (POSIX) or attributes (Windows) it gets
    int systemError = 0;       // the system error number of the last failed step
    // After a commit that succeeded: whether the name was a symbolic link,
    // replaced by the new file (POSIX).
    bool replacedLink = false;
    // After a commit that succeeded: the error number with which syncing the
    // folder after the rename failed, else 0. The new file is in place either
    // way; a crash before the folder reaches the disk may bring the old one
    // back (POSIX).
    int folderSyncError = 0;
    // After a replaceCheckTarget that succeeded: whether something is at the
    // path, as replaceTargetExists would say, from the check's own look.
    bool targetFound = false;
    // Set by a replaceCheckTarget that succeeded, when a replaceBegin for the
    // same path may take the target and its permission bits as the check
    // found them instead of looking again: in a batch each look at a name
    // that is not there waits on its folder's lock, which every other worker
    // creating a file in that folder takes. replaceBegin clears it; so must a
    // caller that lets time pass between the two (a question to the user).
    bool targetChecked = false;
};

// Whether path may be replaced, before anything else looks at it: ReplaceOk
// when nothing is there, or a regular file or a symbolic link is, else the
// failed step (ReplaceNotRegular for a folder, device or pipe). Opening a pipe
// to see whether it exists would wait for a writer that never comes. On
// ReplaceOk, targetFound says whether something is there.
int replaceCheckTarget(FileReplacement &replacement, const char *path);

// Whether something is at path that a save would replace, a link that leads
// nowhere included: the question is asked, and -n keeps it.
bool replaceTargetExists(const char *path);

// Starts replacing path. Returns ReplaceOk or the failed step.
int replaceBegin(FileReplacement &replacement, const char *path);

// Writes count bytes to the temporary file. Returns ReplaceOk or ReplaceWrite.
int replaceWrite(FileReplacement &replacement, const unsigned char *bytes, int count);

// One run of the bytes to write, where it lies in memory.
struct ReplacePiece {
    const unsigned char *bytes;
    int32_t size;
};

// Writes the pieces one after the other to the temporary file, as
// replaceWrite would each, in as few requests to the system as it takes (on
// POSIX one for a song's pieces, however many). Returns ReplaceOk or
// ReplaceWrite.
int replaceWritePieces(FileReplacement &replacement, const ReplacePiece *pieces, int count);

// Flushes, syncs, closes and renames the temporary file over the target.
// Returns ReplaceOk or the failed step; on failure the temporary file is gone.
int replaceCommit(FileReplacement &replacement);

// Closes and removes the temporary file, leaving the target as it was.
void replaceAbandon(FileReplacement &replacement);
