/*
 * Builds MIDI files byte by byte, loads them through loadSong into the shared store, and checks
 * the result code, the linked positions and how far the used area moved. SetUp starts the store
 * with the empty song in slot 0, and tests that need a clean store between loads call it again. A
 * slot's position points at a chunk's content, 8 bytes past its tag, which is why storedChunk can
 * give the whole chunk back. An accepted file goes in at writePos and the chunks it displaces are
 * cut from below it, so the expected positions are net figures.
 */
#include "smf/song_load.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

namespace {

class SongLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        startJobStore();
        folder = testFolder();
    }
    // Loads into the store as it stands, so a second call without SetUp meets the song the first
    // one linked.
    int load(const Bytes &file) {
        std::string path = folder + "/song.mid";
        writeFile(path, file);
        return loadSong(store, loadDetail, path.c_str());
    }
    std::string folder;
};

// Delta 0 and the end-of-track event: 4 bytes of content, which make a 12-byte track chunk.
const Bytes kEnd = hex("00 FF 2F 00");

TEST_F(SongLoad, InitSongsLinksTheSpareEmptySong) {
    EXPECT_EQ(store.writePos, 4378);
    EXPECT_EQ(store.trackCount, 1);
    // 14 bytes are the 8-byte chunk head and 6 of content; the track below is 8 and 4.
    EXPECT_EQ(storedChunk(store.slots[0].headerPos), Bytes(headerTemplate, headerTemplate + 14));
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), Bytes(trackTemplate, trackTemplate + 12));
}

TEST_F(SongLoad, AFormatOneSongLinksWhereItLies) {
    Bytes header = headerChunk(1, 3, 96);
    // The delta 8F 00 is 15 * 128 = 1920 ticks, while t1 ends at 83 00, 3 * 128 = 384. If a later
    // track ended after the first, the loader would rebuild the first track to match, and its
    // bytes would no longer be as read.
    Bytes t0 = trackChunk(hex("00 90 3C 40  8F 00 80 3C 40  00 FF 2F 00")); // ends last
    Bytes t1 = trackChunk(hex("00 C1 05  83 00 FF 2F 00"));
    Bytes t2 = trackChunk(kEnd);
    Bytes song = header + t0 + t1 + t2;
    ASSERT_EQ(load(song + hex("DE AD")), LoadLinked); // bytes after the last track are kept
    EXPECT_EQ(store.trackCount, 3);
    // The empty song's header (14 bytes) and the three empty tracks whose entries are taken over
    // (3 * 12) are cut: 4378 - 50 = 4328. The 2 is for the stray bytes.
    EXPECT_EQ(store.writePos, 4328 + static_cast<int32_t>(song.size()) + 2);
    // Kept part i lies ahead of track i, so with three tracks part 3 is what follows the last one.
    EXPECT_EQ(store.slots[0].keptSize[3], 2);
    EXPECT_EQ(storeBytes(store.slots[0].keptPos[3], 2), hex("DE AD"));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store.slots[0].keptSize[i], 0);
    EXPECT_EQ(storedChunk(store.slots[0].headerPos), header);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]), t0);
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[2]), t2);
    // Entries 3..31 still name the slot's left-over empty tracks.
    for (int i = 3; i < kMaxTracks; ++i)
        EXPECT_EQ(storedChunk(store.slots[0].trackPos[i]),
                  Bytes(trackTemplate, trackTemplate + 12));
    EXPECT_EQ(storedChunk(store.slots[10].headerPos), Bytes(headerTemplate, headerTemplate + 14));
}

// The declared count and the number of chunks are set apart so that a test can make them disagree.
Bytes songOfTracks(int declared, int held) {
    Bytes song = headerChunk(1, declared, 96);
    for (int i = 0; i < held; ++i)
        song = song + trackChunk(kEnd);
    return song;
}

