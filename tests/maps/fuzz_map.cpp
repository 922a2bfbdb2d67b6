// libFuzzer's entry point for the text map compiler and the description.
// Any bytes are a text map (up to a NUL, as a C string ends), except exactly
// 4,096 bytes holding a byte no text holds, which are a map image as
// NOTEMAP.DAT gives it. After each compile, and for each image:
//   - every entry of the rows is a note, 0-127, and a compile leaves the
//     reserve at 0;
//   - the description fits, compiles back without a problem, and gives the
//     same 16 rows (bit 7 of an image's entries cleared) and the same bends.
// A property that does not hold stops the fuzzer with the input kept.
#include "maps/map_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The fuzzer's one map context: its problems, bends line and scratch.
MapContext maps;

constexpr size_t kTextMax = 1 << 20;
char text[kTextMax + 1];
unsigned char image[kNoteMapSize];
unsigned char again[kNoteMapSize];
char shown[kMapShowMax];

void fail(const char *what) {
    std::fprintf(stderr, "fuzz_map: %s\n", what);
    std::abort();
}

bool looksBinary(const uint8_t *data, size_t size) {
    if (size != static_cast<size_t>(kNoteMapSize)) return false;
    for (size_t i = 0; i < size; ++i)
        if ((data[i] < 0x20 && data[i] != '\t' && data[i] != '\n' && data[i] != '\r' &&
             data[i] != '\v' && data[i] != '\f') ||
            data[i] == 0x7F)
            return true;
    return false;
}

void compileText(const uint8_t *data, size_t size) {
    size_t length = size < kTextMax ? size : kTextMax;
    std::memcpy(text, data, length);
    text[length] = '\0';
    startMapImage(image);
    compileMapText(maps, image, text);
    for (int i = 0; i < kNoteMapEntries; ++i)
        if (image[i] > 127) fail("an entry outside 0-127");
    for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
        if (image[i] != 0) fail("the reserve changed");
}

void describeAndCompileBack() {
    std::optional<BendsChoice> bends = maps.bends;
    std::optional<MpeChoice> mpe = maps.mpe;
    if (showMap(maps, image, shown, sizeof shown) < 0) fail("the description does not fit");
    startMapImage(again);
    if (compileMapText(maps, again, shown) != 0) fail("the description does not compile");
    for (int i = 0; i < kNoteMapEntries; ++i)
        if (again[i] != (image[i] & 0x7F)) fail("the description gives other rows");
    if (maps.bends != bends) fail("the description gives another bends choice");
    if (maps.mpe != mpe) fail("the description gives another MPE choice");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (looksBinary(data, size)) {
        std::memcpy(image, data, size);
        maps.bends = std::nullopt; // as a binary map loads
        maps.mpe = std::nullopt;
    } else {
        compileText(data, size);
    }
    describeAndCompileBack();
    return 0;
}
