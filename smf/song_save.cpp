#include "smf/song_save.h"

#include "store/song_store.h"

SaveFailure saveFailure;

// Writes the chunk at data position d whole: tag, length and data.
static int writeChunk(position d) {
    int32_t size = chunkLength(d) + kChunkHeadSize;
    return replaceWrite(songStore.bytes + d - kChunkHeadSize, size);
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
    for (int i = 0; i < trackCount && step == ReplaceOk; ++i)
        step = writeChunk(slot.trackPos[i]);
    if (step != ReplaceOk) {
        int failed = fail(step);
        replaceAbandon();
        return failed;
    }
    step = replaceCommit();
    return step == ReplaceOk ? 0 : fail(step);
}
