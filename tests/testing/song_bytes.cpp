/*
 * Makes MIDI chunk images from hex text, puts them into the shared store and reads stored bytes
 * back for comparison, with a few file helpers beside them. Chunks are joined with operator+ into
 * a song image, which stageImage places in the free space for the linker.
 */
#include "testing/song_bytes.h"

#include "smf/song_load.h"
#include "store/store_guard.h"
#include "store/track_events.h"
#include "testing/test_context.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

Bytes hex(const char *text) {
    Bytes out;
    // Holds the first digit of a pair, or -1 between pairs. Digits pair up across spaces, and a
    // single one left at the end is dropped.
    int high = -1;
    for (const char *p = text; *p; ++p) {
        if (*p == '#') {
            while (*p && *p != '\n')
                ++p;
            // Without this the outer loop's ++p would step past the terminating zero.
            if (!*p) break;
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(*p))) continue;
        int digit =
            std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10);
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes chunk(const char *tag, const Bytes &data) {
    Bytes out(tag, tag + 4);
    uint32_t n = static_cast<uint32_t>(data.size());
    // Highest byte first: a length of 300 gives 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(n >> shift));
    return out + data;
}

Bytes headerChunk(int format, int tracks, int division) {
    Bytes data = {static_cast<unsigned char>(format >> 8),   static_cast<unsigned char>(format),
                  static_cast<unsigned char>(tracks >> 8),   static_cast<unsigned char>(tracks),
                  static_cast<unsigned char>(division >> 8), static_cast<unsigned char>(division)};
    return chunk("MThd", data);
}

Bytes trackChunk(const Bytes &events) {
    return chunk("MTrk", events);
}

void startJobStore() {
    resetSongStore(store);
    raiseStoreLimit(store);
    initSongs(store);
}

void stageImage(const Bytes &image) {
    // writePos stays put, so the image is not yet part of the used area.
    claimFreeSpace(store, store.writePos, static_cast<int32_t>(image.size()));
    std::memcpy(store.bytes + store.writePos, image.data(), image.size());
}

Bytes storeBytes(position pos, int32_t n) {
    return Bytes(store.bytes + pos, store.bytes + pos + n);
}

Bytes storedChunk(position d) {
    // The head is the 8 bytes before d: with d = 22 and 4 data bytes this returns bytes 14 to 25.
    return storeBytes(d - 8, chunkLength(store, d) + 8);
}

std::string testFolder() {
    namespace fs = std::filesystem;
    static std::random_device seed;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path folder = fs::temp_directory_path() / ("noteflip-test-" + std::to_string(seed()));
        std::error_code error;
        // An existing folder gives false, and the next number is tried, so tests never share one.
        if (fs::create_directory(folder, error)) return folder.generic_string();
    }
    ADD_FAILURE() << "cannot make a test folder";
    return ".";
}

void writeFile(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failure here ends only this function; the calling test runs on.
    ASSERT_TRUE(out.good()) << path;
}

Bytes readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}

FlipContext &testContext() {
    // Made on the first call, so the static references in test_context.h can bind to it whichever
    // source file is initialized first. It is never deleted, so they hold until the program ends.
    static FlipContext *context = new FlipContext();
    return *context;
}
