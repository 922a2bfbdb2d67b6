#include "smf/song_save.h"

#include "store/song_store.h"

#include <cstring>

// The header, then each track with the kept part ahead of it, then the
// parts after the last track (past trackCount they are empty unless a track
// was cleared from under its part); parts that hold nothing are left out.
int listSongPieces(const SongStore &store, SongPiece *pieces) {
    const SongSlot &slot = store.slots[store.currentSlot];
    int count = 0;
    auto chunk = [&](position d) {
        pieces[count++] =
            SongPiece{store.bytes + d - kChunkHeadSize, chunkLength(store, d) + kChunkHeadSize};
    };
    auto kept = [&](int i) {
        if (slot.keptSize[i] > 0)
            pieces[count++] = SongPiece{store.bytes + slot.keptPos[i], slot.keptSize[i]};
    };
    chunk(slot.headerPos);
    for (int i = 0; i < store.trackCount; ++i) {
        kept(i);
        chunk(slot.trackPos[i]);
    }
    for (int i = store.trackCount; i < kKeptParts; ++i)
        kept(i);
    return count;
}

int64_t copySongImage(const SongStore &store, unsigned char *out, int64_t room) {
    SongPiece pieces[kSongPiecesMax];
    int count = listSongPieces(store, pieces);
    int64_t size = 0;
    for (int i = 0; i < count; ++i)
        size += pieces[i].size;
    if (size > room) return -1;
    unsigned char *at = out;
    // memmove: out may be the buffer the song was loaded from.
    for (int i = 0; i < count; ++i) {
        std::memmove(at, pieces[i].bytes, static_cast<size_t>(pieces[i].size));
        at += pieces[i].size;
    }
    return size;
}

static int fail(SaveFailure &failure, const FileReplacement &replacement, int step) {
    failure.step = step;
    failure.systemError = replacement.systemError;
    return 1;
}

int checkSaveTarget(SaveFailure &failure, FileReplacement &replacement, const char *path) {
    failure = SaveFailure{ReplaceOk, 0};
    int step = replaceCheckTarget(replacement, path);
    return step == ReplaceOk ? 0 : fail(failure, replacement, step);
}

int saveSong(const SongStore &store, SaveFailure &failure, FileReplacement &replacement,
             const char *path) {
    failure = SaveFailure{ReplaceOk, 0};
    int step = replaceBegin(replacement, path);
    if (step != ReplaceOk) return fail(failure, replacement, step);
    SongPiece pieces[kSongPiecesMax];
    step = replaceWritePieces(replacement, pieces, listSongPieces(store, pieces));
    if (step != ReplaceOk) {
        int failed = fail(failure, replacement, step);
        replaceAbandon(replacement);
        return failed;
    }
    step = replaceCommit(replacement);
    return step == ReplaceOk ? 0 : fail(failure, replacement, step);
}
