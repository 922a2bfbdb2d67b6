#include "store/track_events.h"

TrackCursor startTrackWalk(const SongStore &store, position d) {
    return TrackCursor{store.bytes, d, chunkEnd(store, d), 0, 0, 0};
}

int32_t scanEvent(TrackCursor &cursor) {
    return scanInline(cursor);
}

// Walks the track to its end-of-track event or its first event that does not
// fit, counting the notes it sounds on the way.
static TrackWalk walkTrack(const SongStore &store, int slot, int track) {
    const unsigned char *bytes = store.bytes;
    TrackCursor c = startTrackWalk(store, store.slots[slot].trackPos[track]);
    TrackWalk walk = {0, 0, true};
    WalkEnd end = walkEvents(c, [&](const TrackEvent &e) {
        // A note-on's velocity is its second data byte; the walk made sure
        // the event's bytes lie inside the chunk.
        if (e.kind == EventKind::Channel && isNoteOn(e.status))
            walk.notes += bytes[e.data + 1] != 0;
    });
    walk.whole = end != WalkEnd::Cut;
    walk.endTick = c.tick;
    return walk;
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
    walkEvents(c, [&](const TrackEvent &e) {
        writeVarLen(store, static_cast<uint32_t>(e.tick) - static_cast<uint32_t>(lastTick));
        lastTick = e.tick;
        appendBytes(store, store.bytes + e.at, e.length);
    });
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
