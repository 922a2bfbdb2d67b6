#include "mirror/mirror_track.h"

#include "mirror/note_map.h"
#include "store/track_events.h"

constexpr int kNoteOff = 0x80;
constexpr int kNoteOn = 0x90;
constexpr int kPitchBend = 0xE0;
constexpr int kBendRange = 16384; // 14 bits; the centre is 8,192

int mirrorBendValue(int value) {
    int v = value - kBendRange;
    if (v < 0) v = -v;
    return v == kBendRange ? kBendRange - 1 : v;
}

// Rewrites one channel event in place. d1 is the position of its first data byte.
static void mirrorEvent(unsigned char status, position d1) {
    unsigned char *bytes = songStore.bytes;
    int kind = status & 0xF0;
    int channel = status & 0x0F;
    if (kind == kNoteOff || kind == kNoteOn) {
        // Note-ons (velocity 0 too) and note-offs go through the same map, so
        // every note-off still meets its note-on.
        bytes[d1] = noteMapLookup(bytes[d1], channel);
    } else if (kind == kPitchBend) {
        int v = mirrorBendValue(bytes[d1 + 1] * 128 + bytes[d1]);
        bytes[d1 + 1] = static_cast<unsigned char>(v / 128);
        bytes[d1] = static_cast<unsigned char>(v % 128);
    }
}

void mirrorTrack(int slot, int track) {
    position pos = songSlots[slot].trackPos[track];
    position end = chunkEnd(pos);
    int32_t tick = 0;
    // Data bytes ahead of the track's first status byte would be read under
    // whatever status an earlier walk left behind; they are left alone.
    bool statusSeen = false;
    for (;;) {
        int32_t length = scanEvent(pos, tick, end);
        if (length == kNoEvent) return;
        unsigned char first = songStore.bytes[pos];
        if (first >= 0x80 && first <= 0xEF) {
            statusSeen = true;
            mirrorEvent(first, pos + 1);
        } else if (first < 0x80 && statusSeen) {
            mirrorEvent(runningStatus, pos);
        }
        if (lastMetaType == kMetaEndOfTrack) return;
        pos += length;
    }
}

void mirrorFirstTrack() {
    if (trackCount > 0) mirrorTrack(currentSlot, 0);
}

void mirrorAllTracks() {
    for (int i = 0; i < trackCount; ++i)
        mirrorTrack(currentSlot, i);
}
