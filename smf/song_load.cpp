#include "smf/song_load.h"

#include "replace/file_open.h"
#include "store/store_guard.h"
#include "store/track_events.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// A file that begins with a zero byte carries a 128-byte preamble: its bytes
// 4-7 are made to read as a chunk length of 120, so that the header search
// steps over the whole preamble like any foreign chunk.
static const unsigned char kPreambleLength[4] = {0x00, 0x00, 0x00, 0x78};

void initSongs(SongStore &store) {
    layEmptySongs(store);
    // The spare image's header declares one track: the 31 empty tracks after
    // it are no part of the song, and stay free space.
    LoadDetail unused{};
    linkSong(store, unused, kHeaderChunkSize + kEmptyTrackChunkSize);
}

// The chunk whose head is at p lies wholly inside [p, end): its length is
// neither negative nor leads past the bytes at hand.
static bool chunkFits(const SongStore &store, position p, position end) {
    if (static_cast<int64_t>(p) + kChunkHeadSize > end) return false;
    int32_t length = readBE(store, p + 4, 4);
    return length >= 0 && length <= end - p - kChunkHeadSize;
}

static bool tagIs(const SongStore &store, position p, const char *tag) {
    return std::memcmp(store.bytes + p, tag, 4) == 0;
}

// Steps chunk by chunk to the "MThd" tag. Lengths only ever move forward, so
// the search ends; one that leads outside the image means no header, unless
// it is the header's own.
static position findHeader(const SongStore &store, LoadDetail &detail, position p, position end,
                           int &failure) {
    while (chunkFits(store, p, end)) {
        if (tagIs(store, p, "MThd")) return p;
        p += readBE(store, p + 4, 4) + kChunkHeadSize;
    }
    failure = LoadNoHeader;
    if (static_cast<int64_t>(p) + kChunkHeadSize <= end && tagIs(store, p, "MThd")) {
        detail.headerLength = static_cast<uint32_t>(readBE(store, p + 4, 4));
        failure = LoadBadHeader;
    }
    return -1;
}

// The tag of the chunk at p, as a message can show it.
static void keepForeignTag(const SongStore &store, position p, char *tag) {
    for (int k = 0; k < 4; ++k) {
        unsigned char b = store.bytes[p + k];
        tag[k] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '?';
    }
    tag[4] = '\0';
}

// Where the song's chunks lie in the file: the declared tracks, the parts
// kept around them, and the end of the song's bytes.
struct SongLayout {
    position heads[kMaxTracks];
    position keptStart[kKeptParts];
    int32_t keptSize[kKeptParts];
};

// The chunk heads of tracks 0..count-1 that follow the header at p: the
// first count chunks tagged "MTrk". The chunks of other tags among them are
// kept parts ahead of the track they precede; everything from the end of the
// last track to end is the part after the tracks. LoadLinked, or why the
// tracks cannot be found in the image.
static int findTracks(const SongStore &store, LoadDetail &detail, position p, position end,
                      int count, SongLayout &layout) {
    p += readBE(store, p + 4, 4) + kChunkHeadSize;
    for (int i = 0; i < count; ++i) {
        layout.keptStart[i] = p;
        // A file without the track often holds a chunk of another name in
        // its place ("mTrk", "MTrK"): the message names it.
        char foreign[5] = "";
        for (;;) {
            if (p == end) {
                detail.declaredTracks = count;
                detail.foundTracks = i;
                std::memcpy(detail.foreignTag, foreign, sizeof foreign);
                return LoadMissingTracks;
            }
            if (!chunkFits(store, p, end)) return LoadTruncated;
            if (tagIs(store, p, "MTrk")) break;
            if (foreign[0] == '\0') keepForeignTag(store, p, foreign);
            p += readBE(store, p + 4, 4) + kChunkHeadSize;
        }
        layout.keptSize[i] = p - layout.keptStart[i];
        layout.heads[i] = p;
        p += readBE(store, p + 4, 4) + kChunkHeadSize;
    }
    for (int i = count; i < kKeptParts; ++i) {
        layout.keptStart[i] = p;
        layout.keptSize[i] = 0;
    }
    layout.keptSize[count] = end - p;
    return LoadLinked;
}

