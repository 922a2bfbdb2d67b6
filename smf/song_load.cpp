#include "smf/song_load.h"

#include "replace/file_open.h"
#include "store/store_guard.h"
#include "store/track_events.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

LoadDetail loadDetail;

// A file that begins with a zero byte carries a 128-byte preamble: its bytes
// 4-7 are made to read as a chunk length of 120, so that the header search
// steps over the whole preamble like any foreign chunk.
static const unsigned char kPreambleLength[4] = {0x00, 0x00, 0x00, 0x78};

void initSongs() {
    layEmptySongs();
    // The spare image's header declares one track: the 31 empty tracks after
    // it are no part of the song, and stay free space.
    linkSong(kHeaderChunkSize + kEmptyTrackChunkSize);
}

// The chunk whose head is at p lies wholly inside [p, end): its length is
// neither negative nor leads past the bytes at hand.
static bool chunkFits(position p, position end) {
    if (static_cast<int64_t>(p) + kChunkHeadSize > end) return false;
    int32_t length = readBE(p + 4, 4);
    return length >= 0 && length <= end - p - kChunkHeadSize;
}

static bool tagIs(position p, const char *tag) {
    return std::memcmp(songStore.bytes + p, tag, 4) == 0;
}

// Steps chunk by chunk to the "MThd" tag. Lengths only ever move forward, so
// the search ends; one that leads outside the image means no header, unless
// it is the header's own.
static position findHeader(position p, position end, int &failure) {
    while (chunkFits(p, end)) {
        if (tagIs(p, "MThd")) return p;
        p += readBE(p + 4, 4) + kChunkHeadSize;
    }
    failure = LoadNoHeader;
    if (static_cast<int64_t>(p) + kChunkHeadSize <= end && tagIs(p, "MThd")) {
        loadDetail.headerLength = static_cast<uint32_t>(readBE(p + 4, 4));
        failure = LoadBadHeader;
    }
    return -1;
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
static int findTracks(position p, position end, int count, SongLayout &layout) {
    p += readBE(p + 4, 4) + kChunkHeadSize;
    for (int i = 0; i < count; ++i) {
        layout.keptStart[i] = p;
        for (;;) {
            if (p == end) {
                loadDetail.declaredTracks = count;
                loadDetail.foundTracks = i;
                return LoadMissingTracks;
            }
            if (!chunkFits(p, end)) return LoadTruncated;
            if (tagIs(p, "MTrk")) break;
            p += readBE(p + 4, 4) + kChunkHeadSize;
        }
        layout.keptSize[i] = p - layout.keptStart[i];
        layout.heads[i] = p;
        p += readBE(p + 4, 4) + kChunkHeadSize;
    }
    for (int i = count; i < kKeptParts; ++i) {
        layout.keptStart[i] = p;
        layout.keptSize[i] = 0;
    }
    layout.keptSize[count] = end - p;
    return LoadLinked;
}

static uint32_t readLE32(position p) {
    const unsigned char *b = songStore.bytes + p;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// A RIFF MIDI file (.rmi) carries the Standard MIDI File as the "data"
// chunk of a RIFF chunk of form "RMID". Narrows [start, end) to that chunk's
// data, cut at the file's end; false when there is no such chunk.
static bool findRiffSong(position &start, position &end) {
    position p = start + 12;
    while (static_cast<int64_t>(p) + kChunkHeadSize <= end) {
        uint32_t size = readLE32(p + 4);
        position data = p + kChunkHeadSize;
        if (tagIs(p, "data")) {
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

static bool isRiffMidi(position start, position end) {
    return end - start >= 12 && tagIs(start, "RIFF") && tagIs(start + 8, "RMID");
}

int linkSong(int32_t imageLength) {
    position start = songStore.writePos;
    position end = start + imageLength;
    if (imageLength > 0 && songStore.bytes[start] == 0 && imageLength >= 8)
        std::memcpy(songStore.bytes + start + 4, kPreambleLength, 4);
    if (songStore.overflowFlag) return LoadReadFailed;
    if (isRiffMidi(start, end) && !findRiffSong(start, end)) return LoadNoHeader;

    int failure = LoadLinked;
    position header = findHeader(start, end, failure);
    if (header < 0) return failure;
    // The track count sits in the header's data; a header too short to hold
    // it is no header.
    int32_t headerLength = readBE(header + 4, 4);
    if (headerLength < 4) {
        loadDetail.headerLength = static_cast<uint32_t>(headerLength);
        return LoadBadHeader;
    }
    int count = readBE(header + 10, 2) & 0xFFFF;
    // The slot holds 32 tracks. Saving fewer than the header declares would
    // write a file that no reader can take, so such a song is not loaded.
    if (count > kMaxTracks) {
        loadDetail.declaredTracks = count;
        return LoadTooManyTracks;
    }
    SongLayout layout;
    failure = findTracks(header, end, count, layout);
    if (failure != LoadLinked) return failure;

    // Link the new chunks and kept parts where they lie, then cut the slot's
    // old header, its old tracks 0..count-1 and its old kept parts out from
    // under them.
    SongSlot &slot = songSlots[currentSlot];
    position oldStart[kCutsMax];
    int32_t oldSize[kCutsMax];
    int cuts = 0;
    oldStart[cuts] = slot.headerPos - kChunkHeadSize;
    oldSize[cuts++] = chunkLength(slot.headerPos) + kChunkHeadSize;
    slot.headerPos = header + kChunkHeadSize;
    for (int i = 0; i < count; ++i) {
        oldStart[cuts] = slot.trackPos[i] - kChunkHeadSize;
        oldSize[cuts++] = chunkLength(slot.trackPos[i]) + kChunkHeadSize;
        slot.trackPos[i] = layout.heads[i] + kChunkHeadSize;
    }
    for (int i = 0; i < kKeptParts; ++i) {
        oldStart[cuts] = slot.keptPos[i];
        oldSize[cuts++] = slot.keptSize[i];
        slot.keptPos[i] = layout.keptStart[i];
        slot.keptSize[i] = layout.keptSize[i];
    }
    songStore.writePos = end;
    trackCount = count;
    removeRegions(oldStart, oldSize, cuts);
    alignTrackEnds(currentSlot);
    return LoadLinked;
}

// Empties the current song down to one empty track.
static void clearCurrentSong() {
    dropKeptParts();
    for (int n = trackCount; n >= 1; --n)
        clearTrack(n);
}

// Reads up to n bytes of file into the store at pos; returns the count read.
static int32_t readInto(std::FILE *file, position pos, int32_t n) {
    claimFreeSpace(pos, n);
    int32_t got =
        static_cast<int32_t>(std::fread(songStore.bytes + pos, 1, static_cast<size_t>(n), file));
    // A short block leaves the rest of it free: the linker must not read there.
    if (got < n) guardFreeSpace(pos + got);
    return got;
}

// The size of a file found too large, for the message; -1 when it cannot be told.
static int64_t fileSizeOf(std::FILE *file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

// A file too short for a song that is a whole header chunk declaring no
// track is a song without tracks, not a fragment of one.
static bool holdsHeaderAlone(position at, int32_t total) {
    return total >= kHeaderChunkSize && tagIs(at, "MThd") && readBE(at + 4, 4) >= 6 &&
           readBE(at + 4, 4) == total - kChunkHeadSize && readBE(at + 10, 2) == 0;
}

// Reads the whole file raw into the free space at writePos, in one request
// for all the room there is (the C library passes a request that large
// straight to the system, a few reads for the whole song), never beyond the
// store's limit. Returns the bytes read, or a negative LoadResult.
static int32_t readRaw(std::FILE *file) {
    position at = songStore.writePos;
    int32_t room = songStore.storeLimit - at;
    loadDetail.room = room;
    int32_t total = readInto(file, at, room);
    if (total == room && !std::ferror(file)) {
        unsigned char probe;
        if (std::fread(&probe, 1, 1, file) == 1) {
            loadDetail.fileSize = fileSizeOf(file);
            return -LoadTooLarge;
        }
    }
    if (std::ferror(file)) {
        loadDetail.systemError = errno;
        return -LoadReadFailed;
    }
    if (total < kMinimumSongFile)
        return -(holdsHeaderAlone(at, total) ? LoadNoTrack : LoadTooShort);
    return total;
}

int loadSong(const char *path) {
    loadDetail = LoadDetail{0, -1, 0, 0, 0, 0};
    clearCurrentSong();
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        loadDetail.systemError = errno;
        return LoadCannotOpen;
    }
    int32_t length = readRaw(file);
    if (std::fclose(file) != 0 && length >= 0) {
        loadDetail.systemError = errno;
        length = -LoadReadFailed;
    }
    if (length < 0) {
        songStore.overflowFlag = true;
        guardFreeSpace(songStore.writePos);
        return -length;
    }
    int result = linkSong(length);
    // What a RIFF file held beyond its song is free space again.
    guardFreeSpace(songStore.writePos);
    return result;
}
