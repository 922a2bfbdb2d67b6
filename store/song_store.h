// The song store: one fixed byte region that holds every song as Standard MIDI
// File chunk images, with slot tables naming where each song's chunks lie.
//
// A chunk is named by the position of its first data byte d: its 4-byte tag
// lies at d-8, its big-endian length at d-4, and its data ends at d+length.
// An edit builds a new chunk at writePos and then cuts the old one out, so
// every position held in the slot tables is fixed up on each cut.
#pragma once

#include <cstdint>

typedef int32_t position;

// The region is sized for the job: storeLimit starts at 65,536 and is raised
// 32-fold when a job starts, never beyond this capacity.
constexpr int32_t kStoreInitialLimit = 65536;
constexpr int32_t kStoreLimitFactor = 32;
constexpr int32_t kStoreCapacity = kStoreInitialLimit * kStoreLimitFactor;

constexpr int kSlotCount = 11;
constexpr int kMaxTracks = 32;

struct SongStore {
    unsigned char bytes[kStoreCapacity];
    position writePos;  // first free byte; all at and above it is free space
    int32_t storeLimit; // usable size; the byte at storeLimit-1 is never written by an append
    bool overflowFlag;  // sticky: an append did not fit, or a load failed
};

// A song's parts that are not its tracks but go out with it byte for byte:
// the chunks of other types among its tracks, and everything the file held
// after its last track. Kept part i lies just ahead of track i; the one after
// the last track is part trackCount. A part is a run of raw bytes, named by
// its first byte and its size; a part of size 0 holds nothing.
constexpr int kKeptParts = kMaxTracks + 1;

struct SongSlot {
    position headerPos;
    position trackPos[kMaxTracks];
    position keptPos[kKeptParts];
    int32_t keptSize[kKeptParts];
};

extern SongStore songStore;
extern SongSlot songSlots[kSlotCount];
extern int currentSlot;
extern int trackCount; // tracks of the current song, 0..32; one value for the whole store

constexpr int kHeaderChunkSize = 14;
constexpr int kEmptyTrackChunkSize = 12;
constexpr int kChunkHeadSize = 8;                        // tag and length
constexpr int32_t kSongImageSize = 14 + 32 * 12;         // a header and 32 empty tracks: 398 bytes
constexpr int32_t kEmptySongsSize = 11 * kSongImageSize; // 4,378 bytes laid by layEmptySongs

// "MThd", length 6, format 0, one track, 48 ticks per quarter note.
extern const unsigned char headerTemplate[kHeaderChunkSize];
// "MTrk", length 4, delta 0 and the end-of-track event.
extern const unsigned char trackTemplate[kEmptyTrackChunkSize];
// FF 2F 00: the end-of-track meta event.
extern const unsigned char endOfTrackBytes[3];

// Returned by readVarLen when the number does not end before the bound.
constexpr int64_t kVarLenUnterminated = -1;

// Puts the store back to its state at process start: empty, storeLimit at its
// initial 65,536, no flag, all slot entries 0.
void resetSongStore();

// Raises storeLimit to the job's 2 MiB. Done once per job, before any store operation.
void raiseStoreLimit();

// Appends n bytes at writePos. When writePos + n >= storeLimit, sets
// overflowFlag and writes nothing. source may lie inside the store.
void appendBytes(const unsigned char *source, int32_t n);

// Appends value as a variable-length quantity in the fewest bytes and returns
// how many that takes. Same room rule as appendBytes: on overflow nothing is
// written (the count is still returned).
int writeVarLen(uint32_t value);

// Reads a variable-length quantity at pos, never at or beyond end; leaves pos
// past its last byte. Returns the value (modulo 2^32, for numbers longer than
// the usual four bytes), or kVarLenUnterminated when every byte up to end has
// bit 7 set.
int64_t readVarLen(position &pos, position end);

// The n (2 or 4) bytes at pos read big-endian as a signed 32-bit value. The
// caller keeps pos+n inside the store.
int32_t readBE(position pos, int n);

// Stores the low n bytes of value big-endian at pos, in place.
void writeBE(position pos, int n, int32_t value);

// The chunk length stored at d-4, and the position just past its data.
int32_t chunkLength(position d);
position chunkEnd(position d);

// Cuts the chunk at data position d out of the store and fixes every slot
// entry above it. Returns the bytes removed; 0 and no change while
// overflowFlag is set.
int32_t removeChunk(position d);

// The most chunks or regions one cut takes: a song's header, its tracks and
// its kept parts.
constexpr int kCutsMax = 1 + kMaxTracks + kKeptParts;

// Cuts up to kCutsMax chunks in one pass over the store, with the same result as
// removing them one after another (each cut moving the positions above it).
// Returns the bytes removed; nothing while overflowFlag is set, or when a
// position names no stored chunk.
int32_t removeChunks(const position *chunks, int count);

// Cuts up to kCutsMax byte regions [starts[i], starts[i] + sizes[i]) in one
// pass, like removeChunks; each must lie inside the used area and none may
// overlap another. Slot entries at or above a region's end move down by its
// size. Returns the bytes removed; nothing while overflowFlag is set, or when
// a region is out of place.
int32_t removeRegions(const position *starts, const int32_t *sizes, int count);

// Cuts the current song's kept parts out of the store, leaving it none.
void dropKeptParts();

// Points entry at a freshly built chunk newD and cuts the old chunk out.
// When the build overflowed, restores entry, drops the partial chunk (writePos
// back to newD-8, the value before the build) and clears overflowFlag.
// Builders compute newD as writePos+8 before their first append, so that this
// holds even when that first append failed.
void replaceChunk(position newD, position &entry);

// Replaces track n (counted from 1) of the current song by an empty track.
// The first track is only cleared when it is the only one.
void clearTrack(int n);

// Lays 11 empty songs into slots 0..10 from writePos, then one more song image
// in the free space above them, recorded nowhere, for the linker.
void layEmptySongs();