static uint32_t readLE32(const SongStore &store, position p) {
    const unsigned char *b = store.bytes + p;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// A RIFF MIDI file (.rmi) carries the Standard MIDI File as the "data"
// chunk of a RIFF chunk of form "RMID". Narrows [start, end) to that chunk's
// data, cut at the file's end; false when there is no such chunk.
static bool findRiffSong(const SongStore &store, position &start, position &end) {
    position p = start + 12;
    while (static_cast<int64_t>(p) + kChunkHeadSize <= end) {
        uint32_t size = readLE32(store, p + 4);
        position data = p + kChunkHeadSize;
        if (tagIs(store, p, "data")) {
            start = data;
            if (size < static_cast<uint32_t>(end - data)) end = data + static_cast<position>(size);
            return true;
        }
        // Sub-chunks are padded to an even size.
        if (size >= static_cast<uint32_t>(end - data)) return false;
        p = data + static_cast<position>(size) + (size & 1);
    }
    return false;
}

static bool isRiffMidi(const SongStore &store, position start, position end) {
    return end - start >= 12 && tagIs(store, start, "RIFF") && tagIs(store, start + 8, "RMID");
}

int linkSong(SongStore &store, LoadDetail &detail, int32_t imageLength) {
    position start = store.writePos;
    position end = start + imageLength;
    if (imageLength > 0 && store.bytes[start] == 0 && imageLength >= 8)
        std::memcpy(store.bytes + start + 4, kPreambleLength, 4);
    if (store.overflowFlag) return LoadReadFailed;
    if (isRiffMidi(store, start, end) && !findRiffSong(store, start, end)) return LoadNoHeader;

    int failure = LoadLinked;
    position header = findHeader(store, detail, start, end, failure);
    if (header < 0) return failure;
    // The track count sits in the header's data; a header too short to hold
    // it is no header.
    int32_t headerLength = readBE(store, header + 4, 4);
    if (headerLength < 4) {
        detail.headerLength = static_cast<uint32_t>(headerLength);
        return LoadBadHeader;
    }
    int count = readBE(store, header + 10, 2) & 0xFFFF;
    // The slot holds 32 tracks. Saving fewer than the header declares would
    // write a file that no reader can take, so such a song is not loaded.
    if (count > kMaxTracks) {
        detail.declaredTracks = count;
        return LoadTooManyTracks;
    }
    SongLayout layout;
    failure = findTracks(store, detail, header, end, count, layout);
    if (failure != LoadLinked) return failure;

    // Link the new chunks and kept parts where they lie, then cut the slot's
    // old header, its old tracks 0..count-1 and its old kept parts out from
    // under them.
    SongSlot &slot = store.slots[store.currentSlot];
    position oldStart[kCutsMax];
    int32_t oldSize[kCutsMax];
    int cuts = 0;
    oldStart[cuts] = slot.headerPos - kChunkHeadSize;
    oldSize[cuts++] = chunkLength(store, slot.headerPos) + kChunkHeadSize;
    slot.headerPos = header + kChunkHeadSize;
    for (int i = 0; i < count; ++i) {
        oldStart[cuts] = slot.trackPos[i] - kChunkHeadSize;
        oldSize[cuts++] = chunkLength(store, slot.trackPos[i]) + kChunkHeadSize;
        slot.trackPos[i] = layout.heads[i] + kChunkHeadSize;
    }
    for (int i = 0; i < kKeptParts; ++i) {
        oldStart[cuts] = slot.keptPos[i];
        oldSize[cuts++] = slot.keptSize[i];
        slot.keptPos[i] = layout.keptStart[i];
        slot.keptSize[i] = layout.keptSize[i];
    }
    store.writePos = end;
    store.trackCount = count;
    removeRegions(store, oldStart, oldSize, cuts);
    alignTrackEnds(store, store.currentSlot);
    return LoadLinked;
}

// Empties the current song down to one empty track.
static void clearCurrentSong(SongStore &store) {
    dropKeptParts(store);
    for (int n = store.trackCount; n >= 1; --n)
        clearTrack(store, n);
}

// Reads up to n bytes of file into the store at pos; returns the count read.
static int32_t readInto(SongStore &store, std::FILE *file, position pos, int32_t n) {
    claimFreeSpace(store, pos, n);
    int32_t got =
        static_cast<int32_t>(std::fread(store.bytes + pos, 1, static_cast<size_t>(n), file));
    // A short block leaves the rest of it free: the linker must not read there.
    if (got < n) guardFreeSpace(store, pos + got);
    return got;
}

// The size of a file found too large, for the message; -1 when it cannot be told.
static int64_t fileSizeOf(std::FILE *file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// A file too short for a song that is a whole header chunk declaring no
// track is a song without tracks, not a fragment of one.
static bool holdsHeaderAlone(const SongStore &store, position at, int32_t total) {
    return total >= kHeaderChunkSize && tagIs(store, at, "MThd") && readBE(store, at + 4, 4) >= 6 &&
           readBE(store, at + 4, 4) == total - kChunkHeadSize && readBE(store, at + 10, 2) == 0;
}

static int32_t checkedLength(const SongStore &store, position at, int32_t total);

// Reads the whole file raw into the free space at writePos, in one request
// for all the room there is (the C library passes a request that large
// straight to the system, a few reads for the whole song), never beyond the
// store's limit. Returns the bytes read, or a negative LoadResult.
static int32_t readRaw(SongStore &store, LoadDetail &detail, std::FILE *file) {
    position at = store.writePos;
    int32_t room = store.storeLimit - at;
    detail.room = room;
    int32_t total = readInto(store, file, at, room);
    if (total == room && !std::ferror(file)) {
        unsigned char probe;
        if (std::fread(&probe, 1, 1, file) == 1) {
            detail.fileSize = fileSizeOf(file);
            return -LoadTooLarge;
        }
    }
    if (std::ferror(file)) {
        detail.systemError = errno;
        return -LoadReadFailed;
    }
    return checkedLength(store, at, total);
}

// Bytes too few for a song are refused; a header chunk alone is told apart.
// Returns total, or a negative LoadResult.
static int32_t checkedLength(const SongStore &store, position at, int32_t total) {
    if (total < kMinimumSongFile)
        return -(holdsHeaderAlone(store, at, total) ? LoadNoTrack : LoadTooShort);
    return total;
}

// Links the length bytes read to writePos, or marks the store as a failed
// load when length is a negative LoadResult.
static int linkRead(SongStore &store, LoadDetail &detail, int32_t length) {
    if (length < 0) {
        store.overflowFlag = true;
        guardFreeSpace(store, store.writePos);
        return -length;
    }
    int result = linkSong(store, detail, length);
    // What a RIFF file held beyond its song is free space again.
    guardFreeSpace(store, store.writePos);
    return result;
}

int loadSong(SongStore &store, LoadDetail &detail, const char *path) {
    detail = LoadDetail{0, -1, 0, 0, 0, 0, ""};
    clearCurrentSong(store);
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        detail.systemError = errno;
        return LoadCannotOpen;
    }
    int32_t length = readRaw(store, detail, file);
    if (std::fclose(file) != 0 && length >= 0) {
        detail.systemError = errno;
        length = -LoadReadFailed;
    }
    return linkRead(store, detail, length);
}

int loadSongBytes(SongStore &store, LoadDetail &detail, const unsigned char *bytes, int64_t size) {
    detail = LoadDetail{0, -1, 0, 0, 0, 0, ""};
    clearCurrentSong(store);
    position at = store.writePos;
    int32_t room = store.storeLimit - at;
    detail.room = room;
    // The same room as a file read has.
    if (size < 0 || size > room) {
        detail.fileSize = size;
        return linkRead(store, detail, -LoadTooLarge);
    }
    int32_t length = static_cast<int32_t>(size);
    claimFreeSpace(store, at, length);
    if (length > 0) std::memcpy(store.bytes + at, bytes, static_cast<size_t>(length));
    return linkRead(store, detail, checkedLength(store, at, length));
}
