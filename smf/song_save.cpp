#include "smf/song_save.h"

#include "store/song_store.h"

SaveFailure saveFailure;

// Writes the chunk at data position d whole: tag, length and data.
static int writeChunk(position d) {
    int32_t size = chunkLength(d) + kChunkHeadSize;
    return replaceWrite(songStore.bytes + d - kChunkHeadSize, size);
}

// Writes the kept part i of the slot's song, if it holds anything.
static int writeKept(const SongSlot &slot, int i) {
    if (slot.keptSize[i] == 0) return ReplaceOk;
    return replaceWrite(songStore.bytes + slot.keptPos[i], slot.keptSize[i]);
}

static int fail(int step) {
    saveFailure.step = step;
    saveFailure.systemError = replaceSystemError();
    return 1;
}

int checkSaveTarget(const char *path) {
    saveFailure = SaveFailure{ReplaceOk, 0};
    int step = replaceCheckTarget(path);
    return step == ReplaceOk ? 0 : fail(step);
}

int saveSong(const char *path) {
    saveFailure = SaveFailure{ReplaceOk, 0};
    int step = replaceBegin(path);
    if (step != ReplaceOk) return fail(step);
    const SongSlot &slot = songSlots[currentSlot];
    step = writeChunk(slot.headerPos);
    for (int i = 0; i < trackCount && step == ReplaceOk; ++i) {
        step = writeKept(slot, i);
        if (step == ReplaceOk) step = writeChunk(slot.trackPos[i]);
    }
    // The parts after the last track; past trackCount they are empty unless
    // a track was cleared from under its part.
    for (int i = trackCount; i < kKeptParts && step == ReplaceOk; ++i)
        step = writeKept(slot, i);
    if (step != ReplaceOk) {
        int failed = fail(step);
        replaceAbandon();
        return failed;
    }
    step = replaceCommit();
    return step == ReplaceOk ? 0 : fail(step);
}
