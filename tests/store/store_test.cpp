/*
 * Checks the song store from its smallest parts up: variable-length and big-endian numbers, the
 * room rule for appends, the layout of the empty songs, then cutting, replacing and clearing
 * chunks. The tests share one store, so each resets it before use, and those that need songs go
 * through freshJobStore. Positions in the slots point at a chunk's data, 8 bytes past its start,
 * so an edit has to keep the bytes and the slots in step. Many expected values are written as
 * plain numbers that follow from the fixed layout.
 */
#include "store/song_store.h"
#include "testing/song_bytes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Lays the empty songs but does not link the spare one, so writePos is 4378 and every slot
// position is known in advance.
void freshJobStore() {
    resetSongStore(store);
    raiseStoreLimit(store);
    layEmptySongs(store);
}

struct VarLenCase {
    uint32_t value;
    const char *encoded;
};

// Each byte carries seven bits, highest group first, and its top bit says that another byte
// follows. So 128 is 1 * 128 + 0, giving 81 00, and 8192 is 64 * 128, giving C0 00. The values sit
// on both sides of the points where the length grows.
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
        resetSongStore(store);
        Bytes expected = hex(c.encoded);
        EXPECT_EQ(writeVarLen(store, c.value), static_cast<int>(expected.size())) << c.encoded;
        EXPECT_EQ(storeBytes(0, store.writePos), expected) << c.encoded;
        position pos = 0;
        // Compared in 64 bits, because 0xFFFFFFFF has to come back as 4294967295; in a signed
        // 32-bit number it would be -1.
        EXPECT_EQ(readVarLen(store, pos, store.writePos), static_cast<int64_t>(c.value))
            << c.encoded;
        EXPECT_EQ(pos, store.writePos);
    }
}

TEST(VarLen, ReadStopsAtTheBoundWhenTheNumberNeverEnds) {
    resetSongStore(store);
    // All three bytes have the top bit set, so each one promises another, and only the bound of 3
    // ends the read.
    Bytes endless = hex("81 82 83");
    appendBytes(store, endless.data(), 3);
    position pos = 0;
    EXPECT_EQ(readVarLen(store, pos, 3), kVarLenUnterminated);
    EXPECT_EQ(pos, 3);
}

// An append may end at most one byte below storeLimit. One that would end on the limit raises the
// flag and leaves writePos where it was.
TEST(Append, TheLastByteOfTheStoreIsNeverUsed) {
    resetSongStore(store);
    static unsigned char block[kStoreInitialLimit];
    appendBytes(store, block, kStoreInitialLimit - 1);
    EXPECT_FALSE(store.overflowFlag);
    EXPECT_EQ(store.writePos, kStoreInitialLimit - 1);

    resetSongStore(store);
    appendBytes(store, block, kStoreInitialLimit); // ends exactly at storeLimit
    EXPECT_TRUE(store.overflowFlag);
    EXPECT_EQ(store.writePos, 0);
}

TEST(Append, VarLenObeysTheSameRoomRule) {
    resetSongStore(store);
    static unsigned char block[kStoreInitialLimit];
    appendBytes(store, block, kStoreInitialLimit - 2);
    writeVarLen(store, 128); // two bytes would end at storeLimit
    EXPECT_TRUE(store.overflowFlag);
    EXPECT_EQ(store.writePos, kStoreInitialLimit - 2);
}

TEST(BigEndian, ReadsSignedAndPatchesInPlace) {
    resetSongStore(store);
    Bytes four = hex("FF FF FF F8");
    appendBytes(store, four.data(), 4);
    // Four bytes fill the 32-bit result, so the top bit is its sign and FF FF FF F8 reads as -8.
    // Two bytes are not sign-extended: FF F8 stays 65528.
    EXPECT_EQ(readBE(store, 0, 4), -8);
    EXPECT_EQ(readBE(store, 2, 2), 0xFFF8);
    writeBE(store, 0, 4, 0x01020304);
    EXPECT_EQ(storeBytes(0, 4), hex("01 02 03 04"));
}

