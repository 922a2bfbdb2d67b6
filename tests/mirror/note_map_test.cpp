#include "mirror/note_map.h"
#include "testing/song_bytes.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class NoteMapBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        resetNoteMap();
        folder = testFolder() + "/";
    }
    std::string folder;
};

struct MapCase {
    int channel; // 1..16, as musicians count
    int note;
    int mapped;
};

const MapCase kDefaults[] = {
    {1, 60, 67},  {1, 0, 127},    {5, 127, 0},                // whole keyboard around 63.5
    {6, 60, 71},  {6, 61, 70},    {6, 65, 66}, {9, 119, 108}, // inside each octave
    {6, 121, 0},  {9, 127, 0},                                // the top octave has no default
    {10, 36, 36}, {16, 127, 127},                             // kept
};

TEST_F(NoteMapBuild, DefaultsWithoutADataFile) {
    buildNoteMap(folder.c_str());
    for (const MapCase &c : kDefaults)
        EXPECT_EQ(noteMapLookup(static_cast<unsigned char>(c.note), c.channel - 1), c.mapped)
            << "channel " << c.channel << " note " << c.note;
}

TEST_F(NoteMapBuild, AFullTableReplacesEveryRowAndLeavesTheReserve) {
    Bytes table(2048);
    for (int i = 0; i < 2048; ++i)
        table[i] = static_cast<unsigned char>((i * 7) & 0xFF);
    writeFile(folder + "NOTEMAP.DAT", table);
    buildNoteMap(folder.c_str());
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ(NoteMap[i], table[i] & 0x7F) << i;
    for (int i = 2048; i < kNoteMapSize; ++i)
        ASSERT_EQ(NoteMap[i], 0) << i;
}

TEST_F(NoteMapBuild, AShortFileReplacesOnlyItsLeadingBytes) {
    writeFile(folder + "NOTEMAP.DAT", hex("BC 01 02 03 04 05 06 07 08 09"));
    buildNoteMap(folder.c_str());
    EXPECT_EQ(noteMapLookup(0, 0), 60); // 0xBC with bit 7 cleared
    EXPECT_EQ(noteMapLookup(9, 0), 9);
    EXPECT_EQ(noteMapLookup(10, 0), 117); // the default again
    EXPECT_EQ(noteMapLookup(60, 5), 71);
}

TEST_F(NoteMapBuild, TheReserveKeepsItsHighBits) {
    Bytes full(kNoteMapSize, 0xFF);
    writeFile(folder + "NOTEMAP.DAT", full + Bytes(100, 0x01)); // bytes past 4,096 are ignored
    buildNoteMap(folder.c_str());
    EXPECT_EQ(NoteMap[2047], 0x7F);
    EXPECT_EQ(NoteMap[2048], 0xFF);
    EXPECT_EQ(NoteMap[4095], 0xFF);
}

TEST_F(NoteMapBuild, AFolderLongerThanOldPathLimitsIsHeldWhole) {
    std::string deep = folder;
    for (int i = 0; i < 6; ++i)
        deep += std::string(60, static_cast<char>('a' + i)) + "/";
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.size(), 300u);
    writeFile(deep + "NOTEMAP.DAT", hex("05"));
    buildNoteMap(deep.c_str());
    EXPECT_EQ(noteMapLookup(0, 0), 5);
}

TEST_F(NoteMapBuild, AFolderNamedNOTEMAPDATIsNoMap) {
    std::filesystem::create_directory(folder + "NOTEMAP.DAT");
    buildNoteMap(folder.c_str());
    EXPECT_EQ(noteMapLookup(60, 0), 67);
}

} // namespace
