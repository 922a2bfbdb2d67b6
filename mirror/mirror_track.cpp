#include "mirror/mirror_track.h"

#include "mirror/note_map.h"
#include "store/track_events.h"

#include <cstring>

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kKeyPressure = 0xA0;
constexpr int kPitchBend = 0xE0;
constexpr int kBendRange = 16384; // 14 bits; the centre is 8,192

int bendsChoice = BendsMirror;
MirrorCounts mirrorCounts;

// Per channel, whether the running transform mirrors its bends.
static bool bendMirrored[kNoteMapChannels];

static const char *const kBendsChoiceNames[kBendsChoiceCount] = {"mirror", "keep", "follow"};

const char *bendsChoiceName(int choice) {
    return choice >= 0 && choice < kBendsChoiceCount ? kBendsChoiceNames[choice] : "?";
}

int parseBendsChoice(const char *word) {
    for (int c = 0; c < kBendsChoiceCount; ++c)
        if (std::strcmp(word, kBendsChoiceNames[c]) == 0) return c;
    return -1;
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

bool bendsMirroredOn(int choice, const unsigned char *image, int channel) {
    if (choice == BendsKeep) return false;
    if (choice == BendsFollow) return rowRunsDownward(image + channel * kNotesPerChannel);
    return true;
}

static void chooseBendChannels() {
    for (int c = 0; c < kNoteMapChannels; ++c)
        bendMirrored[c] = bendsMirroredOn(bendsChoice, NoteMap, c);
}

// Rewrites one channel event in place. d1 is the position of its first data byte.
static void mirrorEvent(unsigned char status, position d1) {
    unsigned char *bytes = songStore.bytes;
    int kind = status & 0xF0;
    int channel = status & 0x0F;
    if (kind == kNoteOff || kind == kNoteOn || kind == kKeyPressure) {
        // Note-ons (velocity 0 too), note-offs and key pressures go through
        // the same map, so each still meets the note it belongs to.
        if (isNoteOn(status)) mirrorCounts.notes += bytes[d1 + 1] != 0;
        bytes[d1] = noteMapLookup(bytes[d1], channel);
    } else if (kind == kPitchBend && bendMirrored[channel]) {
        ++mirrorCounts.bends;
        int v = mirrorBendValue(bytes[d1 + 1] * 128 + bytes[d1]);
        bytes[d1 + 1] = static_cast<unsigned char>(v / 128);
        bytes[d1] = static_cast<unsigned char>(v % 128);
    }
}

// Walks one track and calls visit for each channel event with its status and
// the position of its first data byte. Data bytes ahead of the track's first
// status byte belong to no status; they are left alone. Returns where the walk stopped when an
// event did not fit before the chunk's end, else -1.
template <typename Visit> static position walkChannelEvents(int slot, int track, Visit visit) {
    position pos = songSlots[slot].trackPos[track];
    position end = chunkEnd(pos);
    int32_t tick = 0;
    startTrackWalk();
    for (;;) {
        int32_t length = scanEvent(pos, tick, end);
        if (length == kNoEvent) return pos < end ? pos : -1;
        unsigned char first = songStore.bytes[pos];
        if (first >= 0x80 && first <= 0xEF)
            visit(first, pos + 1);
        else if (first < 0x80 && runningStatus != 0)
            visit(runningStatus, pos);
        if (lastMetaType == kMetaEndOfTrack) return -1;
        pos += length;
    }
}

void mirrorTrack(int slot, int track) {
    chooseBendChannels();
    position stop = walkChannelEvents(slot, track, mirrorEvent);
    if (stop < 0) return;
    ++mirrorCounts.shortTracks;
    if (mirrorCounts.shortTrack >= 0) return; // the first is the one told
    position data = songSlots[slot].trackPos[track];
    mirrorCounts.shortTrack = track;
    mirrorCounts.readUpTo = stop - data;
    mirrorCounts.shortLength = chunkLength(data);
}

static void startCounts() {
    mirrorCounts = MirrorCounts{0, 0, 0, -1, 0, 0};
}

void mirrorFirstTrack() {
    startCounts();
    if (trackCount > 0) mirrorTrack(currentSlot, 0);
}

void mirrorAllTracks() {
    startCounts();
    for (int i = 0; i < trackCount; ++i)
        mirrorTrack(currentSlot, i);
}
