#include "mirror/stream_flip.h"

#include "mirror/mirror_track.h"
#include "store/midi_status.h"

#include <cstring>

namespace {

// The velocity of the note-offs sent for the notes still sounding at the end:
// the one a keyboard without release velocity sends.
constexpr unsigned char kEndVelocity = 64;

// The key a note-off returns when it goes nowhere.
constexpr int kNoKey = -1;

// Each channel's map row under the MPE zones and the choice taken, worked
// out when they change rather than at every note.
void placeRows(SoundingNotes &notes) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        notes.rowOf[c] = static_cast<unsigned char>(mpeRowChannel(notes.mpeTaken, notes.zones, c));
}

// A new MPE choice in the map: a forced zone plays from now on.
void takeChoice(const LiveMap &map, SoundingNotes &notes) {
    notes.mpeTaken = map.mpe;
    takeMpeChoice(notes.zones, map.mpe);
    placeRows(notes);
}

// The key the map sends key on channel to: through its zone master's row for
// a member of an MPE zone in play.
unsigned char mappedKey(const LiveMap &map, const SoundingNotes &notes, int channel, int key) {
    return map.rows[notes.rowOf[channel] * kNotesPerChannel + key];
}

// A note-on: the key it goes to, remembered while the note sounds.
unsigned char startNote(const LiveMap &map, SoundingNotes &notes, int channel, int key) {
    unsigned char &count = notes.count[channel][key];
    if (count == 0) {
        unsigned char to = mappedKey(map, notes, channel, key);
        notes.key[channel][key] = to;
        ++notes.held[channel][to];
    }
    if (count < 255) ++count;
    return notes.key[channel][key];
}

// One note-on of key owes one note-off less; the last one frees its
// outgoing key.
void releaseNote(SoundingNotes &notes, int channel, int key) {
    if (--notes.count[channel][key] == 0) --notes.held[channel][notes.key[channel][key]];
}

// A note-off: the key its note-on went to, or kNoKey while another held key
// sounds that key; a note-off for a note this filter never started (it was
// struck before the filter ran) goes through the map, unless that would
// silence a note this filter started.
int endNote(const LiveMap &map, SoundingNotes &notes, int channel, int key) {
    if (notes.count[channel][key] == 0) {
        unsigned char to = mappedKey(map, notes, channel, key);
        return notes.held[channel][to] == 0 ? to : kNoKey;
    }
    releaseNote(notes, channel, key);
    unsigned char to = notes.key[channel][key];
    bool stillHeld = notes.count[channel][key] > 0; // struck twice: its own note
    int others = notes.held[channel][to] - (stillHeld ? 1 : 0);
    return others == 0 ? to : kNoKey;
}

int pedalBit(unsigned char controller) {
    for (int p = 0; p < kPedalCount; ++p)
        if (kPedalControllers[p] == controller) return 1 << p;
    return 0;
}

// What a controller tells about the receiver's state: pedals down or up,
// whether the channel's notes have been silenced, and MPE zones. Notes
// sounding when a zone changes keep the keys they went to.
void watchController(SoundingNotes &notes, int channel, unsigned char controller,
                     unsigned char value) {
    if (watchMpeController(notes.zones, channel, controller, value)) placeRows(notes);
    if (controller == kAllSoundOff || controller >= kAllNotesOff)
        forgetChannelNotes(notes, channel);
    else if (controller == kResetControllers)
        notes.pedals[channel] = 0;
    else if (int bit = pedalBit(controller)) {
        if (value >= kPedalDown)
            notes.pedals[channel] |= bit;
        else
            notes.pedals[channel] &= ~bit;
    }
}

// Key pressure reaches the key that sounds.
unsigned char pressedKey(const LiveMap &map, const SoundingNotes &notes, int channel, int key) {
    if (notes.count[channel][key] > 0) return notes.key[channel][key];
    return mappedKey(map, notes, channel, key);
}

} // namespace

const unsigned char kPedalControllers[kPedalCount] = {kSustainPedal, kSostenutoPedal, kSoftPedal};

void prepareLiveMap(LiveMap &map, const unsigned char *image, BendsChoice bendsChoice,
                    MpeChoice mpeChoice) {
    std::memcpy(map.rows, image, sizeof map.rows);
    for (int c = 0; c < kNoteMapChannels; ++c)
        map.bendsMirrored[c] = bendsMirroredOn(bendsChoice, image, c);
    map.mpe = mpeChoice;
}

void clearSoundingNotes(SoundingNotes &notes) {
    std::memset(&notes, 0, sizeof notes);
    placeRows(notes); // every channel its own row: no zone, auto
}

