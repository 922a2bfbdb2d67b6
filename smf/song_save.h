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

// One run of the song's bytes as a file holds them, in the store.
using SongPiece = ReplacePiece;
// A header, and each track with a kept part ahead of it and one after.
constexpr int kSongPiecesMax = 1 + kMaxTracks + kKeptParts;

// The store's current song as a file holds it, piece by piece in file
// order, into pieces (kSongPiecesMax). Returns how many.
int listSongPieces(const SongStore &store, SongPiece *pieces);

// The current song as a file holds it, into out; out may overlap the bytes
// the song was loaded from, never the store. Returns the size, or -1 with
// nothing written when it exceeds room.
int64_t copySongImage(const SongStore &store, unsigned char *out, int64_t room);