TEST(EmptySongs, LieWhereTheLinkerExpectsThem) {
    freshJobStore();
    // An empty song takes 14 bytes of header and 32 tracks of 12, so 398, and 11 songs make 4378.
    // Song 10 starts at 3980, which puts its header's data at 3988.
    EXPECT_EQ(store.writePos, 4378);
    EXPECT_EQ(store.slots[0].headerPos, 8);
    EXPECT_EQ(store.slots[0].trackPos[0], 22);
    EXPECT_EQ(store.slots[0].trackPos[31], 14 + 31 * 12 + 8);
    EXPECT_EQ(store.slots[10].headerPos, 3988);
    EXPECT_EQ(storedChunk(store.slots[10].headerPos), Bytes(headerTemplate, headerTemplate + 14));
    EXPECT_EQ(storedChunk(store.slots[7].trackPos[5]), Bytes(trackTemplate, trackTemplate + 12));
    // The spare image waits in the free space: a header and 32 empty tracks.
    EXPECT_EQ(storeBytes(4378, 14), Bytes(headerTemplate, headerTemplate + 14));
    EXPECT_EQ(storeBytes(4378 + 14 + 31 * 12, 12), Bytes(trackTemplate, trackTemplate + 12));
}

TEST(RemoveChunk, CutsAndFixesEveryPositionAboveIt) {
    freshJobStore();
    position cut = store.slots[3].trackPos[4];
    SongSlot before[kSlotCount];
    // removeChunk changes the slots in place, so the expected positions have to come from a copy
    // made before the cut.
    std::memcpy(before, store.slots, sizeof before);
    EXPECT_EQ(removeChunk(store, cut), 12);
    EXPECT_EQ(store.writePos, 4378 - 12);
    for (int s = 0; s < kSlotCount; ++s) {
        position h = before[s].headerPos;
        EXPECT_EQ(store.slots[s].headerPos, h > cut ? h - 12 : h);
        for (int t = 0; t < kMaxTracks; ++t) {
            position p = before[s].trackPos[t];
            // Only positions above the cut move. Here cut is 3 * 398 + 14 + 4 * 12 + 8 = 1264:
            // track 5 of that slot drops from 1276 to 1264, while track 4 keeps 1264 and so names
            // the same place until its entry is replaced.
            EXPECT_EQ(store.slots[s].trackPos[t], p > cut ? p - 12 : p) << s << "/" << t;
        }
    }
    // The chunks above moved down intact.
    EXPECT_EQ(storedChunk(store.slots[10].headerPos), Bytes(headerTemplate, headerTemplate + 14));
}

TEST(RemoveChunk, DoesNothingWhileTheFlagIsUp) {
    freshJobStore();
    store.overflowFlag = true;
    Bytes before = storeBytes(0, 4378);
    EXPECT_EQ(removeChunk(store, store.slots[0].trackPos[0]), 0);
    EXPECT_EQ(store.writePos, 4378);
    EXPECT_EQ(storeBytes(0, 4378), before);
}

