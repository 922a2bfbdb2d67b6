// The notes a piano roll draws, read from a loaded song.
#include "smf/song_load.h"
#include "smf/song_notes.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(SongNotes, EachNoteWithItsStartLengthChannelAndVelocityAndTheTempoChanges) {
    startJobStore();
    std::string path = testFolder() + "/song.mid";
    writeFile(path, headerChunk(1, 2, 96) +
                        trackChunk(hex("00 FF 51 03 07 A1 20" // 500,000 us a quarter at 0
                                       "60 FF 51 03 0F 42 40" // 1,000,000 at 96
                                       "00 FF 2F 00")) +
                        trackChunk(hex("00 90 3C 50"             // on 60 at 0
                                       "30 40 51"                // running status: on 64 at 48
                                       "30 3C 00"                // velocity 0: 60 off at 96
                                       "30 80 40 10"             // note-off: 64 off at 144
                                       "00 99 24 7F 06 99 24 60" // a drum struck twice: 144, 150
                                       "00 FF 2F 00")));
    ASSERT_EQ(loadSong(store, loadDetail, path.c_str()), LoadLinked);
    listSongNotes(store, songList);
    EXPECT_EQ(songDivision(store), 96);
    EXPECT_FALSE(songList.truncated);
    EXPECT_EQ(songList.endTick, 150);
    ASSERT_EQ(songList.tempoChangeCount, 2);
    EXPECT_EQ(songList.tempoChanges[1].tick, 96);
    EXPECT_EQ(songList.tempoChanges[1].microsecondsPerQuarter, 1000000);
    const struct {
        int track, channel, start, length, note, velocity;
    } want[] = {
        {1, 0, 0, 96, 60, 0x50},
        {1, 0, 48, 96, 64, 0x51},
        {1, 9, 144, 6, 36, 0x7F},
        {1, 9, 150, 0, 36, 0x60}, // still sounding at the track's end
    };
    ASSERT_EQ(songList.noteCount, 4);
    for (int i = 0; i < 4; ++i) {
        const SongNote &n = songList.notes[i];
        EXPECT_EQ(n.track, want[i].track) << i;
        EXPECT_EQ(n.channel, want[i].channel) << i;
        EXPECT_EQ(n.start, want[i].start) << i;
        EXPECT_EQ(n.length, want[i].length) << i;
        EXPECT_EQ(n.note, want[i].note) << i;
        EXPECT_EQ(n.velocity, want[i].velocity) << i;
    }
}

// A track whose ticks wrap past the 32-bit range (from a fuzzer's finding):
// what comes after the wrap is not listed, so every note lies on the axis.
TEST(SongNotes, NothingIsListedPastTicksThatWrap) {
    startJobStore();
    std::string path = testFolder() + "/song.mid";
    Bytes events = hex("00 90 3C 50"); // on 60 at 0
    for (int i = 0; i < 9; ++i)
        events = events + hex("FF FF FF 7F 90 3E 50"); // 268,435,455 ticks on: past 2^31 at the 9th
    writeFile(path, headerChunk(0, 1, 96) + trackChunk(events + hex("00 FF 2F 00")));
    ASSERT_EQ(loadSong(store, loadDetail, path.c_str()), LoadLinked);
    listSongNotes(store, songList);
    EXPECT_TRUE(songList.truncated);
    EXPECT_EQ(songList.noteCount, 9); // 60, and 62 struck at each of the first eight deltas
    for (int i = 0; i < songList.noteCount; ++i) {
        EXPECT_GE(songList.notes[i].start, 0) << i;
        EXPECT_GE(songList.notes[i].length, 0) << i;
        EXPECT_LE(int64_t{songList.notes[i].start} + songList.notes[i].length, songList.endTick)
            << i;
    }
}

} // namespace
