#include "smf/song_load.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Appends a chunk to the used area and returns its data position.
position place(const Bytes &chunkImage) {
    position d = store.writePos + 8;
    appendBytes(store, chunkImage.data(), static_cast<int32_t>(chunkImage.size()));
    return d;
}

class TrackEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSongStore(store);
        raiseStoreLimit(store);
    }
};

TEST_F(TrackEvents, ChannelEventsAndRunningStatus) {
    position d = place(trackChunk(hex("00 90 3C 40   10 3E 40   00 FF 2F 00")));
    TrackCursor c = startTrackWalk(store, d);
    EXPECT_EQ(c.end, chunkEnd(store, d));
    EXPECT_EQ(scanEvent(c), 3);
    EXPECT_EQ(c.pos, d + 1);
    EXPECT_EQ(c.tick, 0);
    EXPECT_EQ(c.runningStatus, 0x90);
    c.pos += 3;
    EXPECT_EQ(scanEvent(c), 2);
    EXPECT_EQ(c.tick, 16);
    EXPECT_EQ(store.bytes[c.pos], 0x3E);
}

struct ScanCase {
    const char *events;
    int32_t length;
    int metaType;
};

const ScanCase kScans[] = {
    {"00 C5 07", 2, 0},                // program change: one data byte
    {"00 D3 40", 2, 0},                // channel pressure
    {"00 A0 3C 40", 3, 0},             // key pressure
    {"00 FF 51 03 07 A1 20", 6, 0x51}, // tempo
    {"00 F0 05 7E 7F 09 01 F7", 7, 0}, // system exclusive
    {"00 F7 02 01 02", 4, 0},          // escape
    {"00 F1 05", 2, 0},                // time code quarter frame: one data byte
    {"00 F2 10 20", 3, 0},             // song position: two
    {"00 F3 01", 2, 0},                // song select: one
    {"00 F4 01 00", 1, 0},             // undefined system statuses: none
    {"00 F5", 1, 0},
    {"00 F6", 1, 0}, // tune request
    {"00 F8", 1, 0}, // real-time messages: none
    {"00 F9", 1, 0},
    {"00 FA", 1, 0},
    {"00 FB", 1, 0},
    {"00 FC", 1, 0},
    {"00 FD", 1, 0},
    {"00 FE", 1, 0},
    {"00 FF 2F 00", 3, kMetaEndOfTrack}, // end of track
};

TEST_F(TrackEvents, EventLengthsAndMetaTypes) {
    for (const ScanCase &c : kScans) {
        position d = place(trackChunk(hex(c.events)));
        TrackCursor cursor = startTrackWalk(store, d);
        EXPECT_EQ(scanEvent(cursor), c.length) << c.events;
        EXPECT_EQ(cursor.lastMetaType, c.metaType) << c.events;
        EXPECT_EQ(cursor.pos, d + 1) << c.events;
    }
}

TEST_F(TrackEvents, DataBytesBeforeAnyStatusScanAsTwoByteEvents) {
    position d = place(trackChunk(hex("00 3C 40 00 FF 2F 00")));
    TrackCursor c = startTrackWalk(store, d);
    EXPECT_EQ(scanEvent(c), 2);
}

TEST_F(TrackEvents, MetaAndSysExLeaveRunningStatusAlone) {
    position d = place(trackChunk(hex("00 C2 05   00 FF 01 01 41   00 F0 01 F7   00 3C")));
    TrackCursor c = startTrackWalk(store, d);
    for (int i = 0; i < 3; ++i)
        c.pos += scanEvent(c);
    EXPECT_EQ(c.runningStatus, 0xC2);
    EXPECT_EQ(scanEvent(c), 1); // under C2: one data byte
}

