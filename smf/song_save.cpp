#include "smf/song_save.h"

#include "store/song_store.h"

// Writes the chunk at data position d whole: tag, length and data.
static int writeChunk(const SongStore &store, FileReplacement &replacement, position d) {
    int32_t size = chunkLength(store, d) + kChunkHeadSize;
    return replaceWrite(replacement, store.bytes + d - kChunkHeadSize, size);
}

// Writes the kept part i of the slot's song, if it holds anything.
static int writeKept(const SongStore &store, FileReplacement &replacement, const SongSlot &slot,
                     int i) {
    if (slot.keptSize[i] == 0) return ReplaceOk;
    return replaceWrite(replacement, store.bytes + slot.keptPos[i], slot.keptSize[i]);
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
    const SongSlot &slot = store.slots[store.currentSlot];
    step = writeChunk(store, replacement, slot.headerPos);
    for (int i = 0; i < store.trackCount && step == ReplaceOk; ++i) {
        step = writeKept(store, replacement, slot, i);
        if (step == ReplaceOk) step = writeChunk(store, replacement, slot.trackPos[i]);
    }
    // The parts after the last track; past trackCount they are empty unless
    // a track was cleared from under its part.
    for (int i = store.trackCount; i < kKeptParts && step == ReplaceOk; ++i)
        step = writeKept(store, replacement, slot, i);
    if (step != ReplaceOk) {
        int failed = fail(failure, replacement, step);
        replaceAbandon(replacement);
        return failed;
    }
    step = replaceCommit(replacement);
    return step == ReplaceOk ? 0 : fail(failure, replacement, step);
}
