#include "mirror/mirror_track.h"

#include "mirror/note_map.h"
#include "store/midi_status.h"
#include "store/track_events.h"

#include <cstring>

constexpr int kBendRange = 16384; // 14 bits; the centre is 8,192

// Words, not pointers: the table holds no address to relocate.
static constexpr char kBendsChoiceNames[kBendsChoiceCount][8] = {"mirror", "keep", "follow"};

const char *bendsChoiceName(BendsChoice choice) {
    int c = static_cast<int>(choice);
    return c < kBendsChoiceCount ? kBendsChoiceNames[c] : "?";
}

std::optional<BendsChoice> parseBendsChoice(const char *word) {
    for (int c = 0; c < kBendsChoiceCount; ++c)
        if (std::strcmp(word, kBendsChoiceNames[c]) == 0) return static_cast<BendsChoice>(c);
    return std::nullopt;
}

int mirrorBendValue(int value) {
    int v = value - kBendRange;
    if (v < 0) v = -v;
    return v == kBendRange ? kBendRange - 1 : v;
}

bool rowRunsDownward(const unsigned char *row) {
    int falls = 0;
    int rises = 0;
    for (int n = 0; n + 1 < kNotesPerChannel; ++n) {
        int a = row[n] & 0x7F;
        int b = row[n + 1] & 0x7F;
        falls += b < a;
        rises += b > a;
    }
    return falls > rises;
}

bool bendsMirroredOn(BendsChoice choice, const unsigned char *image, int channel) {
    if (choice == BendsChoice::Keep) return false;
    if (choice == BendsChoice::Follow) return rowRunsDownward(image + channel * kNotesPerChannel);
    return true;
}

// The zones the run has played at their widest, for the done line.
static void noteZonesInPlay(MirrorRun &run) {
    int lower = 0;
    int upper = 0;
    mpeZonesInPlay(run.mpeChoice, run.zones, lower, upper);
    if (lower > run.counts.mpeLower) run.counts.mpeLower = lower;
    if (upper > run.counts.mpeUpper) run.counts.mpeUpper = upper;
}

void startMirrorRun(MirrorRun &run, const unsigned char *noteMap, BendsChoice bendsChoice,
                    MpeChoice mpeChoice) {
    run.noteMap = noteMap;
    run.bendsChoice = bendsChoice;
    run.mpeChoice = mpeChoice;
    run.counts = MirrorCounts{0, 0, 0, -1, 0, 0, 0, 0};
    for (int c = 0; c < kNoteMapChannels; ++c)
        run.bendMirrored[c] = bendsMirroredOn(bendsChoice, noteMap, c);
    startMpeZones(run.zones);
    takeMpeChoice(run.zones, mpeChoice);
    noteZonesInPlay(run);
}

// The row a note event on channel goes through: the one its note-on took
// while the note sounds, else the channel's row under the zones in play. A
// note-on starts a note and a note-off ends one.
static int noteRow(MirrorRun &run, MessageKind kind, bool sounds, int channel, int note) {
    unsigned char &count = run.heldCount[channel][note];
    int row =
        count > 0 ? run.heldRow[channel][note] : mpeRowChannel(run.mpeChoice, run.zones, channel);
    if (kind == MessageKind::NoteOn && sounds) {
        if (count == 0) run.heldRow[channel][note] = static_cast<unsigned char>(row);
        if (count < 255) ++count;
    } else if (kind != MessageKind::KeyPressure && count > 0) {
        --count;
    }
    return row;
}

// Rewrites one channel event in place. d1 is the position of its first data byte.
static void mirrorEvent(unsigned char *bytes, MirrorRun &run, unsigned char status, position d1) {
    MessageKind kind = statusKind(status);
    int channel = statusChannel(status);
    if (kind == MessageKind::NoteOff || kind == MessageKind::NoteOn ||
        kind == MessageKind::KeyPressure) {
        // Note-ons (velocity 0 too), note-offs and key pressures go through
        // the same map, so each still meets the note it belongs to.
        bool sounds = bytes[d1 + 1] != 0;
        if (isNoteOn(status)) run.counts.notes += sounds;
        int row = noteRow(run, kind, sounds, channel, bytes[d1] & 0x7F);
        bytes[d1] = noteMapLookup(run.noteMap, bytes[d1], row);
    } else if (kind == MessageKind::PitchBend &&
               run.bendMirrored[mpeRowChannel(run.mpeChoice, run.zones, channel)]) {
        ++run.counts.bends;
        int v = mirrorBendValue(bytes[d1 + 1] * 128 + bytes[d1]);
        bytes[d1 + 1] = static_cast<unsigned char>(v / 128);
        bytes[d1] = static_cast<unsigned char>(v % 128);
    } else if (kind == MessageKind::ControlChange && run.mpeChoice != MpeChoice::Off &&
               watchMpeController(run.zones, channel, bytes[d1], bytes[d1 + 1])) {
        noteZonesInPlay(run);
    }
}

// Walks one track and rewrites each channel event; data bytes under no
// status are left alone. Returns where the walk stopped when an event did
// not fit before the chunk's end, else -1.
static position mirrorEvents(SongStore &store, MirrorRun &run, int slot, int track) {
    unsigned char *bytes = store.bytes;
    TrackCursor c = startTrackWalk(store, store.slots[slot].trackPos[track]);
    std::memset(run.heldCount, 0, sizeof run.heldCount); // each track its own notes
    WalkEnd end = walkEvents(c, [&](const TrackEvent &e) {
        if (e.kind == EventKind::Channel) mirrorEvent(bytes, run, e.status, e.data);
    });
    return end == WalkEnd::Cut ? c.pos : -1;
}

void mirrorTrack(SongStore &store, MirrorRun &run, int slot, int track) {
    position stop = mirrorEvents(store, run, slot, track);
    if (stop < 0) return;
    MirrorCounts &counts = run.counts;
    ++counts.shortTracks;
    if (counts.shortTrack >= 0) return; // the first is the one told
    position data = store.slots[slot].trackPos[track];
    counts.shortTrack = track;
    counts.readUpTo = stop - data;
    counts.shortLength = chunkLength(store, data);
}

void mirrorFirstTrack(SongStore &store, MirrorRun &run) {
    if (store.trackCount > 0) mirrorTrack(store, run, store.currentSlot, 0);
}

void mirrorAllTracks(SongStore &store, MirrorRun &run) {
    for (int i = 0; i < store.trackCount; ++i)
        mirrorTrack(store, run, store.currentSlot, i);
}