// Events cut short by the chunk's end, or with lengths that lead out of it.
const char *const kCutShort[] = {
    "00 90 3C",                // a note-on missing its velocity
    "81 82",                   // a delta that never ends
    "00",                      // a delta and nothing after it
    "00 FF",                   // a meta event without its type
    "00 FF 01 85",             // a meta length that never ends
    "00 FF 01 05 41",          // meta text longer than the chunk
    "00 F0 8F FF FF FF 7F 00", // system exclusive claiming 4 GiB
};

TEST_F(TrackEvents, AnEventThatDoesNotFitItsChunkIsRefused) {
    // A real end of track lies just past each chunk: the walk must not reach it.
    for (const char *events : kCutShort) {
        position d = place(trackChunk(hex(events)));
        place(trackChunk(hex("00 FF 2F 00")));
        TrackCursor c = startTrackWalk(store, d);
        c.tick = 5;
        EXPECT_EQ(scanEvent(c), kNoEvent) << events;
        EXPECT_EQ(c.pos, d) << events;
        EXPECT_EQ(c.tick, 5) << events;
    }
}

TEST_F(TrackEvents, TrackEndTickStopsAtTheChunkWithoutAnEndEvent) {
    store.slots[0].trackPos[0] = place(trackChunk(hex("60 90 3C 40  60 80 3C 40")));
    // What follows looks like more events with an end far later.
    store.slots[0].trackPos[1] = place(trackChunk(hex("8F 00 FF 2F 00")));
    EXPECT_EQ(trackEndTick(store, 0, 0), 0xC0);
    EXPECT_EQ(trackEndTick(store, 0, 1), 0x780);
}

// Links a song image as the current song; the linker aligns its track ends.
void linkImage(const Bytes &image) {
    initSongs(store);
    stageImage(image);
    ASSERT_EQ(linkSong(store, loadDetail, static_cast<int32_t>(image.size())), LoadLinked);
}

TEST_F(TrackEvents, TheFirstTrackIsRebuiltToEndWithTheLongest) {
    Bytes first = trackChunk(hex("00 90 3C 40  87 40 80 3C 40  00 FF 2F 00")); // ends at 960
    Bytes second = trackChunk(hex("8F 00 FF 2F 00"));                          // ends at 1,920
    Bytes third = trackChunk(hex("83 60 FF 2F 00"));                           // ends at 480
    linkImage(headerChunk(1, 3, 96) + first + second + third);
    EXPECT_EQ(trackEndTick(store, 0, 0), 1920);
    // The notes keep their ticks; only the end moves: delta 960 from the last note.
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]),
              trackChunk(hex("00 90 3C 40  87 40 80 3C 40  87 40 FF 2F 00")));
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[1]), second);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[2]), third);
}

TEST_F(TrackEvents, AFirstTrackThatEndsLastIsLeftByteForByte) {
    // Running status and a long-form delta would not survive a rebuild unchanged.
    Bytes first = trackChunk(hex("00 90 3C 40  80 10 3C 00  8F 00 FF 2F 00"));
    Bytes second = trackChunk(hex("83 60 FF 2F 00"));
    linkImage(headerChunk(1, 2, 96) + first + second);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), first);
}

// The alignment walks every track: where it ends, the notes it sounds (not
// the data bytes ahead of its first status, nor note-ons of velocity 0), and
// whether it reads to its end.
TEST_F(TrackEvents, TheAlignmentsWalksCountNotesAndTellWhereTheyStopped) {
    Bytes t0 =
        trackChunk(hex("00 3C 64  00 91 3C 64  00 3D 64  00 3E 00  00 C1 05  00 06  00 FF 2F 00"));
    Bytes t1 = trackChunk(hex("10 90 3C 64  00 F8  00 3E 64  00 FF 01 7F 41")); // cut short
    Bytes t2 = trackChunk(hex("00 92 3C 64  00 C2")); // a program change cut by the chunk's end
    linkImage(headerChunk(1, 3, 96) + t0 + t1 + t2);
    EXPECT_EQ(store.trackWalks[0].notes, 2);
    EXPECT_TRUE(store.trackWalks[0].whole);
    EXPECT_EQ(store.trackWalks[1].notes, 2);
    EXPECT_EQ(store.trackWalks[1].endTick, 16);
    EXPECT_FALSE(store.trackWalks[1].whole);
    EXPECT_EQ(store.trackWalks[2].notes, 1);
    EXPECT_FALSE(store.trackWalks[2].whole);
}