void forgetChannelNotes(SoundingNotes &notes, int channel) {
    std::memset(notes.count[channel], 0, sizeof notes.count[channel]);
    std::memset(notes.held[channel], 0, sizeof notes.held[channel]);
}

const unsigned char *filterEvent(const LiveMap &map, SoundingNotes &notes,
                                 const unsigned char *event, size_t size, unsigned char *out) {
    if (map.mpe != notes.mpeTaken) takeChoice(map, notes);
    if (size != kChannelMessageMax || !isDataByte(event[1]) || !isDataByte(event[2])) return event;
    MessageKind kind = statusKind(event[0]);
    int channel = statusChannel(event[0]);
    int key = event[1];
    out[0] = event[0];
    out[2] = event[2];
    switch (kind) {
    case MessageKind::NoteOn:
        if (event[2] != 0) {
            out[1] = startNote(map, notes, channel, key);
            return out;
        }
        [[fallthrough]]; // a note-on of velocity 0 is a note-off
    case MessageKind::NoteOff: {
        int to = endNote(map, notes, channel, key);
        if (to == kNoKey) return nullptr;
        out[1] = static_cast<unsigned char>(to);
        return out;
    }
    case MessageKind::KeyPressure: out[1] = pressedKey(map, notes, channel, key); return out;
    case MessageKind::PitchBend: {
        if (!map.bendsMirrored[notes.rowOf[channel]]) return event;
        int value = mirrorBendValue(event[1] | event[2] << 7);
        out[1] = static_cast<unsigned char>(value & 0x7F);
        out[2] = static_cast<unsigned char>(value >> 7);
        return out;
    }
    case MessageKind::ControlChange:
        watchController(notes, channel, event[1], event[2]);
        return event;
    default: return event; // programs, channel pressure, system messages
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
        if (bytes) ports.writeEvent(output, event.frame, bytes, event.size);
    }
}

namespace {

// Pedals up first: a note-off under a held sustain pedal would ring on.
bool releasePedals(SoundingNotes &notes, const LivePorts &ports, void *output, uint32_t frame) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int p = 0; p < kPedalCount; ++p) {
            if (!(notes.pedals[c] & 1 << p)) continue;
            unsigned char up[] = {channelStatus(kControlChange, c), kPedalControllers[p], 0};
            if (!ports.writeEvent(output, frame, up, sizeof up)) return false;
            notes.pedals[c] &= ~(1 << p);
        }
    return true;
}

} // namespace

bool endSoundingNotes(SoundingNotes &notes, const LivePorts &ports, void *output, uint32_t frame) {
    if (!releasePedals(notes, ports, output, frame)) return false;
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int k = 0; k < kNotesPerChannel; ++k)
            while (notes.count[c][k] > 0) {
                unsigned char off[] = {channelStatus(kNoteOff, c), notes.key[c][k], kEndVelocity};
                if (!ports.writeEvent(output, frame, off, sizeof off)) return false;
                releaseNote(notes, c, k);
            }
    return true;
}

void startLiveState(LiveState &state, const unsigned char *image, BendsChoice bendsChoice,
                    MpeChoice mpeChoice) {
    prepareLiveMap(state.maps[0], image, bendsChoice, mpeChoice);
    prepareLiveMap(state.maps[1], image, bendsChoice, mpeChoice);
    clearSoundingNotes(state.notes);
    state.current.store(0);
    state.taken.store(0);
    state.closing.store(false);
    state.closed.store(false);
    state.inputsLost.store(0);
    state.inputsEnded = 0;
}

LiveMap *spareLiveMap(LiveState &state) {
    int current = state.current.load(std::memory_order_acquire);
    if (state.taken.load(std::memory_order_acquire) != current) return nullptr;
    return &state.maps[1 - current];
}

void publishLiveMap(LiveState &state) {
    int current = state.current.load(std::memory_order_relaxed);
    state.current.store(1 - current, std::memory_order_release);
}

void runLiveCycle(LiveState &state, const LivePorts &ports, void *input, void *output,
                  uint32_t frames) {
    if (state.closed.load(std::memory_order_acquire)) return;
    int current = state.current.load(std::memory_order_acquire);
    state.taken.store(current, std::memory_order_release);
    unsigned lost = state.inputsLost.load(std::memory_order_acquire);
    if (lost != state.inputsEnded && endSoundingNotes(state.notes, ports, output, 0))
        state.inputsEnded = lost;
    filterEvents(state.maps[current], state.notes, ports, input, output);
    if (!state.closing.load(std::memory_order_acquire)) return;
    uint32_t last = frames > 0 ? frames - 1 : 0;
    if (endSoundingNotes(state.notes, ports, output, last))
        state.closed.store(true, std::memory_order_release);
}
