// Walking a track's events, and the two track operations built on that walk:
// measuring where a track ends, and copying it with its end moved.
//
// Every walk is bounded by its chunk: it stops at the end-of-track event, or
// where the chunk's data ends when no event fits before it, whatever the
// lengths inside the track say.
#pragma once

#include "store/song_store.h"

#include "store/midi_status.h"

#include <type_traits>

// One walk of one track: where it stands, where the chunk's data ends, the
// tick reached, and what running status and meta type the last event left.
// Every walk (the alignment's, the mirror's, the drawing's) starts one afresh
// (startTrackWalk): running status does not carry from one track to another,
// so a track's data bytes ahead of its first status byte read alike in every
// walk, under no status, as two-byte events that nothing rewrites.
struct TrackCursor {
    const unsigned char *bytes; // the store's
    position pos;               // the next event's delta; after a scan, the event's first byte
    position end;               // the track's data end
    int32_t tick;
    // The last channel status (0x80..0xEF) passed; meta, system-exclusive
    // and other system messages neither change nor cancel it.
    unsigned char runningStatus;
    // The type byte of the event the last scan passed when that was a meta
    // event (FF), else 0.
    int lastMetaType;
};

// Returned by scanEvent when no whole event fits before the bound.
constexpr int32_t kNoEvent = -1;

// A cursor at the first event of the track whose data starts at d.
TrackCursor startTrackWalk(const SongStore &store, position d);

// Steps over one event that starts (with its delta time) at the cursor's
// position and must end at or before its end. On success pos is the event's
// first byte after the delta, tick has grown by the delta, and the result is
// the count of bytes from pos to the next event's delta. When the event does
// not fit, returns kNoEvent and leaves pos and tick alone.
int32_t scanEvent(TrackCursor &cursor);

// What an event is to the walks.
enum class EventKind : unsigned char {
    Channel,  // a channel message, with its own status byte or under running status
    NoStatus, // data bytes ahead of the track's first status byte: two, read by no status
    Meta,     // FF, its type, its length and content; end-of-track ends the walk instead
    SysEx,    // F0 or F7, its length and content
    System,   // any other system message
};

// One event as walkEvents hands it on. Positions are the store's.
struct TrackEvent {
    EventKind kind;
    unsigned char
        status;     // a channel message's status, its own or the running one; else its first byte
    int metaType;   // a meta event's type, else 0
    position at;    // the event's first byte after its delta
    position data;  // its first byte after the status byte; at itself under running status
    int32_t length; // the bytes from at to the next event's delta
    int32_t tick;
};

// Where a walk of walkEvents stopped. The cursor's pos is the event it stopped
// at, or the chunk's end.
enum class WalkEnd : unsigned char {
    EndOfTrack, // at the end-of-track event; the cursor's tick is its tick
    ChunkEnd,   // every byte of the chunk walked, and no end-of-track among them
    Cut,        // at an event that does not fit before the chunk's end
    Stopped,    // the visitor asked to stop at this event
};

// --- The scanner, inline: every event of every walk passes here ----------

#if defined(__GNUC__)
#define NOTEFLIP_WALK_INLINE inline __attribute__((always_inline))
#else
#define NOTEFLIP_WALK_INLINE inline
#endif

// Ticks wrap rather than overflow: a corrupt track may add up deltas past 2^31.
inline int32_t addTicks(int32_t tick, uint32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(tick) + delta);
}

// The length of a meta or system-exclusive event at pos: its status byte, the
// type byte of a meta event, the length bytes and the content. kNoEvent when
// it does not fit before end.
inline int32_t scanSystemEvent(const unsigned char *bytes, position pos, position end,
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
NOTEFLIP_WALK_INLINE int64_t readDelta(const unsigned char *bytes, position &pos, position end) {
    if (pos < end && isDataByte(bytes[pos])) return bytes[pos++];
    return readVarLenAt(bytes, pos, end);
}

// scanEvent, for the walks to take inline (a call would keep the cursor in memory).
NOTEFLIP_WALK_INLINE int32_t scanInline(TrackCursor &c) {
    c.lastMetaType = 0;
    const unsigned char *bytes = c.bytes;
    position at = c.pos;
    position end = c.end;
    int64_t delta = readDelta(bytes, at, end);
    if (delta == kVarLenUnterminated || at >= end) return kNoEvent;
    unsigned char s = bytes[at];
    int32_t length;
    int metaType = 0;
    if (isDataByte(s)) {
        // Running status: the data bytes of the last channel status seen
        // (under none, two bytes that no status reads).
        length = channelMessageLength(c.runningStatus) - 1;
    } else if (isChannelStatus(s)) {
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

// The kind of a system message: meta, system exclusive or another.
NOTEFLIP_WALK_INLINE EventKind systemKind(unsigned char status) {
    if (status == kMetaStatus) return EventKind::Meta;
    return hasLengthField(status) ? EventKind::SysEx : EventKind::System;
}

// The one loop over a track's events: from the cursor, every event that fits
// before the chunk's end goes to visit, in order, up to the end-of-track
// event, which ends the walk and is not handed on. visit takes a const
// TrackEvent &; when it returns bool, false stops the walk at that event.
// Every rule of where a walk stops lives here, so that every walk of a track
// (the alignment, the copy, the mirror, the drawing's notes) reads its
// events alike.
template <typename Visit> NOTEFLIP_WALK_INLINE WalkEnd walkEvents(TrackCursor &c, Visit &&visit) {
    for (;;) {
        int32_t length = scanInline(c);
        if (length == kNoEvent) return c.pos < c.end ? WalkEnd::Cut : WalkEnd::ChunkEnd;
        // Most events are channel messages with their status byte: tried first.
        unsigned char first = c.bytes[c.pos];
        TrackEvent event{EventKind::Channel, first, 0, c.pos, c.pos + 1, length, c.tick};
        if (isDataByte(first)) {
            event.status = c.runningStatus;
            event.data = c.pos;
            if (c.runningStatus == 0) event.kind = EventKind::NoStatus;
        } else if (!isChannelStatus(first)) {
            // Only a meta event has a type, so only one can end the track.
            if (c.lastMetaType == kMetaEndOfTrack) return WalkEnd::EndOfTrack;
            event.kind = systemKind(first);
            event.metaType = c.lastMetaType;
        }
        const TrackEvent &seen = event;
        if constexpr (std::is_same_v<decltype(visit(seen)), bool>) {
            if (!visit(seen)) return WalkEnd::Stopped;
        } else {
            visit(seen);
        }
        c.pos += length;
    }
}

// The tick of the track's end-of-track event; for a track without one, the
// tick reached by its last whole event.
int32_t trackEndTick(const SongStore &store, int slot, int track);

// Builds a copy of the track at data position source whose end-of-track event
// stands at endTick. Returns the new chunk's data position, which is always
// the writePos before the build plus 8; a build that ran out of room leaves
// overflowFlag set for replaceChunk to roll back.
position copyTrackWithEnd(SongStore &store, position source, int32_t endTick);

// Walks every track of the slot's song into the store's trackWalks, then rebuilds the
// first track to end where its longest track ends. The other tracks are not touched, and neither is
// a first track that cannot be read to its end: a rebuilt copy would lose the unread bytes.
void alignTrackEnds(SongStore &store, int slot);
