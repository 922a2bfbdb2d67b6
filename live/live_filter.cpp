/*
 * Rewrites live MIDI events through a note map, cycle by cycle, and remembers which key each
 * sounding note went to, so its note-off and key pressure reach that key even after a map change.
 * The process thread enters at runLiveCycle, which takes the current map, filters the input's
 * events to the output and, once closing is set, ends the notes still held. Two map slots let
 * another thread fill the spare one and publish it by swapping an index, with no lock.
 * startLiveState must come before the first cycle.
 */
#include "live/live_filter.h"

#include "mirror/mirror_track.h"

#include <cstring>

namespace {

// The status bytes' high nibbles, and the one data byte a status may not hold.
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kKeyPressure = 0xA0;
constexpr unsigned char kPitchBend = 0xE0;
constexpr unsigned char kStatusBit = 0x80;

// The velocity of the note-offs sent for the notes still sounding at the end:
// the one a keyboard without release velocity sends.
constexpr unsigned char kEndVelocity = 64;

bool isDataByte(unsigned char byte) {
    return (byte & kStatusBit) == 0;
}

// A note-on: the key it goes to, remembered while the note sounds.
unsigned char startNote(const LiveMap &map, SoundingNotes &notes, int channel, int key) {
    unsigned char &count = notes.count[channel][key];
    // Only the first strike looks the key up; a repeat while the note sounds keeps the stored key,
    // so every note-off matches whatever map is current.
    if (count == 0) notes.key[channel][key] = map.rows[channel * kNotesPerChannel + key];
    // Stops at 255, since wrapping to 0 would make the filter forget a note that still sounds.
    if (count < 255) ++count;
    return notes.key[channel][key];
}

// A note-off: the key its note-on went to; a note-off for a note this filter
// never started (it was struck before the filter ran) goes through the map.
unsigned char endNote(const LiveMap &map, SoundingNotes &notes, int channel, int key) {
    unsigned char &count = notes.count[channel][key];
    if (count == 0) return map.rows[channel * kNotesPerChannel + key];
    --count;
    return notes.key[channel][key];
}

// Key pressure reaches the key that sounds.
unsigned char pressedKey(const LiveMap &map, const SoundingNotes &notes, int channel, int key) {
    if (notes.count[channel][key] > 0) return notes.key[channel][key];
    return map.rows[channel * kNotesPerChannel + key];
}

} // namespace

void prepareLiveMap(LiveMap &map, const unsigned char *image, int bendsChoice) {
    std::memcpy(map.rows, image, sizeof map.rows);
    for (int c = 0; c < kNoteMapChannels; ++c)
        map.bendsMirrored[c] = bendsMirroredOn(bendsChoice, image, c);
}

void clearSoundingNotes(SoundingNotes &notes) {
    std::memset(&notes, 0, sizeof notes);
}

const unsigned char *filterEvent(const LiveMap &map, SoundingNotes &notes,
                                 const unsigned char *event, size_t size, unsigned char *out) {
    // The size test comes first, so a shorter message, such as a two-byte program change, goes
    // back untouched before event[2] is read.
    if (size != kChannelMessageMax || !isDataByte(event[1]) || !isDataByte(event[2])) return event;
    unsigned char kind = event[0] & 0xF0;
    int channel = event[0] & 0x0F;
    int key = event[1];
    out[0] = event[0];
    out[2] = event[2];
    switch (kind) {
    case kNoteOn:
        // A note-on of velocity 0 is a note-off.
        out[1] =
            event[2] != 0 ? startNote(map, notes, channel, key) : endNote(map, notes, channel, key);
        return out;
    case kNoteOff: out[1] = endNote(map, notes, channel, key); return out;
    case kKeyPressure: out[1] = pressedKey(map, notes, channel, key); return out;
    case kPitchBend: {
        if (!map.bendsMirrored[channel]) return event;
        // The low seven bits come first: bytes 0 and 80 make 80 * 128 = 10240. The result is split
        // the same way below.
        int value = mirrorBendValue(event[1] | event[2] << 7);
        out[1] = static_cast<unsigned char>(value & 0x7F);
        out[2] = static_cast<unsigned char>(value >> 7);
        return out;
    }
    default: return event; // controllers, programs, channel pressure, system messages
    }
}

void filterEvents(const LiveMap &map, SoundingNotes &notes, const LivePorts &ports, void *input,
                  void *output) {
    uint32_t count = ports.eventCount(input);
    unsigned char rewritten[kChannelMessageMax];
    for (uint32_t i = 0; i < count; ++i) {
        LiveEvent event;
        if (!ports.readEvent(input, i, event)) continue;
        const unsigned char *bytes = filterEvent(map, notes, event.bytes, event.size, rewritten);
        ports.writeEvent(output, event.frame, bytes, event.size);
    }
}

// Sends one note-off for each strike still counted, to the key stored for it. False means the
// output refused one.
bool endSoundingNotes(SoundingNotes &notes, const LivePorts &ports, void *output, uint32_t frame) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int k = 0; k < kNotesPerChannel; ++k)
            while (notes.count[c][k] > 0) {
                unsigned char off[] = {static_cast<unsigned char>(kNoteOff | c), notes.key[c][k],
                                       kEndVelocity};
                if (!ports.writeEvent(output, frame, off, sizeof off)) return false;
                // Counted down only after a successful write, so a later call resumes with the
                // notes still owed.
                --notes.count[c][k];
            }
    return true;
}

void startLiveState(LiveState &state, const unsigned char *image, int bendsChoice) {
    prepareLiveMap(state.maps[0], image, bendsChoice);
    prepareLiveMap(state.maps[1], image, bendsChoice);
    clearSoundingNotes(state.notes);
    // Equal indices make slot 1 available as the spare at once, before any cycle has run.
    state.current.store(0);
    state.taken.store(0);
    state.closing.store(false);
    state.closed.store(false);
}

// Gives the slot the process thread is not reading, or null while a published map still waits for
// a cycle to take it; filling it earlier could change a map in use.
LiveMap *spareLiveMap(LiveState &state) {
    int current = state.current.load(std::memory_order_acquire);
    if (state.taken.load(std::memory_order_acquire) != current) return nullptr;
    return &state.maps[1 - current];
}

void publishLiveMap(LiveState &state) {
    int current = state.current.load(std::memory_order_relaxed);
    // The release store makes the filled map visible to the cycle that loads the new index. The
    // spare must be complete by now.
    state.current.store(1 - current, std::memory_order_release);
}

void runLiveCycle(LiveState &state, const LivePorts &ports, void *input, void *output,
                  uint32_t frames) {
    if (state.closed.load(std::memory_order_acquire)) return;
    int current = state.current.load(std::memory_order_acquire);
    // Tells spareLiveMap that the other slot is free; this cycle keeps to the index loaded above,
    // even if a new map is published meanwhile.
    state.taken.store(current, std::memory_order_release);
    filterEvents(state.maps[current], state.notes, ports, input, output);
    if (!state.closing.load(std::memory_order_acquire)) return;
    // The cycle's last frame puts the note-offs after the events already written; 1024 frames give
    // 1023, and 0 frames give 0 instead of wrapping.
    uint32_t last = frames > 0 ? frames - 1 : 0;
    // If the output fills up, closed stays false and the next cycle goes on ending notes.
    if (endSoundingNotes(state.notes, ports, output, last))
        state.closed.store(true, std::memory_order_release);
}
