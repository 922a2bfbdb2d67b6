#include "smf/song_notes.h"

#include "smf/song_load.h"
#include "store/song_store.h"
#include "store/track_events.h"

constexpr int kMetaTempo = 0x51; // FF 51 03 tt tt tt: microseconds per quarter note
constexpr int kMetaMeter = 0x58; // FF 58 04 nn dd cc bb: nn over 2 to the dd

SongNote songNotes[kMaxSongNotes];
int songNoteCount;
TempoChange tempoChanges[kMaxTempoChanges];
int tempoChangeCount;
MeterChange meterChanges[kMaxMeterChanges];
int meterChangeCount;
bool songNotesTruncated;
int32_t songEndTick;

// For each channel and note, the record of the note sounding there, or -1.
static int sounding[16][128];

static void closeNote(int channel, int note, int32_t tick) {
    int index = sounding[channel][note];
    if (index < 0) return;
    songNotes[index].length = tick - songNotes[index].start;
    sounding[channel][note] = -1;
}

static void openNote(int track, int channel, int note, int velocity, int32_t tick) {
    closeNote(channel, note, tick); // a note struck again ends the one before
    if (songNoteCount >= kMaxSongNotes) {
        songNotesTruncated = true;
        return;
    }
    songNotes[songNoteCount] = SongNote{tick,
                                        0,
                                        static_cast<unsigned char>(track),
                                        static_cast<unsigned char>(channel),
                                        static_cast<unsigned char>(note),
                                        static_cast<unsigned char>(velocity)};
    sounding[channel][note] = songNoteCount++;
}

static void noteTempo(position pos, int32_t length, int32_t tick) {
    const unsigned char *b = songStore.bytes + pos;
    if (length < 6 || b[2] != 3) return;
    if (tempoChangeCount >= kMaxTempoChanges) {
        songNotesTruncated = true;
        return;
    }
    tempoChanges[tempoChangeCount++] = TempoChange{tick, (b[3] << 16) | (b[4] << 8) | b[5]};
}

static void noteMeter(position pos, int32_t length, int32_t tick) {
    const unsigned char *b = songStore.bytes + pos;
    // A numerator of 0 or a denominator past 2 to the 7th is no meter a ruler can show.
    if (length < 7 || b[2] < 2 || b[3] == 0 || b[4] > 7) return;
    if (meterChangeCount >= kMaxMeterChanges) {
        songNotesTruncated = true;
        return;
    }
    meterChanges[meterChangeCount++] = MeterChange{tick, b[3], b[4], {0, 0}};
}

static void channelEvent(int track, position pos, int32_t tick) {
    unsigned char status = runningStatus;
    if (status < 0x80) return;
    // The data follow the status byte, or stand in its place under running status.
    position data = songStore.bytes[pos] >= 0x80 ? pos + 1 : pos;
    int kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    int channel = status & 0x0F;
    int note = songStore.bytes[data] & 0x7F;
    int velocity = songStore.bytes[data + 1] & 0x7F;
    if (kind == 0x90 && velocity > 0)
        openNote(track, channel, note, velocity, tick);
    else
        closeNote(channel, note, tick);
}

// One walk of the track's chunk, bounded by it as every walk is.
static void listTrack(int track) {
    for (auto &row : sounding)
        for (int &index : row)
            index = -1;
    position pos = songSlots[currentSlot].trackPos[track];
    position end = chunkEnd(pos);
    int32_t tick = 0;
    startTrackWalk();
    for (;;) {
        int32_t before = tick;
        int32_t length = scanEvent(pos, tick, end);
        if (length == kNoEvent) break;
        // Deltas only add, so a tick below the last one has wrapped past the
        // 32-bit range: what follows has no place on a time axis.
        if (tick < before) {
            tick = before;
            songNotesTruncated = true;
            break;
        }
        unsigned char first = songStore.bytes[pos];
        if (first == 0xFF && lastMetaType == kMetaTempo) noteTempo(pos, length, tick);
        if (first == 0xFF && lastMetaType == kMetaMeter) noteMeter(pos, length, tick);
        if (first < 0xF0) channelEvent(track, pos, tick);
        if (first == 0xFF && lastMetaType == kMetaEndOfTrack) break;
        pos += length;
    }
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            closeNote(channel, note, tick);
    if (tick > songEndTick) songEndTick = tick;
}

void listSongNotes() {
    songNoteCount = 0;
    tempoChangeCount = 0;
    meterChangeCount = 0;
    songNotesTruncated = false;
    songEndTick = 0;
    resetTrackEvents();
    for (int track = 0; track < trackCount; ++track)
        listTrack(track);
}

int songDivision() {
    position header = songSlots[currentSlot].headerPos;
    return readBE(header + 4, 2) & 0xFFFF;
}
