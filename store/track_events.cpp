#include "store/track_events.h"

unsigned char runningStatus;
int lastMetaType;

constexpr unsigned char kMetaStatus = 0xFF;
constexpr unsigned char kSysExStatus = 0xF0;
constexpr unsigned char kSysExEscape = 0xF7;

// Program change and channel pressure (0xC0..0xDF) carry one data byte, all
// other channel messages two. Computed, not looked up: every event of every
// walk passes here.
static inline int messageLength(unsigned char status) {
    return 3 - ((status & 0xE0) == 0xC0);
}

void resetTrackEvents() {
    runningStatus = 0;
    lastMetaType = 0;
}

void startTrackWalk() {
    resetTrackEvents();
}

int channelMessageLength(unsigned char status) {
    return messageLength(status);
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
static int32_t scanSystemEvent(position pos, position end, int &metaType) {
    position q = pos + 1;
    if (songStore.bytes[pos] == kMetaStatus) {
        if (q >= end) return kNoEvent;
        metaType = songStore.bytes[q++];
    }
    int64_t n = readVarLen(q, end);
    if (n == kVarLenUnterminated || n > end - q) return kNoEvent;
    return static_cast<int32_t>(n + (q - pos));
}

// The delta time at pos. Most deltas are one byte, so that case is read here
// and only longer ones go through readVarLen.
static inline int64_t readDelta(position &pos, position end) {
    if (pos < end && songStore.bytes[pos] < 0x80) return songStore.bytes[pos++];
    return readVarLen(pos, end);
}

// The scanner itself; the walks below take it inline (a call would keep the
// position in memory), since a song of short events spends most of its time here.
#if defined(__GNUC__)
#define WALK_INLINE inline __attribute__((always_inline))
#else
#define WALK_INLINE inline
#endif
static WALK_INLINE int32_t scan(position &pos, int32_t &tick, position end) {
    lastMetaType = 0;
    position at = pos;
    int64_t delta = readDelta(at, end);
    if (delta == kVarLenUnterminated || at >= end) return kNoEvent;
    unsigned char s = songStore.bytes[at];
    int32_t length;
    int metaType = 0;
    if (s < 0x80) {
        // Running status: the data bytes of the last channel status seen.
        length = messageLength(runningStatus) - 1;
    } else if (s < 0xF0) {
        length = messageLength(s);
    } else if (hasLengthField(s)) {
        length = scanSystemEvent(at, end, metaType);
        if (length == kNoEvent) return kNoEvent;
    } else {
        length = systemMessageLength(s);
    }
    if (length > end - at) return kNoEvent;
    if (s >= 0x80 && s < 0xF0) runningStatus = s;
    lastMetaType = metaType;
    pos = at;
    tick = addTicks(tick, static_cast<uint32_t>(delta));
    return length;
}

int32_t scanEvent(position &pos, int32_t &tick, position end) {
    return scan(pos, tick, end);
}

TrackWalk trackWalks[kMaxTracks];

// Walks the track to its end-of-track event or its first event that does not
// fit, counting the notes it sounds on the way.
static TrackWalk walkTrack(int slot, int track) {
    const unsigned char *bytes = songStore.bytes;
    position pos = songSlots[slot].trackPos[track];
    position end = chunkEnd(pos);
    TrackWalk walk = {0, 0, true};
    startTrackWalk();
    for (;;) {
        int32_t length = scan(pos, walk.endTick, end);
        if (length == kNoEvent) {
            walk.whole = pos == end;
            return walk;
        }
        unsigned char first = bytes[pos];
        // A note-on's velocity is its second data byte; the scan made sure
        // the event's bytes lie inside the chunk.
        if (first < 0x80) {
            if (isNoteOn(runningStatus)) walk.notes += bytes[pos + 1] != 0;
        } else if (first < 0xF0) {
            if (isNoteOn(first)) walk.notes += bytes[pos + 2] != 0;
        } else if (lastMetaType == kMetaEndOfTrack) {
            return walk;
        }
        pos += length;
    }
}

int32_t trackEndTick(int slot, int track) {
    return walkTrack(slot, track).endTick;
}

position copyTrackWithEnd(position source, int32_t endTick) {
    position start = songStore.writePos + kChunkHeadSize;
    appendBytes(trackTemplate, kChunkHeadSize);
    // Without its head the copy has nowhere to patch its length: give up at
    // once and leave the flag for replaceChunk.
    if (songStore.overflowFlag) return start;

    position end = chunkEnd(source);
    int32_t tick = 0;
    int32_t lastTick = 0;
    startTrackWalk();
    for (;;) {
        int32_t length = scan(source, tick, end);
        if (length == kNoEvent || lastMetaType == kMetaEndOfTrack) break;
        writeVarLen(static_cast<uint32_t>(tick) - static_cast<uint32_t>(lastTick));
        lastTick = tick;
        appendBytes(songStore.bytes + source, length);
        source += length;
    }
    writeVarLen(static_cast<uint32_t>(endTick) - static_cast<uint32_t>(lastTick));
    appendBytes(endOfTrackBytes, 3);
    if (!songStore.overflowFlag) writeBE(start - 4, 4, songStore.writePos - start);
    return start;
}

void alignTrackEnds(int slot) {
    for (int i = 0; i < trackCount; ++i)
        trackWalks[i] = walkTrack(slot, i);
    if (trackCount <= 0 || !trackWalks[0].whole) return;
    // Measured from the first track's own end, so that a track alone is never
    // rebuilt, even when a corrupt track's ticks wrapped below 0.
    int32_t first = trackWalks[0].endTick;
    int32_t latest = first;
    for (int i = 1; i < trackCount; ++i)
        if (trackWalks[i].endTick > latest) latest = trackWalks[i].endTick;
    if (first == latest) return;
    position &firstTrack = songSlots[slot].trackPos[0];
    replaceChunk(copyTrackWithEnd(firstTrack, latest), firstTrack);
}
