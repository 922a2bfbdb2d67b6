#include "store/song_store.h"

#include "store/store_guard.h"

#include <cstring>

// A build may align the store to its own size, so that a shell can ask the
// system to back it with one large page instead of 512 small ones that each
// fault on first touch.
#ifndef NOTEFLIP_STORE_ALIGNMENT
#define NOTEFLIP_STORE_ALIGNMENT 64
#endif
alignas(NOTEFLIP_STORE_ALIGNMENT) SongStore songStore;
SongSlot songSlots[kSlotCount];
int currentSlot;
int trackCount;

const unsigned char headerTemplate[kHeaderChunkSize] = {
    'M',  'T',  'h', 'd', 0x00, 0x00, 0x00, 0x06, // tag, length 6
    0x00, 0x00,                                   // format 0
    0x00, 0x01,                                   // one track
    0x00, 0x30,                                   // 48 ticks per quarter note
};

const unsigned char trackTemplate[kEmptyTrackChunkSize] = {
    'M',  'T',  'r',  'k',  0x00, 0x00, 0x00, 0x04, // tag, length 4
    0x00, 0xFF, 0x2F, 0x00,                         // delta 0, end of track
};

const unsigned char endOfTrackBytes[3] = {0xFF, 0x2F, 0x00};

void resetSongStore() {
    songStore.writePos = 0;
    songStore.storeLimit = kStoreInitialLimit;
    songStore.overflowFlag = false;
    std::memset(songSlots, 0, sizeof songSlots);
    currentSlot = 0;
    trackCount = 0;
    guardFreeSpace(0);
}

void raiseStoreLimit() {
    songStore.storeLimit = kStoreInitialLimit * kStoreLimitFactor;
}

// The room rule: the byte at storeLimit-1 is never used, so a write that would
// end exactly at storeLimit does not fit either.
static bool fits(int64_t n) {
    return static_cast<int64_t>(songStore.writePos) + n < songStore.storeLimit;
}

void appendBytes(const unsigned char *source, int32_t n) {
    if (n < 0 || !fits(n)) {
        songStore.overflowFlag = true;
        return;
    }
    claimFreeSpace(songStore.writePos, n);
    std::memmove(songStore.bytes + songStore.writePos, source, static_cast<size_t>(n));
    songStore.writePos += n;
}

int writeVarLen(uint32_t value) {
    unsigned char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    if (!fits(n)) {
        songStore.overflowFlag = true;
        return n;
    }
    claimFreeSpace(songStore.writePos, n);
    for (int i = n - 1; i >= 0; --i)
        songStore.bytes[songStore.writePos++] =
            static_cast<unsigned char>(digits[i] | (i > 0 ? 0x80 : 0));
    return n;
}

int64_t readVarLen(position &pos, position end) {
    uint32_t value = 0;
    while (pos < end) {
        unsigned char byte = songStore.bytes[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) return value;
    }
    return kVarLenUnterminated;
}

int32_t readBE(position pos, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | songStore.bytes[pos + i];
    return static_cast<int32_t>(value);
}