// Tracks left as they are: one whose walk stops short (a copy would lose its
// unread bytes), and one alone whose ticks wrap below 0 (nothing to line up
// with; a rebuild would drop what follows its end event).
TEST_F(TrackEvents, FirstTracksThatAreNotRebuilt) {
    Bytes cut = trackChunk(hex("00 90 3C 40  00 FF 01 7F 41"));
    Bytes second = trackChunk(hex("83 00 FF 2F 00"));
    linkImage(headerChunk(1, 2, 96) + cut + second);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), cut);
    Bytes wrapped;
    for (int i = 0; i < 9; ++i) // nine deltas of 2^28 - 1: past 2^31
        wrapped = wrapped + hex("FF FF FF 7F  90 3C 40");
    Bytes alone = trackChunk(wrapped + hex("00 FF 2F 00  00 90 3C 40"));
    SetUp();
    linkImage(headerChunk(0, 1, 96) + alone);
    EXPECT_LT(trackEndTick(store, 0, 0), 0);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), alone);
}

TEST_F(TrackEvents, AnEmptyFirstTrackGetsTheLongestEnd) {
    linkImage(headerChunk(1, 2, 96) + trackChunk(hex("00 FF 2F 00")) +
              trackChunk(hex("83 00 FF 2F 00")));
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), trackChunk(hex("83 00 FF 2F 00")));
}

TEST_F(TrackEvents, ACopyWhoseHeadDoesNotFitWritesNothing) {
    store.slots[0].trackPos[0] = place(trackChunk(hex("00 90 3C 40 00 FF 2F 00")));
    static unsigned char filler[kStoreCapacity];
    appendBytes(store, filler, store.storeLimit - store.writePos - 4);
    position before = store.writePos;
    position start = copyTrackWithEnd(store, store.slots[0].trackPos[0], 100);
    EXPECT_EQ(start, before + 8);
    EXPECT_TRUE(store.overflowFlag);
    EXPECT_EQ(store.writePos, before);
    replaceChunk(store, start, store.slots[0].trackPos[0]);
    EXPECT_EQ(store.writePos, before);
    EXPECT_FALSE(store.overflowFlag);
}

TEST_F(TrackEvents, AnAlignmentThatRunsOutOfRoomKeepsTheFirstTrack) {
    // A first track of 100 bytes: its copy cannot fit in the 48 bytes left.
    Bytes first = trackChunk(hex("00 F0 5E") + Bytes(94, 0x01) + hex("00 FF 2F 00"));
    Bytes second = trackChunk(hex("8F 00 FF 2F 00"));
    initSongs(store);
    position at = store.writePos;
    Bytes image = headerChunk(1, 2, 96) + first + second;
    stageImage(image);
    // Room for the song, and 10 bytes more once the empty song's 38 are cut.
    store.storeLimit = at + static_cast<int32_t>(image.size()) + 10;
    ASSERT_EQ(linkSong(store, loadDetail, static_cast<int32_t>(image.size())), LoadLinked);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), first);
    EXPECT_FALSE(store.overflowFlag);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[1]), second);
}

// --- The one loop over a track's events -----------------------------------

// An event as the loop handed it: kind, status, its byte, data and length
// counted from the track's data, tick, and a meta event's type.
std::string described(const TrackEvent &e, position d) {
    static const char kKinds[] = "CNMXS"; // channel, no status, meta, sysex, system
    char text[64];
    std::snprintf(text, sizeof text, "%c%02X %d %d %d t%d", kKinds[static_cast<int>(e.kind)],
                  e.status, e.at - d, e.data - d, e.length, e.tick);
    std::string out = text;
    if (e.kind == EventKind::Meta) {
        std::snprintf(text, sizeof text, " m%02X", e.metaType);
        out += text;
    }
    return out;
}

