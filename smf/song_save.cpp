#include "smf/song_save.h"

#include "store/song_store.h"

SaveFailure saveFailure;

// Writes the chunk at data position d whole: tag, length and data.
static int writeChunk(FileReplacement &replacement, position d) {
    int32_t size = chunkLength(d) + kChunkHeadSize;
    return replaceWrite(replacement, songStore.bytes + d - kChunkHeadSize, size);
}

// Writes the kept part i of the slot's song, if it holds anything.
static int writeKept(FileReplacement &replacement, const SongSlot &slot, int i) {
    if (slot.keptSize[i] == 0) return ReplaceOk;
    return replaceWrite(replacement, songStore.bytes + slot.keptPos[i], slot.keptSize[i]);
}

static int fail(const FileReplacement &replacement, int step) {
    saveFailure.step = step;
    saveFailure.systemError = replacement.systemError;
    return 1;
}

int checkSaveTarget(FileReplacement &replacement, const char *path) {
    saveFailure = SaveFailure{ReplaceOk, 0};
    int step = replaceCheckTarget(replacement, path);
    return step == ReplaceOk ? 0 : fail(replacement, step);
}

int saveSong(FileReplacement &replacement, const char *path) {
    saveFailure = SaveFailure{ReplaceOk, 0};
    int step = replaceBegin(replacement, path);
    if (step != ReplaceOk) return fail(replacement, step);
    const SongSlot &slot = songSlots[currentSlot];
    step = writeChunk(replacement, slot.headerPos);
    for (int i = 0; i < trackCount && step == ReplaceOk; ++i) {
        step = writeKept(replacement, slot, i);
        if (step == ReplaceOk) step = writeChunk(replacement, slot.trackPos[i]);
    }
    // The parts after the last track; past trackCount they are empty unless
    // a track was cleared from under its part.
    for (int i = trackCount; i < kKeptParts && step == ReplaceOk; ++i)
        step = writeKept(replacement, slot, i);
    if (step != ReplaceOk) {
        int failed = fail(replacement, step);
        replaceAbandon(replacement);
        return failed;
    }
    step = replaceCommit(replacement);
    return step == ReplaceOk ? 0 : fail(replacement, step);
}
