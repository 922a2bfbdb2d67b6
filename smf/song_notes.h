// The notes of the current song as a piano roll draws them: each note with
// its start and length in ticks, and the tempo changes that turn ticks into
// time. Read from the loaded song by the same event walk as the mirror's.
#pragma once

#include "store/song_store.h"

#include <cstdint>

// Enough for a song that fills the store with short notes; the rest of a
// larger one is not listed, nor tempo changes or time signatures past their
// tables' ends, and the list's truncated says so.
constexpr int kMaxSongNotes = 262144;
constexpr int kMaxTempoChanges = 4096;

struct SongNote {
    int32_t start;  // tick
    int32_t length; // ticks; notes still sounding at the track's end stop there
    unsigned char track, channel, note, velocity;
};

struct TempoChange {
    int32_t tick;
    int32_t microsecondsPerQuarter;
};

// A time signature: numerator over 2 to the power denominatorPower, from tick.
struct MeterChange {
    int32_t tick;
    unsigned char numerator, denominatorPower, unused[2];
};
constexpr int kMaxMeterChanges = 1024;

// What listSongNotes found, in track order; the tables stay until the next call.
struct SongNotes {
    SongNote notes[kMaxSongNotes];
    int noteCount;
    TempoChange tempoChanges[kMaxTempoChanges];
    int tempoChangeCount;
    MeterChange meterChanges[kMaxMeterChanges];
    int meterChangeCount;
    bool truncated;
    int32_t endTick; // the last tick any track reaches
    // While a track is listed: for each channel and note, the record of the
    // note sounding there, or -1.
    int sounding[16][128];
};

// Lists the notes, tempo changes and time signatures of every track of the
// store's current song into list.
void listSongNotes(const SongStore &store, SongNotes &list);

// The header's division: ticks per quarter note, or SMPTE when bit 15 is set.
int songDivision(const SongStore &store);