TEST_F(SongLoad, ThirtyTwoTracksLoadAndMoreAreRefused) {
    ASSERT_EQ(load(songOfTracks(32, 32)), LoadLinked);
    EXPECT_EQ(store.trackCount, 32);
    // Chunks beyond the declared count are not the song's.
    SetUp();
    ASSERT_EQ(load(songOfTracks(2, 5)), LoadLinked);
    EXPECT_EQ(store.trackCount, 2);
    // 65535 is the most the 16-bit field holds. Only 40 tracks are there, so the count must be
    // refused before the missing tracks are noticed.
    for (int declared : {33, 40, 65535}) {
        SetUp();
        EXPECT_EQ(load(songOfTracks(declared, 40)), LoadTooManyTracks) << declared;
        EXPECT_EQ(loadDetail.declaredTracks, declared);
        EXPECT_EQ(store.writePos, 4378);
        EXPECT_EQ(store.trackCount, 1);
    }
}

// The tracks are the first chunks tagged MTrk; the others among them are
// kept parts ahead of the track they precede.
TEST_F(SongLoad, ChunksOfOtherTagsAmongTheTracksAreKeptParts) {
    Bytes junk = chunk("Junk", Bytes(19, 0x90));
    Bytes t0 = trackChunk(hex("00 90 3C 40  00 FF 2F 00"));
    Bytes t1 = trackChunk(kEnd);
    ASSERT_EQ(load(headerChunk(1, 2, 96) + junk + junk + t0 + junk + t1), LoadLinked);
    const SongSlot &slot = store.slots[0];
    EXPECT_EQ(storedChunk(slot.trackPos[0]), t0);
    EXPECT_EQ(storedChunk(slot.trackPos[1]), t1);
    EXPECT_EQ(storeBytes(slot.keptPos[0], slot.keptSize[0]), junk + junk);
    // The header's content is 6 bytes long, so the kept part starts directly after it.
    EXPECT_EQ(slot.keptPos[0], slot.headerPos + 6);
    EXPECT_EQ(storeBytes(slot.keptPos[1], slot.keptSize[1]), junk);
    EXPECT_EQ(slot.keptSize[2], 0);
    // A second load cuts the first song's parts out with its chunks.
    position used = store.writePos;
    // These 26 bytes equal the old header and cleared first track they displace (14 + 12), so
    // writePos shows only the loss of the junk and the shrinking of t0.
    Bytes plain = headerChunk(0, 1, 96) + t1;
    ASSERT_EQ(load(plain), LoadLinked);
    // The three junk chunks are gone; the old tracks were cleared to empty
    // ones (t0 shrinking by 4 bytes) and the old header and first track
    // made way for the new song's.
    EXPECT_EQ(store.writePos, used - 3 * 27 - 4);
    for (int i = 0; i < kKeptParts; ++i)
        EXPECT_EQ(slot.keptSize[i], 0) << i;
}

TEST_F(SongLoad, ARiffMidiFileLoadsTheSongOfItsDataChunk) {
    Bytes song = headerChunk(0, 1, 96) + trackChunk(kEnd);
    // Lengths inside a RIFF file are little-endian, and an odd-sized chunk is followed by a pad
    // byte: "fmt " holds the one byte 07, then 00. Missing the pad would put the search for "data"
    // one byte off.
    Bytes riff = hex("52 49 46 46  2A 00 00 00  52 4D 49 44"     // "RIFF", "RMID"
                     "66 6D 74 20  01 00 00 00  07 00")          // an odd-sized chunk, padded
                 + hex("64 61 74 61  1A 00 00 00") + song        // "data", 26 bytes
                 + hex("4C 49 53 54  04 00 00 00  49 4E 46 4F"); // "LIST" "INFO": not the song's
    ASSERT_EQ(load(riff), LoadLinked);
    EXPECT_EQ(storedChunk(store.slots[0].headerPos), headerChunk(0, 1, 96));
    // Bytes after the last track are kept in a plain file, but here the song stops where the data
    // chunk does, so LIST is dropped and the track's 4 bytes of content end the used area.
    EXPECT_EQ(store.slots[0].keptSize[1], 0);
    EXPECT_EQ(store.writePos, store.slots[0].trackPos[0] + 4);
    // No data chunk: no song.
    SetUp();
    // The ten zeros bring the file to 30 bytes, longer than songs that load elsewhere in these
    // tests, so the missing data chunk decides the result and not the size.
    EXPECT_EQ(
        load(hex("52 49 46 46  0C 00 00 00  52 4D 49 44  66 6D 74 20  00 00 00 00") + Bytes(10, 0)),
        LoadNoHeader);
}

