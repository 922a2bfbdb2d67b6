#include "store/song_store.h"
#include "testing/song_bytes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

void freshJobStore() {
    resetSongStore();
    raiseStoreLimit();
    layEmptySongs();
}

struct VarLenCase {
    uint32_t value;
    const char *encoded;
};

const VarLenCase kVarLens[] = {
    {0, "00"},
    {127, "7F"},
    {128, "81 00"},
    {8192, "C0 00"},
    {16383, "FF 7F"},
    {16384, "81 80 00"},
    {0x0FFFFFFF, "FF FF FF 7F"},
    {0xFFFFFFFF, "8F FF FF FF 7F"}, // wider than a MIDI delta: still shortest, still reads back
};

TEST(VarLen, WritesTheShortestFormAndReadsItBack) {
    for (const VarLenCase &c : kVarLens) {
        resetSongStore();
        Bytes expected = hex(c.encoded);
        EXPECT_EQ(writeVarLen(c.value), static_cast<int>(expected.size())) << c.encoded;
        EXPECT_EQ(storeBytes(0, songStore.writePos), expected) << c.encoded;
        position pos = 0;
        EXPECT_EQ(readVarLen(pos, songStore.writePos), static_cast<int64_t>(c.value)) << c.encoded;
        EXPECT_EQ(pos, songStore.writePos);
    }
}

TEST(VarLen, ReadStopsAtTheBoundWhenTheNumberNeverEnds) {
    resetSongStore();
    Bytes endless = hex("81 82 83");
    appendBytes(endless.data(), 3);
    position pos = 0;
    EXPECT_EQ(readVarLen(pos, 3), kVarLenUnterminated);
    EXPECT_EQ(pos, 3);
}

TEST(Append, TheLastByteOfTheStoreIsNeverUsed) {
    resetSongStore();
    static unsigned char block[kStoreInitialLimit];
    appendBytes(block, kStoreInitialLimit - 1);
    EXPECT_FALSE(songStore.overflowFlag);
    EXPECT_EQ(songStore.writePos, kStoreInitialLimit - 1);

    resetSongStore();
    appendBytes(block, kStoreInitialLimit); // ends exactly at storeLimit
    EXPECT_TRUE(songStore.overflowFlag);
    EXPECT_EQ(songStore.writePos, 0);
}

TEST(Append, VarLenObeysTheSameRoomRule) {
    resetSongStore();
    static unsigned char block[kStoreInitialLimit];
    appendBytes(block, kStoreInitialLimit - 2);
    writeVarLen(128); // two bytes would end at storeLimit
    EXPECT_TRUE(songStore.overflowFlag);
    EXPECT_EQ(songStore.writePos, kStoreInitialLimit - 2);
}

TEST(BigEndian, ReadsSignedAndPatchesInPlace) {
    resetSongStore();
    Bytes four = hex("FF FF FF F8");
    appendBytes(four.data(), 4);
    EXPECT_EQ(readBE(0, 4), -8);
    EXPECT_EQ(readBE(2, 2), 0xFFF8);
    writeBE(0, 4, 0x01020304);
    EXPECT_EQ(storeBytes(0, 4), hex("01 02 03 04"));
}

TEST(EmptySongs, LieWhereTheLinkerExpectsThem) {
    freshJobStore();
    EXPECT_EQ(songStore.writePos, 4378);
    EXPECT_EQ(songSlots[0].headerPos, 8);
    EXPECT_EQ(songSlots[0].trackPos[0], 22);
    EXPECT_EQ(songSlots[0].trackPos[31], 14 + 31 * 12 + 8);
    EXPECT_EQ(songSlots[10].headerPos, 3988);
    EXPECT_EQ(storedChunk(songSlots[10].headerPos), Bytes(headerTemplate, headerTemplate + 14));
    EXPECT_EQ(storedChunk(songSlots[7].trackPos[5]), Bytes(trackTemplate, trackTemplate + 12));
    // The spare image waits in the free space: a header and 32 empty tracks.
    EXPECT_EQ(storeBytes(4378, 14), Bytes(headerTemplate, headerTemplate + 14));
    EXPECT_EQ(storeBytes(4378 + 14 + 31 * 12, 12), Bytes(trackTemplate, trackTemplate + 12));
}

TEST(RemoveChunk, CutsAndFixesEveryPositionAboveIt) {
    freshJobStore();
    position cut = songSlots[3].trackPos[4];
    SongSlot before[kSlotCount];
    std::memcpy(before, songSlots, sizeof before);
    EXPECT_EQ(removeChunk(cut), 12);
    EXPECT_EQ(songStore.writePos, 4378 - 12);
    for (int s = 0; s < kSlotCount; ++s) {
        position h = before[s].headerPos;
        EXPECT_EQ(songSlots[s].headerPos, h > cut ? h - 12 : h);
        for (int t = 0; t < kMaxTracks; ++t) {
            position p = before[s].trackPos[t];
            EXPECT_EQ(songSlots[s].trackPos[t], p > cut ? p - 12 : p) << s << "/" << t;
        }
    }
    // The chunks above moved down intact.
    EXPECT_EQ(storedChunk(songSlots[10].headerPos), Bytes(headerTemplate, headerTemplate + 14));
}

