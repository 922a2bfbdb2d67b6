// The walks of one track (the alignment's, the mirror's, the later-track
// check's and the drawing's) agree on what they read: the same notes, the
// same end, the same place where a track is cut short.
#include "job/job.h"
#include "smf/song_notes.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

namespace {

struct TrackShape {
    const char *events;
    int32_t notes;   // note-ons that sound
    int32_t readTo;  // where an event does not fit, in the track's data; -1: read to its end
    int32_t endTick; // the tick the track reaches
};

const TrackShape kShapes[] = {
    // Running status, a note-on of velocity 0, bytes after the end-of-track.
    {"00 90 3C 40  10 3E 40  10 3E 00  00 FF 2F 00  00 90 40 40", 2, -1, 32},
    // Data under no status, then a meta text that runs past the chunk.
    {"00 3C 40  00 91 3C 40  20 3D 40  05 FF 01 7F 41", 2, 10, 32},
    // No end-of-track: the chunk's end ends it; a real-time byte between.
    {"00 FF 51 03 07 A1 20  10 92 3C 40  00 F8  10 3C 00", 1, -1, 32},
    // A delta that never ends.
    {"00 93 3C 40  10 3E 40  81", 2, 7, 16},
    {"", 0, -1, 0},
};

TEST(TrackWalks, EveryWalkReadsATrackAlike) {
    for (const TrackShape &shape : kShapes) {
        Bytes song =
            headerChunk(1, 2, 96) + trackChunk(hex("00 FF 2F 00")) + trackChunk(hex(shape.events));
        startFlipContext(flip);
        raiseStoreLimit(flip.store);
        flip.options.allTracks = true;
        const JobReport &report = flipSongBytes(flip, "walks.mid", song.data(),
                                                static_cast<int64_t>(song.size()), nullptr, 0);
        ASSERT_EQ(report.outcome, JobOutcome::Written) << shape.events;
        bool cut = shape.readTo >= 0;

        const TrackWalk &aligned = store.trackWalks[1];
        EXPECT_EQ(aligned.notes, shape.notes) << shape.events;
        EXPECT_EQ(aligned.whole, !cut) << shape.events;
        EXPECT_EQ(aligned.endTick, shape.endTick) << shape.events;

        EXPECT_EQ(report.notes, shape.notes) << shape.events; // the mirror's count
        EXPECT_EQ(report.shortTracks, cut ? 1 : 0) << shape.events;
        EXPECT_EQ(report.endFromCutTrack, cut) << shape.events;
        if (cut) {
            EXPECT_EQ(report.shortTrack, 1) << shape.events;
            EXPECT_EQ(report.readUpTo, shape.readTo) << shape.events;
            EXPECT_EQ(report.cutTrack, 1) << shape.events;
            EXPECT_EQ(report.cutReadUpTo, shape.readTo) << shape.events;
        }

        listSongNotes(store, songList);
        int listed = 0;
        for (int i = 0; i < songList.noteCount; ++i)
            listed += songList.notes[i].track == 1;
        EXPECT_EQ(listed, shape.notes) << shape.events;
        EXPECT_EQ(songList.endTick, shape.endTick) << shape.events;
        EXPECT_FALSE(songList.truncated) << shape.events;
    }
    flip.options.allTracks = false;
}

} // namespace