void writeBE(position pos, int n, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = n - 1; i >= 0; --i) {
        songStore.bytes[pos + i] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

int32_t chunkLength(position d) {
    return readBE(d - 4, 4);
}

position chunkEnd(position d) {
    return d + chunkLength(d);
}

// Every position the slot tables hold, walked by the fix-up of a cut.
static void forEachSlotPosition(void (*fix)(position &entry, const void *cut), const void *cut) {
    for (SongSlot &slot : songSlots) {
        fix(slot.headerPos, cut);
        for (position &entry : slot.trackPos)
            fix(entry, cut);
        for (position &entry : slot.keptPos)
            fix(entry, cut);
    }
}

// A chunk stored in the tables lies wholly inside the used area; anything else
// is a caller's mistake that must not move memory.
static bool isStoredChunk(position d) {
    if (d < kChunkHeadSize || d > songStore.writePos) return false;
    int32_t length = chunkLength(d);
    return length >= 0 && static_cast<int64_t>(d) + length <= songStore.writePos;
}

int32_t removeChunk(position d) {
    return removeChunks(&d, 1);
}

struct Cuts {
    position at[kCutsMax]; // first bytes, ascending
    int32_t size[kCutsMax];
    int count;
};

// Sorts the regions to cut by position and drops repeats and empty ones, so
// one pass can close the gaps from the bottom of the store upward.
static bool gatherCuts(const position *starts, const int32_t *sizes, int count, Cuts &cuts) {
    cuts.count = 0;
    if (count > kCutsMax) return false;
    for (int i = 0; i < count; ++i) {
        position at = starts[i];
        int32_t size = sizes[i];
        if (at < 0 || size < 0 || static_cast<int64_t>(at) + size > songStore.writePos)
            return false;
        bool repeat = size == 0;
        for (int k = 0; k < cuts.count; ++k)
            repeat = repeat || cuts.at[k] == at;
        if (repeat) continue;
        int j = cuts.count;
        while (j > 0 && cuts.at[j - 1] > at) {
            cuts.at[j] = cuts.at[j - 1];
            cuts.size[j] = cuts.size[j - 1];
            --j;
        }
        cuts.at[j] = at;
        cuts.size[j] = size;
        ++cuts.count;
    }
    // Regions that overlap cannot both be cut.
    for (int k = 1; k < cuts.count; ++k)
        if (cuts.at[k] < cuts.at[k - 1] + cuts.size[k - 1]) return false;
    return true;
}

// A position at or above the end of a cut region moves down by the sizes of
// all cut regions below it.
static void fixPosition(position &entry, const void *cutsPointer) {
    const Cuts &cuts = *static_cast<const Cuts *>(cutsPointer);
    int32_t shift = 0;
    for (int k = 0; k < cuts.count && cuts.at[k] + cuts.size[k] <= entry; ++k)
        shift += cuts.size[k];
    entry -= shift;
}

int32_t removeRegions(const position *starts, const int32_t *sizes, int count) {
    if (songStore.overflowFlag) return 0;
    Cuts cuts;
    if (!gatherCuts(starts, sizes, count, cuts) || cuts.count == 0) return 0;
    unsigned char *bytes = songStore.bytes;
    position to = cuts.at[0];
    int32_t removed = 0;
    for (int k = 0; k < cuts.count; ++k) {
        position from = cuts.at[k] + cuts.size[k];
        position until = k + 1 < cuts.count ? cuts.at[k + 1] : songStore.writePos;
        std::memmove(bytes + to, bytes + from, static_cast<size_t>(until - from));
        to += until - from;
        removed += cuts.size[k];
    }
    forEachSlotPosition(fixPosition, &cuts);
    songStore.writePos -= removed;
    guardFreeSpace(songStore.writePos);
    return removed;
}

int32_t removeChunks(const position *chunks, int count) {
    if (count > kCutsMax) return 0;
    position starts[kCutsMax];
    int32_t sizes[kCutsMax];
    for (int i = 0; i < count; ++i) {
        if (!isStoredChunk(chunks[i])) return 0;
        starts[i] = chunks[i] - kChunkHeadSize;
        sizes[i] = chunkLength(chunks[i]) + kChunkHeadSize;
    }
    return removeRegions(starts, sizes, count);
}

void dropKeptParts() {
    SongSlot &slot = songSlots[currentSlot];
    // While the flag stops the cut, the parts stay in the store, unnamed.
    removeRegions(slot.keptPos, slot.keptSize, kKeptParts);
    for (int i = 0; i < kKeptParts; ++i)
        slot.keptSize[i] = 0;
}

void replaceChunk(position newD, position &entry) {
    position old = entry;
    entry = newD;
    removeChunk(old);
    if (songStore.overflowFlag) {
        entry = old;
        songStore.writePos = newD - kChunkHeadSize;
        guardFreeSpace(songStore.writePos);
        songStore.overflowFlag = false;
    }
}

void clearTrack(int n) {
    if (n < 1 || n > kMaxTracks) return;
    if (trackCount != 1 && n == 1) return;
    position newD = songStore.writePos + kChunkHeadSize;
    appendBytes(trackTemplate, kEmptyTrackChunkSize);
    replaceChunk(newD, songSlots[currentSlot].trackPos[n - 1]);
    if (n == trackCount && n != 1) trackCount = n - 1;
}

// Appends one header and 32 empty tracks; records their positions in slot when given.
static void laySongImage(SongSlot *slot) {
    if (slot) slot->headerPos = songStore.writePos + kChunkHeadSize;
    appendBytes(headerTemplate, kHeaderChunkSize);
    for (int i = 0; i < kMaxTracks; ++i) {
        appendBytes(trackTemplate, kEmptyTrackChunkSize);
        if (slot) slot->trackPos[i] = songStore.writePos - 4;
    }
}

void layEmptySongs() {
    for (SongSlot &slot : songSlots)
        laySongImage(&slot);
    position spare = songStore.writePos;
    laySongImage(nullptr);
    songStore.writePos = spare;
    // The spare image stays readable above writePos, for the linker.
    claimFreeSpace(spare, kSongImageSize);
}
