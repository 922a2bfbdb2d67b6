#include "store/track_events.h"

TrackCursor startTrackWalk(const SongStore &store, position d) {
    return TrackCursor{store.bytes, d, chunkEnd(store, d), 0, 0, 0};
}

// System common and real-time messages have no place in a file, but some files
// carry them: F1 (time code) and F3 (song select) take one data byte, F2 (song
// position) two, F4-F6 and F8-FE none. They leave running status as it was.
static inline int32_t systemMessageLength(unsigned char status) {
    return status == 0xF2 ? 3 : (status == 0xF1 || status == 0xF3) ? 2 : 1;
}

static inline bool hasLengthField(unsigned char status) {
    return status == kSysExStatus || status == kSysExEscape || status == kMetaStatus;
}

// Ticks wrap rather than overflow: a corrupt track may add up deltas past 2^31.
static int32_t addTicks(int32_t tick, uint32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + delta);
}

// The length of a meta or system-exclusive event at pos: its status byte, the
// type byte of a meta event, the length bytes and the content. kNoEvent when
// it does not fit before end.
static int32_t scanSystemEvent(const unsigned char *bytes, position pos, position end,
                               int &metaType) {
    position q = pos + 1;
    if (bytes[pos] == kMetaStatus) {
        if (q >= end) return kNoEvent;
        metaType = bytes[q++];
    }
    int64_t n = readVarLenAt(bytes, q, end);
    if (n == kVarLenUnterminated || n > end - q) return kNoEvent;
    return static_cast<int32_t>(n + (q - pos));
}

// The delta time at pos. Most deltas are one byte, so that case is read here
// and only longer ones go through readVarLenAt.
static inline int64_t readDelta(const unsigned char *bytes, position &pos, position end) {
    if (pos < end && bytes[pos] < 0x80) return bytes[pos++];
    return readVarLenAt(bytes, pos, end);
}

// The scanner itself; the walks below take it inline (a call would keep the
// cursor in memory), since a song of short events spends most of its time here.
#if defined(__GNUC__)
#define WALK_INLINE inline __attribute__((always_inline))
#else
#define WALK_INLINE inline
#endif
static WALK_INLINE int32_t scan(TrackCursor &c) {
    c.lastMetaType = 0;
    const unsigned char *bytes = c.bytes;
    position at = c.pos;
    position end = c.end;
    int64_t delta = readDelta(bytes, at, end);
    if (delta == kVarLenUnterminated || at >= end) return kNoEvent;
    unsigned char s = bytes[at];
    int32_t length;
    int metaType = 0;
    if (s < 0x80) {
        // Running status: the data bytes of the last channel status seen.
        length = channelMessageLength(c.runningStatus) - 1;
    } else if (s < 0xF0) {
        length = channelMessageLength(s);
    } else if (hasLengthField(s)) {
        length = scanSystemEvent(bytes, at, end, metaType);
        if (length == kNoEvent) return kNoEvent;
    } else {
        length = systemMessageLength(s);
    }
    if (length > end - at) return kNoEvent;
    if (isChannelStatus(s)) c.runningStatus = s;
    c.lastMetaType = metaType;
    c.pos = at;
    c.tick = addTicks(c.tick, static_cast<uint32_t>(delta));
    return length;
}

int32_t scanEvent(TrackCursor &cursor) {
    return scan(cursor);
}

// Walks the track to its end-of-track event or its first event that does not
// fit, counting the notes it sounds on the way.
static TrackWalk walkTrack(const SongStore &store, int slot, int track) {
    const unsigned char *bytes = store.bytes;
    TrackCursor c = startTrackWalk(store, store.slots[slot].trackPos[track]);
    TrackWalk walk = {0, 0, true};
    for (;;) {
        int32_t length = scan(c);
        if (length == kNoEvent) {
            walk.whole = c.pos == c.end;
            walk.endTick = c.tick;
            return walk;
        }
        unsigned char first = bytes[c.pos];
        // A note-on's velocity is its second data byte; the scan made sure
        // the event's bytes lie inside the chunk.
        if (first < 0x80) {
            if (isNoteOn(c.runningStatus)) walk.notes += bytes[c.pos + 1] != 0;
        } else if (first < 0xF0) {
            if (isNoteOn(first)) walk.notes += bytes[c.pos + 2] != 0;
        } else if (c.lastMetaType == kMetaEndOfTrack) {
            walk.endTick = c.tick;
            return walk;
        }
        c.pos += length;
    }
}

int32_t trackEndTick(const SongStore &store, int slot, int track) {
    return walkTrack(store, slot, track).endTick;
}

position copyTrackWithEnd(SongStore &store, position source, int32_t endTick) {
    position start = store.writePos + kChunkHeadSize;
    appendBytes(store, trackTemplate, kChunkHeadSize);
    // Without its head the copy has nowhere to patch its length: give up at
    // once and leave the flag for replaceChunk.
    if (store.overflowFlag) return start;

    TrackCursor c = startTrackWalk(store, source);
    int32_t lastTick = 0;
    for (;;) {
        int32_t length = scan(c);
        if (length == kNoEvent || c.lastMetaType == kMetaEndOfTrack) break;
        writeVarLen(store, static_cast<uint32_t>(c.tick) - static_cast<uint32_t>(lastTick));
        lastTick = c.tick;
        appendBytes(store, store.bytes + c.pos, length);
        c.pos += length;
    }
    writeVarLen(store, static_cast<uint32_t>(endTick) - static_cast<uint32_t>(lastTick));
    appendBytes(store, endOfTrackBytes, 3);
    if (!store.overflowFlag) writeBE(store, start - 4, 4, store.writePos - start);
    return start;
}

void alignTrackEnds(SongStore &store, int slot) {
    TrackWalk *walks = store.trackWalks;
    for (int i = 0; i < store.trackCount; ++i)
        walks[i] = walkTrack(store, slot, i);
    if (store.trackCount <= 0 || !walks[0].whole) return;
    // Measured from the first track's own end, so that a track alone is never
    // rebuilt, even when a corrupt track's ticks wrapped below 0.
    int32_t first = walks[0].endTick;
    int32_t latest = first;
    for (int i = 1; i < store.trackCount; ++i)
        if (walks[i].endTick > latest) latest = walks[i].endTick;
    if (first == latest) return;
    position &firstTrack = store.slots[slot].trackPos[0];
    replaceChunk(store, copyTrackWithEnd(store, firstTrack, latest), firstTrack);
}