TEST(RemoveChunk, DoesNothingWhileTheFlagIsUp) {
    freshJobStore();
    songStore.overflowFlag = true;
    Bytes before = storeBytes(0, 4378);
    EXPECT_EQ(removeChunk(songSlots[0].trackPos[0]), 0);
    EXPECT_EQ(songStore.writePos, 4378);
    EXPECT_EQ(storeBytes(0, 4378), before);
}

TEST(RemoveChunks, OnePassEqualsCuttingOneAfterAnother) {
    // Three chunks of different sizes, cut in an order that is not the store's.
    freshJobStore();
    Bytes big = trackChunk(hex("00 90 3C 40 10 80 3C 40 00 FF 2F 00"));
    position bigD = songStore.writePos + 8;
    appendBytes(big.data(), static_cast<int32_t>(big.size()));
    songSlots[5].trackPos[9] = bigD;
    position cuts[] = {songSlots[2].trackPos[1], songSlots[0].headerPos, bigD};

    removeChunk(cuts[0]);
    position second = cuts[1]; // below the first: not moved by it
    removeChunk(second);
    position third = cuts[2] - 12 - 14; // moved down by both cuts below it
    removeChunk(third);
    Bytes sequential = storeBytes(0, songStore.writePos);
    SongSlot sequentialSlots[kSlotCount];
    std::memcpy(sequentialSlots, songSlots, sizeof sequentialSlots);

    freshJobStore();
    appendBytes(big.data(), static_cast<int32_t>(big.size()));
    songSlots[5].trackPos[9] = bigD;
    EXPECT_EQ(removeChunks(cuts, 3), 12 + 14 + static_cast<int32_t>(big.size()));
    EXPECT_EQ(storeBytes(0, songStore.writePos), sequential);
    EXPECT_EQ(std::memcmp(songSlots, sequentialSlots, sizeof songSlots), 0);
}

TEST(ReplaceChunk, RollsBackABuildThatDidNotFit) {
    freshJobStore();
    position entryBefore = songSlots[0].trackPos[0];
    position buildStart = songStore.writePos;
    position newD = buildStart + 8;
    appendBytes(trackTemplate, 8);
    static unsigned char tooMuch[kStoreCapacity];
    appendBytes(tooMuch, kStoreCapacity - 100); // the rest of the build fails
    ASSERT_TRUE(songStore.overflowFlag);
    replaceChunk(newD, songSlots[0].trackPos[0]);
    EXPECT_EQ(songSlots[0].trackPos[0], entryBefore);
    EXPECT_EQ(songStore.writePos, buildStart);
    EXPECT_FALSE(songStore.overflowFlag);
}

TEST(ClearTrack, RollsBackToTheStartWhenItsVeryFirstAppendFails) {
    freshJobStore();
    trackCount = 1;
    static unsigned char filler[kStoreCapacity];
    appendBytes(filler, songStore.storeLimit - songStore.writePos - 5); // 12 bytes won't fit
    position full = songStore.writePos;
    Bytes below = storeBytes(0, full);
    clearTrack(1);
    EXPECT_EQ(songStore.writePos, full);
    EXPECT_FALSE(songStore.overflowFlag);
    EXPECT_EQ(songSlots[0].trackPos[0], 22);
    EXPECT_EQ(storeBytes(0, full), below);
}

TEST(ClearTrack, ClearsTheFirstTrackOnlyWhenItIsTheOnlyOne) {
    freshJobStore();
    trackCount = 3;
    Bytes before = storeBytes(0, 4378);
    clearTrack(1);
    EXPECT_EQ(storeBytes(0, 4378), before);
    EXPECT_EQ(trackCount, 3);

    clearTrack(3);
    EXPECT_EQ(trackCount, 2);
    EXPECT_EQ(songStore.writePos, 4378);

    trackCount = 1;
    position first = songSlots[0].trackPos[0];
    clearTrack(1);
    EXPECT_EQ(trackCount, 1);
    EXPECT_EQ(songStore.writePos, 4378);
    EXPECT_NE(songSlots[0].trackPos[0], first); // a new chunk, at the top of the used area
    EXPECT_EQ(storedChunk(songSlots[0].trackPos[0]), Bytes(trackTemplate, trackTemplate + 12));
}

} // namespace
