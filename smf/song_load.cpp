#include "smf/song_load.h"

#include "store/store_guard.h"
#include "store/track_events.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

LoadDetail loadDetail;

static const unsigned char kHeaderTag[4] = {'M', 'T', 'h', 'd'};

// A file that begins with a zero byte carries a 128-byte preamble: its bytes
// 4-7 are made to read as a chunk length of 120, so that the header search
// steps over the whole preamble like any foreign chunk.
static const unsigned char kPreambleLength[4] = {0x00, 0x00, 0x00, 0x78};

void initSongs() {
    layEmptySongs();
    linkSong(kSongImageSize);
}

// The chunk whose head is at p lies wholly inside [p, end): its length is
// neither negative nor leads past the bytes at hand.
static bool chunkFits(position p, position end) {
    if (static_cast<int64_t>(p) + kChunkHeadSize > end) return false;
    int32_t length = readBE(p + 4, 4);
    return length >= 0 && length <= end - p - kChunkHeadSize;
}

// Steps chunk by chunk to the "MThd" tag. Lengths only ever move forward, so
// the search ends; one that leads outside the image means no header.
static position findHeader(position p, position end) {
    while (chunkFits(p, end)) {
        if (std::memcmp(songStore.bytes + p, kHeaderTag, 4) == 0) return p;
        p += readBE(p + 4, 4) + kChunkHeadSize;
    }
    return -1;
}

// The chunk heads of tracks 0..count-1 that follow the header at p, by
// position, whatever their tags. False when one does not fit the image.
static bool findTracks(position p, position end, int count, position *heads) {
    for (int i = 0; i < count; ++i) {
        p += readBE(p + 4, 4) + kChunkHeadSize;
        if (!chunkFits(p, end)) return false;
        heads[i] = p;
    }
    return true;
}

int linkSong(int32_t imageLength) {
    position start = songStore.writePos;
    position end = start + imageLength;
    if (imageLength > 0 && songStore.bytes[start] == 0 && imageLength >= 8)
        std::memcpy(songStore.bytes + start + 4, kPreambleLength, 4);
    if (songStore.overflowFlag) return LoadReadFailed;

    position header = findHeader(start, end);
    if (header < 0) return LoadNoHeader;
    // The track count sits in the header's data; a header too short to hold
    // it is no header.
    if (readBE(header + 4, 4) < 4) return LoadTruncated;
    int count = readBE(header + 10, 2) & 0xFFFF;
    // The slot holds 32 tracks. Saving fewer than the header declares would
    // write a file that no reader can take, so such a song is not loaded.
    if (count > kMaxTracks) {
        loadDetail.declaredTracks = count;
        return LoadTooManyTracks;
    }
    position heads[kMaxTracks];
    if (!findTracks(header, end, count, heads)) return LoadTruncated;

    // Link the new chunks where they lie, then cut the slot's old header and
    // its old tracks 0..count-1 out from under them.
    SongSlot &slot = songSlots[currentSlot];
    position old[kMaxTracks + 1];
    old[0] = slot.headerPos;
    slot.headerPos = header + kChunkHeadSize;
    for (int i = 0; i < count; ++i) {
        old[i + 1] = slot.trackPos[i];
        slot.trackPos[i] = heads[i] + kChunkHeadSize;
    }
    position last = count > 0 ? heads[count - 1] : header;
    songStore.writePos = last + readBE(last + 4, 4) + kChunkHeadSize;
    trackCount = count;
    removeChunks(old, count + 1);
    alignTrackEnds(currentSlot);
    return LoadLinked;
}

// Empties the current song down to one empty track.
static void clearCurrentSong() {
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

// Reads the whole file raw into the free space at writePos, in blocks of
// 1,024 bytes, never beyond the store's limit. Returns the bytes read, or a
// negative LoadResult.
static int32_t readRaw(std::FILE *file) {
    position at = songStore.writePos;
    int32_t room = songStore.storeLimit - at;
    loadDetail.room = room;
    int32_t first = kMinimumSongFile < room ? kMinimumSongFile : room;
    int32_t total = readInto(file, at, first);
    bool more = total == first;
    while (more) {
        int32_t block = room - total < kReadBlockSize ? room - total : kReadBlockSize;
        if (block == 0) {
            unsigned char probe;
            if (std::fread(&probe, 1, 1, file) == 1) {
                loadDetail.fileSize = fileSizeOf(file);
                return -LoadTooLarge;
            }
            break;
        }
        int32_t got = readInto(file, at + total, block);
        total += got;
        more = got == block;
    }
    if (std::ferror(file)) {
        loadDetail.systemError = errno;
        return -LoadReadFailed;
    }
    if (total < kMinimumSongFile) return -LoadTooShort;
    return total;
}

int loadSong(const char *path) {
    loadDetail = LoadDetail{0, -1, 0, 0};
    clearCurrentSong();
    errno = 0;
    std::FILE *file = std::fopen(path, "rb");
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
    // Whatever the file held beyond the song's last chunk is free space again.
    guardFreeSpace(songStore.writePos);
    return result;
}