TEST(RemoveChunks, OnePassEqualsCuttingOneAfterAnother) {
    // Three chunks of different sizes, cut in an order that is not the store's.
    freshJobStore();
    Bytes big = trackChunk(hex("00 90 3C 40 10 80 3C 40 00 FF 2F 00"));
    position bigD = store.writePos + 8;
    appendBytes(store, big.data(), static_cast<int32_t>(big.size()));
    store.slots[5].trackPos[9] = bigD;
    // These are data positions 830, 8 and 4386, for chunks of 12, 14 and 20 bytes with their
    // heads. removeChunks gets them all as they were before any cut, whereas the single cuts below
    // must allow for what has already moved.
    position cuts[] = {store.slots[2].trackPos[1], store.slots[0].headerPos, bigD};

    removeChunk(store, cuts[0]);
    position second = cuts[1]; // below the first: not moved by it
    removeChunk(store, second);
    position third = cuts[2] - 12 - 14; // moved down by both cuts below it
    removeChunk(store, third);
    Bytes sequential = storeBytes(0, store.writePos);
    SongSlot sequentialSlots[kSlotCount];
    std::memcpy(sequentialSlots, store.slots, sizeof sequentialSlots);

    // The same steps give the same layout, so bigD and the positions in cuts are valid again.
    freshJobStore();
    appendBytes(store, big.data(), static_cast<int32_t>(big.size()));
    store.slots[5].trackPos[9] = bigD;
    EXPECT_EQ(removeChunks(store, cuts, 3), 12 + 14 + static_cast<int32_t>(big.size()));
    EXPECT_EQ(storeBytes(0, store.writePos), sequential);
    EXPECT_EQ(std::memcmp(store.slots, sequentialSlots, sizeof store.slots), 0);
}

TEST(ReplaceChunk, RollsBackABuildThatDidNotFit) {
    freshJobStore();
    position entryBefore = store.slots[0].trackPos[0];
    position buildStart = store.writePos;
    position newD = buildStart + 8;
    appendBytes(store, trackTemplate, 8);
    static unsigned char tooMuch[kStoreCapacity];
    // The 8-byte head fits and this does not, which leaves a half-built chunk with the flag up.
    // replaceChunk must then drop the head too, keep the old entry and lower the flag.
    appendBytes(store, tooMuch, kStoreCapacity - 100); // the rest of the build fails
    ASSERT_TRUE(store.overflowFlag);
    replaceChunk(store, newD, store.slots[0].trackPos[0]);
    EXPECT_EQ(store.slots[0].trackPos[0], entryBefore);
    EXPECT_EQ(store.writePos, buildStart);
    EXPECT_FALSE(store.overflowFlag);
}

TEST(ClearTrack, RollsBackToTheStartWhenItsVeryFirstAppendFails) {
    freshJobStore();
    store.trackCount = 1;
    static unsigned char filler[kStoreCapacity];
    // Brings writePos to 5 bytes below storeLimit, so nothing of the new chunk gets written and
    // the rollback has to end exactly where the build began.
    appendBytes(store, filler, store.storeLimit - store.writePos - 5); // 12 bytes won't fit
    position full = store.writePos;
    Bytes below = storeBytes(0, full);
    clearTrack(store, 1);
    EXPECT_EQ(store.writePos, full);
    EXPECT_FALSE(store.overflowFlag);
    EXPECT_EQ(store.slots[0].trackPos[0], 22);
    EXPECT_EQ(storeBytes(0, full), below);
}

TEST(ClearTrack, ClearsTheFirstTrackOnlyWhenItIsTheOnlyOne) {
    freshJobStore();
    store.trackCount = 3;
    Bytes before = storeBytes(0, 4378);
    // Track numbers count from 1, so this asks for trackPos[0]. With three tracks in use the call
    // changes nothing.
    clearTrack(store, 1);
    EXPECT_EQ(storeBytes(0, 4378), before);
    EXPECT_EQ(store.trackCount, 3);

    clearTrack(store, 3);
    EXPECT_EQ(store.trackCount, 2);
    EXPECT_EQ(store.writePos, 4378);

    store.trackCount = 1;
    position first = store.slots[0].trackPos[0];
    // The new chunk's data starts at 4378 + 8 = 4386; cutting the old 12-byte chunk below it moves
    // that to 4374 and brings writePos back to 4378.
    clearTrack(store, 1);
    EXPECT_EQ(store.trackCount, 1);
    EXPECT_EQ(store.writePos, 4378);
    EXPECT_NE(store.slots[0].trackPos[0], first); // a new chunk, at the top of the used area
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), Bytes(trackTemplate, trackTemplate + 12));
}

} // namespace
