// Contexts share nothing: two jobs' worth of work on two contexts in two
// threads give the bytes each gives alone.
#include "job/job.h"
#include "maps/map_text.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

namespace {

// A track of count notes on channel, each struck and released, with a bend
// between; every fourth under running status. Long enough that two threads
// walking such songs overlap.
Bytes busyTrack(int channel, int count) {
    Bytes events;
    for (int i = 0; i < count; ++i) {
        unsigned char note = static_cast<unsigned char>(24 + i % 80);
        unsigned char on = static_cast<unsigned char>(0x90 | channel);
        if (i % 4 == 0)
            events = events + Bytes{0x00, note, 0x40};
        else
            events = events + Bytes{0x00, on, note, 0x40};
        events = events + Bytes{0x10,
                                static_cast<unsigned char>(0x80 | channel),
                                note,
                                0x00,
                                0x00,
                                static_cast<unsigned char>(0xE0 | channel),
                                static_cast<unsigned char>(i % 128),
                                0x50};
    }
    return trackChunk(hex("00 FF 51 03 07 A1 20") + events + hex("00 FF 2F 00"));
}

// What one context does for one song: load it as the job does, compile its
// map, mirror every track, list its notes. Returns the flipped song's bytes
// as they would be saved, and the notes listed as bytes.
struct Flipped {
    Bytes song;
    Bytes notes;
};

Bytes chunkAt(const SongStore &s, position d) {
    return Bytes(s.bytes + d - kChunkHeadSize, s.bytes + d + chunkLength(s, d));
}

Flipped flipOn(FlipContext &ctx, const std::string &path, const char *mapText) {
    startFlipContext(ctx);
    raiseStoreLimit(ctx.store);
    Flipped out;
    if (loadJobSong(ctx, path.c_str()) != LoadLinked) return out;
    startMapImage(ctx.noteMap);
    if (compileMapText(ctx.maps, ctx.noteMap, mapText) != 0) return out;
    startMirrorRun(ctx.mirror, ctx.noteMap, runBends(ctx.maps, BendsChoice::Mirror, false));
    mirrorAllTracks(ctx.store, ctx.mirror);
    const SongStore &s = ctx.store;
    const SongSlot &slot = s.slots[s.currentSlot];
    out.song = chunkAt(s, slot.headerPos);
    for (int i = 0; i < s.trackCount; ++i)
        out.song = out.song + chunkAt(s, slot.trackPos[i]);
    listSongNotes(s, ctx.notes);
    const unsigned char *notes = reinterpret_cast<const unsigned char *>(ctx.notes.notes);
    out.notes = Bytes(notes, notes + sizeof(SongNote) * static_cast<size_t>(ctx.notes.noteCount));
    return out;
}

TEST(FlipContexts, TwoThreadsGiveTheBytesOfOneAtATime) {
    std::string folder = testFolder();
    std::string first = folder + "/first.mid";
    std::string second = folder + "/second.mid";
    writeFile(first, headerChunk(1, 2, 96) + busyTrack(0, 3000) + busyTrack(6, 2000));
    writeFile(second, headerChunk(1, 3, 480) + busyTrack(2, 1000) + busyTrack(9, 4000) +
                          busyTrack(10, 1500));
    const char *firstMap = "all: transpose 5\nbends: keep\n";
    const char *secondMap = "1-8: mirror 60\n9-16: scale-mirror D dorian D4\n";

    // Each context is over 5 MiB: on the heap, never on a thread's stack.
    std::unique_ptr<FlipContext> a(new FlipContext());
    std::unique_ptr<FlipContext> b(new FlipContext());
    Flipped firstAlone = flipOn(*a, first, firstMap);
    Flipped secondAlone = flipOn(*b, second, secondMap);
    ASSERT_FALSE(firstAlone.song.empty());
    ASSERT_FALSE(secondAlone.song.empty());
    ASSERT_NE(firstAlone.song, secondAlone.song);
    ASSERT_GT(firstAlone.notes.size(), 0u);

    constexpr int kRounds = 20;
    int firstSame = 0;
    int secondSame = 0;
    std::thread one([&] {
        for (int i = 0; i < kRounds; ++i) {
            Flipped f = flipOn(*a, first, firstMap);
            firstSame += f.song == firstAlone.song && f.notes == firstAlone.notes;
        }
    });
    std::thread two([&] {
        for (int i = 0; i < kRounds; ++i) {
            Flipped f = flipOn(*b, second, secondMap);
            secondSame += f.song == secondAlone.song && f.notes == secondAlone.notes;
        }
    });
    one.join();
    two.join();
    EXPECT_EQ(firstSame, kRounds);
    EXPECT_EQ(secondSame, kRounds);
}

} // namespace
