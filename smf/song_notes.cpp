/*
 * Walks each track of the current song once and fills the caller's tables. A note-on takes the
 * next record and leaves its index in the sounding table; the event that ends the note finds the
 * record through that index and fills in the length. Counts and the end tick are reset once per
 * listing, the sounding table once per track. A full table drops the newcomer and sets truncated,
 * while the walk goes on.
 */
#include "smf/song_notes.h"

#include "store/track_events.h"

static void closeNote(SongNotes &list, int channel, int note, int32_t tick) {
    int index = list.sounding[channel][note];
    // The key is silent, so a stray or repeated note-off changes nothing.
    if (index < 0) return;
    list.notes[index].length = tick - list.notes[index].start;
    list.sounding[channel][note] = -1;
}

static void openNote(SongNotes &list, int track, int channel, int note, int velocity,
                     int32_t tick) {
    closeNote(list, channel, note, tick); // a note struck again ends the one before
    // The earlier note is closed by now and keeps its length even when the new one finds no room.
    // The key's index then stays -1, so the dropped note's own end does nothing.
    if (list.noteCount >= kMaxSongNotes) {
        list.truncated = true;
        return;
    }
    list.notes[list.noteCount] = SongNote{tick,
                                          0,
                                          static_cast<unsigned char>(track),
                                          static_cast<unsigned char>(channel),
                                          static_cast<unsigned char>(note),
                                          static_cast<unsigned char>(velocity)};
    list.sounding[channel][note] = list.noteCount++;
}

static void noteTempo(SongNotes &list, const unsigned char *b, int32_t length, int32_t tick) {
    if (length < 6 || b[2] != 3) return;
    if (list.tempoChangeCount >= kMaxTempoChanges) {
        list.truncated = true;
        return;
    }
    // Three bytes, high first: 07 A1 20 gives 500,000 microseconds a quarter, 120 quarters a
    // minute.
    list.tempoChanges[list.tempoChangeCount++] =
        TempoChange{tick, (b[3] << 16) | (b[4] << 8) | b[5]};
}

static void noteMeter(SongNotes &list, const unsigned char *b, int32_t length, int32_t tick) {
    // A numerator of 0 or a denominator past 2 to the 7th is no meter a ruler can show.
    if (length < 7 || b[2] < 2 || b[3] == 0 || b[4] > 7) return;
    if (list.meterChangeCount >= kMaxMeterChanges) {
        list.truncated = true;
        return;
    }
    list.meterChanges[list.meterChangeCount++] = MeterChange{tick, b[3], b[4], {0, 0}};
}

static void channelEvent(SongNotes &list, int track, const unsigned char *data,
                         const TrackEvent &e) {
    MessageKind kind = statusKind(e.status);
    if (kind != MessageKind::NoteOff && kind != MessageKind::NoteOn) return;
    int channel = statusChannel(e.status);
    int note = data[0] & 0x7F;
    int velocity = data[1] & 0x7F;
    // A note-on of velocity 0 ends the note, as a note-off does.
    if (kind == MessageKind::NoteOn && velocity > 0)
        openNote(list, track, channel, note, velocity, e.tick);
    else
        closeNote(list, channel, note, e.tick);
}

static void metaEvent(SongNotes &list, const unsigned char *event, const TrackEvent &e) {
    if (e.metaType == kMetaTempo) noteTempo(list, event, e.length, e.tick);
    if (e.metaType == kMetaMeter) noteMeter(list, event, e.length, e.tick);
}

// One walk of the track's chunk, bounded by it as every walk is.
static void listTrack(const SongStore &store, SongNotes &list, int track) {
    // Emptied for each track, so that a note-off in one cannot end the same channel and key in
    // another.
    for (auto &row : list.sounding)
        for (int &index : row)
            index = -1;
    const unsigned char *bytes = store.bytes;
    TrackCursor c = startTrackWalk(store, store.slots[store.currentSlot].trackPos[track]);
    int32_t lastTick = 0;
    walkEvents(c, [&](const TrackEvent &e) {
        // Deltas only add, so a tick below the last one has wrapped past the
        // 32-bit range: what follows has no place on a time axis.
        if (e.tick < lastTick) return false;
        lastTick = e.tick;
        if (e.kind == EventKind::Channel) channelEvent(list, track, bytes + e.data, e);
        if (e.kind == EventKind::Meta) metaEvent(list, bytes + e.at, e);
        return true;
    });
    // The same for the end-of-track event's tick, which the walk stopped at.
    if (c.tick < lastTick) {
        c.tick = lastTick;
        list.truncated = true;
    }
    // Keys still held end with the track: one struck at 480 in a track ending at 1920 lasts 1440.
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            closeNote(list, channel, note, c.tick);
    if (c.tick > list.endTick) list.endTick = c.tick;
}

void listSongNotes(const SongStore &store, SongNotes &list) {
    list.noteCount = 0;
    list.tempoChangeCount = 0;
    list.meterChangeCount = 0;
    list.truncated = false;
    list.endTick = 0;
    for (int track = 0; track < store.trackCount; ++track)
        listTrack(store, list, track);
}

int songDivision(const SongStore &store) {
    position header = store.slots[store.currentSlot].headerPos;
    // Skips the format and the track count, two bytes each; the mask keeps a value with bit 15 set
    // positive.
    return readBE(store, header + 4, 2) & 0xFFFF;
}
