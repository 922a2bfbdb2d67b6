// The store is one fixed region, so AddressSanitizer sees a read past a
// file's bytes only when the free space above the bytes in use is poisoned.
// These tests hold the guard to that after every kind of store operation, and
// show a planted read past a loaded image being caught. Without
// AddressSanitizer there is nothing to check and they skip.
#include "smf/song_load.h"
#include "store/store_guard.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <cstring>
#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GUARD_ACTIVE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GUARD_ACTIVE 1
#endif

#ifdef GUARD_ACTIVE
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A RIFF MIDI file holding song, with an INFO list after its data chunk.
Bytes riffOf(const Bytes &song) {
    Bytes data = Bytes{'d', 'a', 't', 'a', static_cast<unsigned char>(song.size()), 0, 0, 0} + song;
    Bytes list = Bytes{'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    Bytes body = Bytes{'R', 'M', 'I', 'D'} + data + list;
    return Bytes{'R', 'I', 'F', 'F', static_cast<unsigned char>(body.size()), 0, 0, 0} + body;
}

// Every byte below writePos can be read, and none from there to the end.
void expectGuarded(const char *after) {
#ifdef GUARD_ACTIVE
    const unsigned char *bytes = store.bytes;
    size_t used = static_cast<size_t>(store.writePos);
    EXPECT_EQ(__asan_region_is_poisoned(const_cast<unsigned char *>(bytes), used), nullptr)
        << "after " << after << ": a byte in use is poisoned";
    for (size_t at = used; at < static_cast<size_t>(kStoreCapacity); at += 4093)
        EXPECT_TRUE(__asan_address_is_poisoned(bytes + at)) << "after " << after << ": byte " << at;
    EXPECT_TRUE(__asan_address_is_poisoned(bytes + used)) << "after " << after;
#else
    (void)after;
#endif
}

class StoreGuard : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef GUARD_ACTIVE
        GTEST_SKIP() << "not an AddressSanitizer build";
#endif
        resetSongStore(store);
        raiseStoreLimit(store);
        folder = testFolder();
    }
    int load(const Bytes &file) {
        writeFile(folder + "/song.mid", file);
        return loadSong(store, loadDetail, (folder + "/song.mid").c_str());
    }
    std::string folder;
};

const Bytes kEnd = hex("00 FF 2F 00");

TEST_F(StoreGuard, FreeSpaceStaysPoisonedThroughTheJobsOperations) {
    initSongs(store);
    expectGuarded("laying and linking the empty songs");
    // Bytes after the last track, and a last block far from full.
    Bytes tail(300, 0x55);
    EXPECT_EQ(load(headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64") + kEnd) + tail),
              LoadLinked);
    expectGuarded("a load with bytes after its last track");
    // The second track ends later, so the first is rebuilt and the old one cut.
    EXPECT_EQ(load(headerChunk(1, 2, 96) + trackChunk(kEnd) + trackChunk(hex("83 00 FF 2F 00"))),
              LoadLinked);
    expectGuarded("a load that rebuilt its first track");
    EXPECT_EQ(load(headerChunk(1, 3, 96) + trackChunk(kEnd)), LoadMissingTracks);
    expectGuarded("a load refused for its track count");
    EXPECT_EQ(load(riffOf(headerChunk(0, 1, 96) + trackChunk(kEnd))), LoadLinked);
    expectGuarded("a RIFF file's song, with the RIFF chunks after it");
    EXPECT_EQ(load(Bytes(20, 0x4D)), LoadTooShort);
    expectGuarded("a load refused as too short");
    store.overflowFlag = false;
    position d = store.writePos + 8;
    appendBytes(store, trackTemplate, kEmptyTrackChunkSize);
    expectGuarded("an append");
    store.storeLimit = store.writePos + 4;
    appendBytes(store, trackTemplate, kEmptyTrackChunkSize); // does not fit
    replaceChunk(store, d, store.slots[0].trackPos[0]);      // rolls the build back
    expectGuarded("a rolled-back build");
}

// The guard's point: a linker that trusted a length beyond the bytes it was
// given (here 100 for an 8-byte image) reads poisoned memory and is stopped
// at once, where without the guard it would read stale bytes and go on.
TEST_F(StoreGuard, APlantedReadPastTheImageIsCaught) {
    initSongs(store);
    const Bytes image = hex("41 42 43 44 00 00 00 00"); // one empty foreign chunk
    stageImage(image);
    EXPECT_DEATH(linkSong(store, loadDetail, 100), "use-after-poison");
    // The same image with its true length is no song, and that is all.
    EXPECT_EQ(linkSong(store, loadDetail, static_cast<int32_t>(image.size())), LoadNoHeader);
}

} // namespace
