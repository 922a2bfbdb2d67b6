// The transform: note numbers through the note map, pitch bends mirrored, in
// place in the store, with no byte inserted or removed.
#pragma once

#include "mirror/mpe_zones.h"
#include "mirror/note_map.h"
#include "store/song_store.h"

#include <cstdint>
#include <optional>

// Which pitch bends the transform mirrors.
enum class BendsChoice : unsigned char {
    Mirror, // every bend, on every channel
    Keep,   // none
    Follow, // those on channels whose map row runs downward
};
constexpr int kBendsChoiceCount = 3;

// The choice's word, "mirror", "keep" or "follow"; and back, nothing for another word.
const char *bendsChoiceName(BendsChoice choice);
std::optional<BendsChoice> parseBendsChoice(const char *word);

// What the last transform changed, summed over the tracks it walked, and
// where a walk stopped at an event that did not fit before its track's end.
struct MirrorCounts {
    int32_t notes;       // note-ons of a velocity above 0
    int32_t bends;       // pitch bends mirrored
    int shortTracks;     // tracks whose walk stopped before their end
    int shortTrack;      // the first of them, counted from 0; -1 for none
    int32_t readUpTo;    // the bytes of its data walked, up to the event that stopped it
    int32_t shortLength; // its data's length
    // The widest MPE zones the walk played, in member channels; 0: none.
    int mpeLower;
    int mpeUpper;
};

// One transform: the note map, bends and MPE choices it applies, and what it
// found. The MPE zones a message configures hold from that message on, in
// the order the walk takes the events: through the rest of its track and the
// tracks walked after it. Each note remembers the row its note-on took, so
// that its note-off and key pressure meet it on its key when a zone changes
// while it sounds (within its own track).
struct MirrorRun {
    const unsigned char *noteMap; // kNoteMapSize bytes
    BendsChoice bendsChoice;
    MpeChoice mpeChoice;
    MirrorCounts counts;
    bool bendMirrored[kNoteMapChannels]; // per channel, from the choice and the map
    MpeZones zones;
    unsigned char heldRow[kNoteMapChannels][kNotesPerChannel];   // the row of its note-on
    unsigned char heldCount[kNoteMapChannels][kNotesPerChannel]; // note-ons owed a note-off
};

// A run of the map under the choices, its counts at zero and no zone seen.
void startMirrorRun(MirrorRun &run, const unsigned char *noteMap, BendsChoice bendsChoice,
                    MpeChoice mpeChoice = MpeChoice::Auto);

// Rewrites the notes, polyphonic key pressures and pitch bends of one track
// of the slot's song, adding to the run's counts.
void mirrorTrack(SongStore &store, MirrorRun &run, int slot, int track);

// Rewrites track 0 of the current song.
void mirrorFirstTrack(SongStore &store, MirrorRun &run);

// Rewrites every track of the current song.
void mirrorAllTracks(SongStore &store, MirrorRun &run);

// The pitch-bend mirror on a 14-bit value: b becomes 16,384 - b, with 0 going
// to 16,383 and the centre 8,192 staying.
int mirrorBendValue(int value);

// True when more neighbouring notes of the 128-entry row fall than rise: a
// mirror of the keyboard, of each octave or of a scale, but not a kept row, a
// transposition or a drum remap.
bool rowRunsDownward(const unsigned char *row);

// Whether the choice mirrors bends on channel (0-15) of the note map image.
bool bendsMirroredOn(BendsChoice choice, const unsigned char *image, int channel);