TEST_F(SongLoad, AForeignChunkAheadOfTheHeaderIsSteppedOver) {
    // The tag is RIFF but no RMID follows it, so it counts as an ordinary chunk with a big-endian
    // length.
    Bytes foreign = chunk("RIFF", Bytes(12, 0x55)); // 20 bytes
    Bytes song = headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 40 00 FF 2F 00"));
    ASSERT_EQ(load(foreign + song), LoadLinked);
    // It stays, unreferenced, directly below the linked header.
    EXPECT_EQ(storeBytes(store.slots[0].headerPos - 8 - 20, 20), foreign);
    EXPECT_EQ(store.trackCount, 1);
}

TEST_F(SongLoad, AZeroLedPreambleOf128BytesIsSteppedOver) {
    Bytes preamble(128, 0x00);
    // Taken as a length, 12 00 00 00 would reach far past the file. With 120 in its place the step
    // is 8 + 120 = 128, exactly onto the header.
    preamble[4] = 0x12; // whatever bytes 4-7 held, they now read as length 120
    Bytes song = headerChunk(0, 1, 96) + trackChunk(kEnd);
    ASSERT_EQ(load(preamble + song), LoadLinked);
    position start = store.slots[0].headerPos - 8 - 128;
    EXPECT_EQ(storeBytes(start + 4, 4), hex("00 00 00 78"));
    EXPECT_EQ(storedChunk(store.slots[0].headerPos), headerChunk(0, 1, 96));
}

TEST_F(SongLoad, AHeaderDeclaringNoTracksLinksASongWithoutTracks) {
    // The track chunk is not linked, yet it matters: a header declaring no tracks with nothing
    // after it is refused with LoadNoTrack.
    ASSERT_EQ(load(headerChunk(0, 0, 96) + trackChunk(kEnd)), LoadLinked);
    EXPECT_EQ(store.trackCount, 0);
}

TEST_F(SongLoad, AFileThatCannotBeOpenedLeavesTheEmptySong) {
    EXPECT_EQ(loadSong(store, loadDetail, (folder + "/missing.mid").c_str()), LoadCannotOpen);
    // The overflow flag belongs to a file too large for the store; a failed open reports through
    // systemError.
    EXPECT_FALSE(store.overflowFlag);
    EXPECT_NE(loadDetail.systemError, 0);
    EXPECT_EQ(store.trackCount, 1);
}

struct RefusedCase {
    const char *what;
    Bytes file;
    int result;
};

// Files the loader refuses; each leaves the empty song and the store's used area as they were.
std::vector<RefusedCase> refusedFiles() {
    Bytes track = trackChunk(kEnd);
    Bytes header = headerChunk(0, 1, 96);
    // A step over a foreign chunk is 8 plus its length, read as signed: FF FF FF F8 is -8 and
    // steps 0, FF FF FF F7 is -9 and steps back one byte. Either would keep a careless search from
    // ending. The header of length 2 holds the format but no track count.
    return {
        {"24 bytes", Bytes(header.begin(), header.end()) + Bytes(10, 0), LoadTooShort},
        {"the header alone", header, LoadTooShort},
        {"no header", chunk("RIFF", Bytes(30, 1)), LoadNoHeader},
        {"a length that stands still", hex("41 42 43 44 FF FF FF F8") + Bytes(20, 0), LoadNoHeader},
        {"a length that goes back", hex("41 42 43 44 80 00 00 00") + header + track, LoadNoHeader},
        {"a length just short of standing still", hex("41 42 43 44 FF FF FF F7") + header + track,
         LoadNoHeader},
        {"a foreign chunk longer than the file", hex("41 42 43 44 00 00 01 00") + header + track,
         LoadNoHeader},
        {"more tracks declared than held", headerChunk(1, 3, 96) + track + track,
         LoadMissingTracks},
        {"a foreign chunk among the tracks running past the file",
         headerChunk(1, 2, 96) + track + hex("4A 75 6E 6B 00 00 00 40 00") + track, LoadTruncated},
        {"a header claiming 3 GB", hex("4D 54 68 64 C0 00 00 00 00 00 00 01 00 60") + track,
         LoadBadHeader},
        {"a header declaring no track, alone", headerChunk(1, 0, 96), LoadNoTrack},
        {"a track longer than the file", header + hex("4D 54 72 6B 00 00 00 40 00 FF 2F 00"),
         LoadTruncated},
        {"a negative track length", header + hex("4D 54 72 6B FF FF FF FC 00 FF 2F 00"),
         LoadTruncated},
        {"a header too short for its track count",
         hex("4D 54 68 64 00 00 00 02 00 01") + track + track, LoadBadHeader},
    };
}

