#include "store/song_store.h"

#include "store/midi_status.h"
#include "store/store_guard.h"

#include <cstring>

const unsigned char headerTemplate[kHeaderChunkSize] = {
    'M',  'T',  'h', 'd', 0x00, 0x00, 0x00, 0x06, // tag, length 6
    0x00, 0x00,                                   // format 0
    0x00, 0x01,                                   // one track
    0x00, 0x30,                                   // 48 ticks per quarter note
};

const unsigned char trackTemplate[kEmptyTrackChunkSize] = {
    'M',  'T',         'r',
    'k',  0x00,        0x00,
    0x00, 0x04, // tag, length 4
    0x00, kMetaStatus, kMetaEndOfTrack,
    0x00, // delta 0, end of track
};

const unsigned char endOfTrackBytes[3] = {kMetaStatus, kMetaEndOfTrack, 0x00};

void resetSongStore(SongStore &store) {
    store.writePos = 0;
    store.storeLimit = kStoreInitialLimit;
    store.overflowFlag = false;
    std::memset(store.slots, 0, sizeof store.slots);
    store.currentSlot = 0;
    store.trackCount = 0;
    guardFreeSpace(store, 0);
}

void raiseStoreLimit(SongStore &store) {
    store.storeLimit = kStoreInitialLimit * kStoreLimitFactor;
}

// The room rule: the byte at storeLimit-1 is never used, so a write that would
// end exactly at storeLimit does not fit either.
static bool fits(const SongStore &store, int64_t n) {
    return static_cast<int64_t>(store.writePos) + n < store.storeLimit;
}

void appendBytes(SongStore &store, const unsigned char *source, int32_t n) {
    if (n < 0 || !fits(store, n)) {
        store.overflowFlag = true;
        return;
    }
    claimFreeSpace(store, store.writePos, n);
    std::memmove(store.bytes + store.writePos, source, static_cast<size_t>(n));
    store.writePos += n;
}

int writeVarLen(SongStore &store, uint32_t value) {
    unsigned char digits[5];
    int n = 0;
    do {
        digits[n++] = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    if (!fits(store, n)) {
        store.overflowFlag = true;
        return n;
    }
    claimFreeSpace(store, store.writePos, n);
    for (int i = n - 1; i >= 0; --i)
        store.bytes[store.writePos++] = static_cast<unsigned char>(digits[i] | (i > 0 ? 0x80 : 0));
    return n;
}

int64_t readVarLen(const SongStore &store, position &pos, position end) {
    return readVarLenAt(store.bytes, pos, end);
}

int64_t readVarLenAt(const unsigned char *bytes, position &pos, position end) {
    uint32_t value = 0;
    while (pos < end) {
        unsigned char byte = bytes[pos++];
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) return value;
    }
    return kVarLenUnterminated;
}

int32_t readBE(const SongStore &store, position pos, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | store.bytes[pos + i];
    return static_cast<int32_t>(value);
}

