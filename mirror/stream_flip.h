// The stream flip: MIDI events one at a time through the note map as they are
// played, with the key each sounding note went to remembered, so that its
// note-off reaches that key even when the map changes meanwhile. No
// allocation, no lock, no system call: all of it runs in a host's audio
// thread, which the live program and the plugins each give it.
#pragma once

#include "mirror/mirror_track.h"
#include "mirror/mpe_zones.h"
#include "mirror/note_map.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A note map as the filter plays it: the image's 16 rows, for each channel
// whether its pitch bends are mirrored under the bends choice, and what
// becomes of MPE zones.
struct LiveMap {
    unsigned char rows[kNoteMapEntries];
    bool bendsMirrored[kNoteMapChannels];
    MpeChoice mpe; // a zone's members play their master's row and bends choice
};

// Takes the rows of a 4,096-byte note map image and decides each channel's
// bends by the choice (a BendsChoice), as the file job does.
void prepareLiveMap(LiveMap &map, const unsigned char *image, BendsChoice bendsChoice,
                    MpeChoice mpeChoice = MpeChoice::Auto);

// The pedals whose release the filter owes when it stops: sustain, sostenuto
// and soft, as bits of SoundingNotes::pedals.
constexpr int kPedalCount = 3;
extern const unsigned char kPedalControllers[kPedalCount];

// The notes sounding at the output, by channel and incoming key: the key the
// first note-on went to, and how many note-ons of that key have had no
// note-off yet. A key struck again while it sounds goes to the same key.
// Several incoming keys the map sends to one key share its note: held counts
// the incoming keys sounding on each outgoing key, and only the last of them
// to be released sends the note-off.
struct SoundingNotes {
    unsigned char key[kNoteMapChannels][kNotesPerChannel];
    unsigned char count[kNoteMapChannels][kNotesPerChannel]; // stays at 255 once there
    unsigned char held[kNoteMapChannels][kNotesPerChannel];  // by outgoing key
    unsigned char pedals[kNoteMapChannels];                  // bits: the pedals seen down
    MpeZones zones; // what the stream's MPE Configuration Messages said; watched under every choice
    MpeChoice mpeTaken; // the choice the zones last took (a forced zone plays from its choice on)
    unsigned char rowOf[kNoteMapChannels]; // the map row each channel plays under them
};

void clearSoundingNotes(SoundingNotes &notes);

// Forgets the notes sounding on channel without sending anything: after All
// Notes Off, All Sound Off or a mode change the receiver has silenced them.
void forgetChannelNotes(SoundingNotes &notes, int channel);

// The longest event the filter rewrites: a three-byte channel message.
constexpr size_t kChannelMessageMax = 3;

// The event of size bytes at event as it goes out. Note-on, note-off and
// polyphonic key pressure get their key from the sounding notes, or else
// from the map row of their channel (its zone's master's, for a member of
// an MPE zone in play); a pitch bend is mirrored when the map says so for
// that row; every other event, and any channel message that
// is malformed (short, or a data byte with bit 7 set), is left as it is.
// All Sound Off, All Notes Off and the mode messages forget the channel's
// sounding notes; the pedals are watched. Returns out (kChannelMessageMax
// bytes of room) when the event changed, event itself when it goes as it
// came, and null when it goes nowhere: the note-off of a key whose outgoing
// key another held key still sounds. notes is updated either way.
const unsigned char *filterEvent(const LiveMap &map, SoundingNotes &notes,
                                 const unsigned char *event, size_t size, unsigned char *out);

// One event of a port's buffer: its frame offset in the cycle and its bytes.
struct LiveEvent {
    uint32_t frame;
    const unsigned char *bytes;
    size_t size;
};

// How a cycle reaches the ports' buffers: a host's MIDI buffer calls, or
// arrays in the tests and benchmarks.
struct LivePorts {
    uint32_t (*eventCount)(void *input);
    bool (*readEvent)(void *input, uint32_t index, LiveEvent &event); // false: no such event
    bool (*writeEvent)(void *output, uint32_t frame, const unsigned char *bytes,
                       size_t size); // false: the output has no room left
};

// Every event of input, in order, to output at its frame.
void filterEvents(const LiveMap &map, SoundingNotes &notes, const LivePorts &ports, void *input,
                  void *output);

// Writes a pedal-up for every pedal seen down, then a note-off (velocity 64)
// at frame for every note-on still owed one, as many as output takes, and
// forgets those written. Returns true when none is left owing.
bool endSoundingNotes(SoundingNotes &notes, const LivePorts &ports, void *output, uint32_t frame);

// --- What the audio thread and the main thread share ----------------------

static_assert(std::atomic<int>::is_always_lock_free, "the audio thread may not wait on a lock");
static_assert(std::atomic<bool>::is_always_lock_free, "the audio thread may not wait on a lock");

// Two maps: the one in play and a spare the main thread builds the next one
// in. The audio thread reads current at the start of each cycle and tells
// which it took in taken; the main thread writes the spare only once the
// audio thread has taken the current one, so no cycle ever reads a map while
// it is being written.
struct LiveState {
    LiveMap maps[2];
    std::atomic<int> current;
    std::atomic<int> taken;
    std::atomic<bool> closing; // set by the main thread: end every sounding note
    std::atomic<bool> closed;  // set by the audio thread once it has; nothing goes out after
    // Counted up by the main thread when a connection to the input is lost:
    // the audio thread ends every sounding note (their note-offs would never
    // come) and counts ended up to it once they all went out.
    std::atomic<unsigned> inputsLost;
    unsigned inputsEnded;
    SoundingNotes notes; // the audio thread's alone once running
};

// Both maps from one image, nothing sounding, not closing.
void startLiveState(LiveState &state, const unsigned char *image, BendsChoice bendsChoice,
                    MpeChoice mpeChoice = MpeChoice::Auto);

// The map the main thread may write, or null while the audio thread has not
// yet taken the one last published.
LiveMap *spareLiveMap(LiveState &state);

// Makes the spare the map of the next cycle.
void publishLiveMap(LiveState &state);

// One process cycle of frames frames: the current map taken; after a lost
// input, the pedals and notes it left ended at frame 0; every event
// filtered; when closing, the owed note-offs at the cycle's last frame, and
// once all have gone, closed and silent from then on.
void runLiveCycle(LiveState &state, const LivePorts &ports, void *input, void *output,
                  uint32_t frames);