const char *const kWalkEnds[] = {"end-of-track", "chunk end", "cut", "stopped"};

// Every event the loop hands on, then where it stopped: how, at which byte
// of the track's data and at which tick.
std::string walkedEvents(position d) {
    TrackCursor c = startTrackWalk(store, d);
    std::string out;
    WalkEnd end = walkEvents(c, [&](const TrackEvent &e) { out += described(e, d) + " | "; });
    return out + kWalkEnds[static_cast<int>(end)] + " " + std::to_string(c.pos - d) + " t" +
           std::to_string(c.tick);
}

struct WalkCase {
    const char *events;
    const char *walked;
};

const WalkCase kWalks[] = {
    // Running status; the end-of-track ends the walk, what follows it is not read.
    {"00 90 3C 40  10 3E 40  00 FF 2F 00  00 90 40 40",
     "C90 1 2 3 t0 | C90 5 5 2 t16 | end-of-track 8 t16"},
    // Data ahead of any status: two bytes under none; then a program change's
    // one data byte under running status.
    {"00 3C 40  00 C1 05  05 06  00 FF 2F 00",
     "N00 1 1 2 t0 | CC1 4 5 2 t0 | CC1 7 7 1 t5 | end-of-track 9 t5"},
    // Meta, system exclusive and real-time messages between a status and the
    // data it goes on reading.
    {"00 B2 07 64  00 FF 51 03 07 A1 20  00 F0 01 F7  00 F8  01 0A 40",
     "CB2 1 2 3 t0 | MFF 5 6 6 t0 m51 | XF0 12 13 3 t0 | SF8 16 17 1 t0 | CB2 18 18 2 t1 | "
     "chunk end 20 t1"},
    // Data under no status stay so after meta and system exclusive events.
    {"00 FF 03 01 41  00 F7 01 01  00 3C 40", "MFF 1 2 4 t0 m03 | XF7 6 7 3 t0 | N00 10 10 2 t0 | "
                                              "chunk end 12 t0"},
    // Cut by the chunk's end: a meta text past it, a delta that never ends, a
    // note-on without its velocity. The walk stands at the cut event's delta.
    {"00 90 3C 40  05 FF 01 7F 41", "C90 1 2 3 t0 | cut 4 t0"},
    {"00 90 3C 40  81 82", "C90 1 2 3 t0 | cut 4 t0"},
    {"10 90 3C", "cut 0 t0"},
    {"", "chunk end 0 t0"},
    // An end-of-track of its own delta, and one reached through a long one.
    {"00 90 3C 40  83 60 FF 2F 00", "C90 1 2 3 t0 | end-of-track 6 t480"},
    {"8F FF FF 7F FF 2F 00", "end-of-track 4 t33554431"},
};

TEST_F(TrackEvents, TheLoopHandsOnEveryEventAndStopsWhereTheTrackEnds) {
    for (const WalkCase &w : kWalks) {
        position d = place(trackChunk(hex(w.events)));
        place(trackChunk(hex("00 90 3C 40  00 FF 2F 00"))); // never to be reached
        EXPECT_EQ(walkedEvents(d), w.walked) << w.events;
    }
}

TEST_F(TrackEvents, AVisitorThatAsksStopsTheWalkAtItsEvent) {
    position d = place(trackChunk(hex("00 90 3C 40  10 3E 40  10 3F 40  00 FF 2F 00")));
    TrackCursor c = startTrackWalk(store, d);
    int seen = 0;
    WalkEnd end = walkEvents(c, [&](const TrackEvent &e) { return ++seen < 2 || e.tick < 16; });
    EXPECT_EQ(end, WalkEnd::Stopped);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(c.pos, d + 5);
    EXPECT_EQ(c.tick, 16);
}

} // namespace