void writeBE(SongStore &store, position pos, int n, int32_t value) {
    uint32_t bits = static_cast<uint32_t>(value);
    for (int i = n - 1; i >= 0; --i) {
        store.bytes[pos + i] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

int32_t chunkLength(const SongStore &store, position d) {
    return readBE(store, d - 4, 4);
}

position chunkEnd(const SongStore &store, position d) {
    return d + chunkLength(store, d);
}

// Every position the slot tables hold, walked by the fix-up of a cut.
static void forEachSlotPosition(SongStore &store, void (*fix)(position &entry, const void *cut),
                                const void *cut) {
    for (SongSlot &slot : store.slots) {
        fix(slot.headerPos, cut);
        for (position &entry : slot.trackPos)
            fix(entry, cut);
        for (position &entry : slot.keptPos)
            fix(entry, cut);
    }
}

// A chunk stored in the tables lies wholly inside the used area; anything else
// is a caller's mistake that must not move memory.
static bool isStoredChunk(const SongStore &store, position d) {
    if (d < kChunkHeadSize || d > store.writePos) return false;
    int32_t length = chunkLength(store, d);
    return length >= 0 && static_cast<int64_t>(d) + length <= store.writePos;
}

int32_t removeChunk(SongStore &store, position d) {
    return removeChunks(store, &d, 1);
}

struct Cuts {
    position at[kCutsMax]; // first bytes, ascending
    int32_t size[kCutsMax];
    int count;
};

// Sorts the regions to cut by position and drops repeats and empty ones, so
// one pass can close the gaps from the bottom of the store upward.
static bool gatherCuts(const SongStore &store, const position *starts, const int32_t *sizes,
                       int count, Cuts &cuts) {
    cuts.count = 0;
    if (count > kCutsMax) return false;
    for (int i = 0; i < count; ++i) {
        position at = starts[i];
        int32_t size = sizes[i];
        if (at < 0 || size < 0 || static_cast<int64_t>(at) + size > store.writePos) return false;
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

int32_t removeRegions(SongStore &store, const position *starts, const int32_t *sizes, int count) {
    if (store.overflowFlag) return 0;
    Cuts cuts;
    if (!gatherCuts(store, starts, sizes, count, cuts) || cuts.count == 0) return 0;
    unsigned char *bytes = store.bytes;
    position to = cuts.at[0];
    int32_t removed = 0;
    for (int k = 0; k < cuts.count; ++k) {
        position from = cuts.at[k] + cuts.size[k];
        position until = k + 1 < cuts.count ? cuts.at[k + 1] : store.writePos;
        std::memmove(bytes + to, bytes + from, static_cast<size_t>(until - from));
        to += until - from;
        removed += cuts.size[k];
    }
    forEachSlotPosition(store, fixPosition, &cuts);
    store.writePos -= removed;
    guardFreeSpace(store, store.writePos);
    return removed;
}

int32_t removeChunks(SongStore &store, const position *chunks, int count) {
    if (count > kCutsMax) return 0;
    position starts[kCutsMax];
    int32_t sizes[kCutsMax];
    for (int i = 0; i < count; ++i) {
        if (!isStoredChunk(store, chunks[i])) return 0;
        starts[i] = chunks[i] - kChunkHeadSize;
        sizes[i] = chunkLength(store, chunks[i]) + kChunkHeadSize;
    }
    return removeRegions(store, starts, sizes, count);
}

void dropKeptParts(SongStore &store) {
    SongSlot &slot = store.slots[store.currentSlot];
    // While the flag stops the cut, the parts stay in the store, unnamed.
    removeRegions(store, slot.keptPos, slot.keptSize, kKeptParts);
    for (int i = 0; i < kKeptParts; ++i)
        slot.keptSize[i] = 0;
}

void replaceChunk(SongStore &store, position newD, position &entry) {
    position old = entry;
    entry = newD;
    removeChunk(store, old);
    if (store.overflowFlag) {
        entry = old;
        store.writePos = newD - kChunkHeadSize;
        guardFreeSpace(store, store.writePos);
        store.overflowFlag = false;
    }
}

void clearTrack(SongStore &store, int n) {
    if (n < 1 || n > kMaxTracks) return;
    if (store.trackCount != 1 && n == 1) return;
    position newD = store.writePos + kChunkHeadSize;
    appendBytes(store, trackTemplate, kEmptyTrackChunkSize);
    replaceChunk(store, newD, store.slots[store.currentSlot].trackPos[n - 1]);
    if (n == store.trackCount && n != 1) store.trackCount = n - 1;
}

// Appends one header and 32 empty tracks; records their positions in slot when given.
static void laySongImage(SongStore &store, SongSlot *slot) {
    if (slot) slot->headerPos = store.writePos + kChunkHeadSize;
    appendBytes(store, headerTemplate, kHeaderChunkSize);
    for (int i = 0; i < kMaxTracks; ++i) {
        appendBytes(store, trackTemplate, kEmptyTrackChunkSize);
        if (slot) slot->trackPos[i] = store.writePos - 4;
    }
}

void layEmptySongs(SongStore &store) {
    for (SongSlot &slot : store.slots)
        laySongImage(store, &slot);
    position spare = store.writePos;
    laySongImage(store, nullptr);
    store.writePos = spare;
    // The spare image stays readable above writePos, for the linker.
    claimFreeSpace(store, spare, kSongImageSize);
}
