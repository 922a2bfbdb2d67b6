#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

namespace {

class SongSave : public ::testing::Test {
  protected:
    void SetUp() override {
        startJobStore();
        folder = testFolder();
    }
    Bytes loadAndSave(const Bytes &file) {
        writeFile(folder + "/in.mid", file);
        EXPECT_EQ(loadSong(store, loadDetail, (folder + "/in.mid").c_str()), LoadLinked);
        EXPECT_EQ(saveSong(store, saveFailure, replacement, (folder + "/out.mid").c_str()), 0);
        return readFile(folder + "/out.mid");
    }
    std::string folder;
    FileReplacement replacement; // a plain one
};

const Bytes kEnd = hex("00 FF 2F 00");

TEST_F(SongSave, TheEmptySongIs26Bytes) {
    ASSERT_EQ(saveSong(store, saveFailure, replacement, (folder + "/empty.mid").c_str()), 0);
    EXPECT_EQ(readFile(folder + "/empty.mid"), Bytes(headerTemplate, headerTemplate + 14) +
                                                   Bytes(trackTemplate, trackTemplate + 12));
}

TEST_F(SongSave, ALoadedSongSavesAsItsChunksWereRead) {
    // A chunk of another tag among the tracks is kept in its place, and so
    // is everything after the last track; what came before the header is not
    // the song's.
    Bytes song = headerChunk(1, 2, 480) + trackChunk(hex("00 FF 03 01 41  8F 00 FF 2F 00")) +
                 chunk("XTRA", hex("00 FF 2F 00")) + trackChunk(hex("8F 00 FF 2F 00")) +
                 chunk("XFIH", hex("01 02 03")) + hex("00 00 00");
    Bytes preamble(128, 0);
    Bytes foreign = chunk("JUNK", Bytes(3, 7));
    EXPECT_EQ(loadAndSave(preamble + foreign + song), song);
}

// Each kept part goes out ahead of the track it preceded in the file, though
// the first track was rebuilt at the store's end to line it up.
TEST_F(SongSave, KeptPartsStayInPlaceAroundARebuiltFirstTrack) {
    Bytes before = chunk("Junk", hex("00 90 3C 64"));
    Bytes between = chunk("Junk", Bytes(9, 0x11));
    Bytes after = hex("4D 54 72 6B 00 00 00 04 00 FF 2F 00  FF"); // an extra track, a stray byte
    Bytes header = headerChunk(1, 2, 96);
    Bytes second = trackChunk(hex("83 00 FF 2F 00"));
    Bytes saved = loadAndSave(header + before + trackChunk(kEnd) + between + second + after);
    EXPECT_EQ(saved,
              header + before + trackChunk(hex("83 00 FF 2F 00")) + between + second + after);
}

TEST_F(SongSave, ThirtyTwoTracksAreSavedWhole) {
    Bytes song = headerChunk(1, 32, 96);
    for (int i = 0; i < 32; ++i)
        song = song + trackChunk(kEnd);
    EXPECT_EQ(loadAndSave(song), song);
}

TEST_F(SongSave, ASongWithoutTracksKeepsWhatFollowsItsHeader) {
    Bytes song = headerChunk(1, 0, 96) + trackChunk(kEnd);
    EXPECT_EQ(loadAndSave(song), song);
}

TEST_F(SongSave, ReplacesAnExistingFileWhole) {
    writeFile(folder + "/out.mid", Bytes(5000, 0xAA)); // longer than the song
    Bytes saved = loadAndSave(headerChunk(0, 1, 96) + trackChunk(kEnd));
    EXPECT_EQ(saved, headerChunk(0, 1, 96) + trackChunk(kEnd));
}

TEST_F(SongSave, AFolderInTheWayIsRefusedAndLeftAlone) {
    std::string target = folder + "/in the way";
    std::string made = testFolder(); // a folder of its own, moved into place
    ASSERT_EQ(std::rename(made.c_str(), target.c_str()), 0);
    EXPECT_EQ(saveSong(store, saveFailure, replacement, target.c_str()), 1);
    EXPECT_EQ(saveFailure.step, ReplaceNotRegular);
    EXPECT_FALSE(fileExists(target + "/x")); // still an (empty) folder
}

TEST_F(SongSave, AMissingFolderFailsWithoutWriting) {
    EXPECT_EQ(
        saveSong(store, saveFailure, replacement, (folder + "/no such folder/out.mid").c_str()), 1);
    EXPECT_EQ(saveFailure.step, ReplaceCreate);
    EXPECT_NE(saveFailure.systemError, 0);
}

} // namespace
