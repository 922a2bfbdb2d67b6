// Walking a track's events, and the two track operations built on that walk:
// measuring where a track ends, and copying it with its end moved.
//
// Every walk is bounded by its chunk: it stops at the end-of-track event, or
// where the chunk's data ends when no event fits before it, whatever the
// lengths inside the track say.
#pragma once

#include "store/song_store.h"

constexpr int kMetaEndOfTrack = 0x2F;

// The last channel status (0x80..0xEF) that scanEvent passed in the track
// being walked. Every walk starts it afresh (startTrackWalk); meta,
// system-exclusive and other system messages neither change nor cancel it.
extern unsigned char runningStatus;

// The type byte of the event the last scanEvent call passed when that was a
// meta event (FF), else 0.
extern int lastMetaType;

// Returned by scanEvent when no whole event fits before the bound.
constexpr int32_t kNoEvent = -1;

// Puts runningStatus and lastMetaType back to their process-start values.
void resetTrackEvents();

// Starts a walk of one track. Running status does not carry from one track
// to another, so every walk (the alignment's, the mirror's, the drawing's)
// reads a track's data bytes ahead of its first status byte alike, whichever
// walk came before: under no status, as two-byte events that nothing rewrites.
void startTrackWalk();

// 2 for program change and channel pressure (0xC0..0xDF), 3 for every other status.
int channelMessageLength(unsigned char status);

// Steps over one event that starts (with its delta time) at pos and must end
// at or before end. On success pos is the event's first byte after the delta,
// tick has grown by the delta, and the result is the count of bytes from pos to
// the next event's delta. When the event does not fit, returns kNoEvent and
// leaves pos and tick alone.
int32_t scanEvent(position &pos, int32_t &tick, position end);

// The tick of the track's end-of-track event; for a track without one, the
// tick reached by its last whole event.
int32_t trackEndTick(int slot, int track);

// A note-on of a velocity above 0 sounds a note; one of velocity 0 is a
// note-off. The notes counted are those that sound.
inline bool isNoteOn(unsigned char status) {
    return (status & 0xF0) == 0x90;
}

// What a walk of a track found: the tick where it ends (as trackEndTick), the
// notes it sounds, and whether it was read to its end-of-track event or its
// chunk's end rather than stopping at an event that does not fit.
struct TrackWalk {
    int32_t endTick;
    int32_t notes;
    bool whole;
};

// The walks of every track of the song the last alignTrackEnds aligned,
// made before it rebuilt the first track (which sounds the same notes after).
extern TrackWalk trackWalks[kMaxTracks];

// Builds a copy of the track at data position source whose end-of-track event
// stands at endTick. Returns the new chunk's data position, which is always
// the writePos before the build plus 8; a build that ran out of room leaves
// overflowFlag set for replaceChunk to roll back.
position copyTrackWithEnd(position source, int32_t endTick);

// Walks every track of the slot's song into trackWalks, then rebuilds the
// first track to end where its longest track ends. The other tracks are not touched, and neither is
// a first track that cannot be read to its end: a rebuilt copy would lose the unread bytes.
void alignTrackEnds(int slot);