TEST_F(SongLoad, RefusedFilesLeaveTheEmptySong) {
    for (const RefusedCase &c : refusedFiles()) {
        SetUp();
        // Copied before the load, so that a change to any used byte shows, even if writePos comes
        // back right.
        Bytes used = storeBytes(0, store.writePos);
        position slotHeader = store.slots[0].headerPos;
        EXPECT_EQ(load(c.file), c.result) << c.what;
        EXPECT_EQ(store.writePos, 4378) << c.what;
        EXPECT_EQ(storeBytes(0, 4378), used) << c.what;
        EXPECT_EQ(store.slots[0].headerPos, slotHeader) << c.what;
        EXPECT_EQ(store.trackCount, 1) << c.what;
    }
}

// A song of exactly n bytes: one track holding a system-exclusive event padded to fit.
Bytes songOfSize(int32_t n) {
    Bytes header = headerChunk(0, 1, 96);
    // The fixed parts take 33 bytes, so n must be at least 33.
    int32_t content = n - 14 - 8 - 2 - 4 - 1 - 4; // header, track head, 00 F0, length, F7, end
    Bytes sysex = hex("00 F0");
    // The event's length counts the closing F7 too. It is written in four 7-bit groups whatever
    // its value, so the size stays predictable: 2,092,742 becomes 80 FF DD 46, though three bytes
    // would do.
    uint32_t length = static_cast<uint32_t>(content + 1);
    sysex = sysex + Bytes{static_cast<unsigned char>(0x80 | (length >> 21)),
                          static_cast<unsigned char>(0x80 | ((length >> 14) & 0x7F)),
                          static_cast<unsigned char>(0x80 | ((length >> 7) & 0x7F)),
                          static_cast<unsigned char>(length & 0x7F)};
    Bytes events = sysex + Bytes(static_cast<size_t>(content), 0x11) + hex("F7") + kEnd;
    return header + trackChunk(events);
}

TEST_F(SongLoad, AFileFillingTheFreeRoomExactlyLoads) {
    // The room is measured while the empty song is still in place, since its chunks are cut only
    // after the file is in: 2,097,152 - 4378 = 2,092,774.
    int32_t room = store.storeLimit - store.writePos;
    EXPECT_EQ(room, 2092774);
    Bytes song = songOfSize(room);
    ASSERT_EQ(song.size(), static_cast<size_t>(room));
    EXPECT_EQ(load(song), LoadLinked);
    // The empty song's header and track, 26 bytes, were cut from below it.
    EXPECT_EQ(store.writePos, store.storeLimit - 26);
    EXPECT_EQ(storedChunk(store.slots[0].headerPos), headerChunk(0, 1, 96));
}

TEST_F(SongLoad, AFileLargerThanTheFreeRoomIsRefused) {
    int32_t room = store.storeLimit - store.writePos;
    // One byte over is enough to be refused, and loadDetail then gives both sizes.
    EXPECT_EQ(load(songOfSize(room + 1)), LoadTooLarge);
    EXPECT_TRUE(store.overflowFlag);
    EXPECT_EQ(loadDetail.fileSize, room + 1);
    EXPECT_EQ(loadDetail.room, room);
    EXPECT_EQ(store.trackCount, 1);
}

} // namespace
