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

// What a walk of a track found: the tick where it ends (as trackEndTick), the
// notes it sounds, and whether it was read to its end-of-track event or its
// chunk's end rather than stopping at an event that does not fit.
struct TrackWalk {
    int32_t endTick;
    int32_t notes;
    bool whole;
};

// A build may align the store to its own size, so that a shell can ask the
// system to back it with one large page instead of 512 small ones that each
// fault on first touch. Every user of the store sees the same layout, so the
// alignment is the build's, not one file's.
#ifndef NOTEFLIP_STORE_ALIGNMENT
#define NOTEFLIP_STORE_ALIGNMENT 64
#endif

// One store: its bytes, its slot tables and the current song. Whoever runs a
// job holds one (inside its FlipContext); stores never share anything.
struct SongStore {
    alignas(NOTEFLIP_STORE_ALIGNMENT) unsigned char bytes[kStoreCapacity];
    position writePos;  // first free byte; all at and above it is free space
    int32_t storeLimit; // usable size; the byte at storeLimit-1 is never written by an append
    bool overflowFlag;  // sticky: an append did not fit, or a load failed
    SongSlot slots[kSlotCount];
    int currentSlot;
    int trackCount; // tracks of the current song, 0..32; one value for the whole store
    // The walks of every track of the song the last alignTrackEnds aligned,
    // made before it rebuilt the first track (which sounds the same notes after).
    TrackWalk trackWalks[kMaxTracks];
};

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

// Puts the store in its starting state: empty, storeLimit at its initial
// 65,536, no flag, all slot entries 0. The bytes are left as they are.
void resetSongStore(SongStore &store);

// Raises storeLimit to the job's 2 MiB. Done once per job, before any store operation.
void raiseStoreLimit(SongStore &store);

// Appends n bytes at writePos. When writePos + n >= storeLimit, sets
// overflowFlag and writes nothing. source may lie inside the store.
void appendBytes(SongStore &store, const unsigned char *source, int32_t n);

// Appends value as a variable-length quantity in the fewest bytes and returns
// how many that takes. Same room rule as appendBytes: on overflow nothing is
// written (the count is still returned).
int writeVarLen(SongStore &store, uint32_t value);

// Reads a variable-length quantity at pos, never at or beyond end; leaves pos
// past its last byte. Returns the value (modulo 2^32, for numbers longer than
// the usual four bytes), or kVarLenUnterminated when every byte up to end has
// bit 7 set.
int64_t readVarLen(const SongStore &store, position &pos, position end);
// The same on any bytes, for a walk that holds the store's bytes alone.
int64_t readVarLenAt(const unsigned char *bytes, position &pos, position end);

// The n (2 or 4) bytes at pos read big-endian as a signed 32-bit value. The
// caller keeps pos+n inside the store.
int32_t readBE(const SongStore &store, position pos, int n);

// Stores the low n bytes of value big-endian at pos, in place.
void writeBE(SongStore &store, position pos, int n, int32_t value);

// The chunk length stored at d-4, and the position just past its data.
int32_t chunkLength(const SongStore &store, position d);
position chunkEnd(const SongStore &store, position d);

// Cuts the chunk at data position d out of the store and fixes every slot
// entry above it. Returns the bytes removed; 0 and no change while
// overflowFlag is set.
int32_t removeChunk(SongStore &store, position d);

// The most chunks or regions one cut takes: a song's header, its tracks and
// its kept parts.
constexpr int kCutsMax = 1 + kMaxTracks + kKeptParts;

// Cuts up to kCutsMax chunks in one pass over the store, with the same result as
// removing them one after another (each cut moving the positions above it).
// Returns the bytes removed; nothing while overflowFlag is set, or when a
// position names no stored chunk.
int32_t removeChunks(SongStore &store, const position *chunks, int count);

// Cuts up to kCutsMax byte regions [starts[i], starts[i] + sizes[i]) in one
// pass, like removeChunks; each must lie inside the used area and none may
// overlap another. Slot entries at or above a region's end move down by its
// size. Returns the bytes removed; nothing while overflowFlag is set, or when
// a region is out of place.
int32_t removeRegions(SongStore &store, const position *starts, const int32_t *sizes, int count);

// Cuts the current song's kept parts out of the store, leaving it none.
void dropKeptParts(SongStore &store);

// Points entry at a freshly built chunk newD and cuts the old chunk out.
// When the build overflowed, restores entry, drops the partial chunk (writePos
// back to newD-8, the value before the build) and clears overflowFlag.
// Builders compute newD as writePos+8 before their first append, so that this
// holds even when that first append failed.
void replaceChunk(SongStore &store, position newD, position &entry);

// Replaces track n (counted from 1) of the current song by an empty track.
// The first track is only cleared when it is the only one.
void clearTrack(SongStore &store, int n);

// Lays 11 empty songs into slots 0..10 from writePos, then one more song image
// in the free space above them, recorded nowhere, for the linker.
void layEmptySongs(SongStore &store);
