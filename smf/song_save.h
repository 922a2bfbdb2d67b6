// Writing the current song out as a Standard MIDI File: the header chunk and
// then the track chunks in table order, each whole as stored, with the
// song's kept parts in their places among them and after them.
#pragma once

#include "replace/file_replace.h"
#include "store/song_store.h"

struct SaveFailure {
    int step;        // a ReplaceStep
    int systemError; // errno (or the platform's error code)
};

// Saves the store's current song through replacement, as its options say. 0
// on success, 1 on any failure. The output is replaced whole or not at all:
// on failure an existing file keeps its bytes. failure tells which step
// failed and the system's error number.
int saveSong(const SongStore &store, SaveFailure &failure, FileReplacement &replacement,
             const char *path);

// Checks that path may be replaced by replacement (nothing there, or a
// regular file), without opening it. 0 when it may, else 1 with failure set.
int checkSaveTarget(SaveFailure &failure, FileReplacement &replacement, const char *path);
