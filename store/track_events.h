// Walking a track's events, and the two track operations built on that walk:
// measuring where a track ends, and copying it with its end moved.
//
// Every walk is bounded by its chunk: it stops at the end-of-track event, or
// where the chunk's data ends when no event fits before it, whatever the
// lengths inside the track say.
#pragma once

#include "store/song_store.h"

#include "store/midi_status.h"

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
