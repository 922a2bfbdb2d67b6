#include "mirror/note_map.h"
#include "testing/song_bytes.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct MapCase {
    int channel; // 1..16, as musicians count
    int note;
    int mapped;
};

const MapCase kDefaults[] = {
    {1, 60, 67},  {1, 0, 127},    {5, 127, 0},                // whole keyboard around 63.5
    {6, 60, 71},  {6, 61, 70},    {6, 65, 66}, {9, 119, 108}, // inside each octave
    {6, 121, 0},  {9, 127, 0},                                // the top octave goes to 0
    {10, 36, 36}, {16, 127, 127},                             // kept
};

TEST(BuiltInMap, GivesTheDocumentedRowsAndAZeroReserve) {
    std::memset(flip.noteMap, 0x55, sizeof flip.noteMap); // whatever a map before left
    startMapImage(flip.noteMap);
    for (const MapCase &c : kDefaults)
        EXPECT_EQ(noteMapLookup(flip.noteMap, static_cast<unsigned char>(c.note), c.channel - 1),
                  c.mapped)
            << "channel " << c.channel << " note " << c.note;
    for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
        ASSERT_EQ(flip.noteMap[i], 0) << i;
}

// A binary map of each length over an image that held another map: what is
// not in the file is the built-in map, never the map before.
TEST(BinaryOverlay, TakesTheLeadingBytesOverAFreshBuiltInImage) {
    Bytes full(kNoteMapSize + 100, 0xFF); // bytes past 4,096 are ignored
    for (int i = 0; i < kNoteMapEntries; ++i)
        full[i] = static_cast<unsigned char>((i * 7) & 0xFF);
    const struct {
        int count;
        int index;    // an entry or reserve byte
        int expected; // what it holds after the overlay
    } cases[] = {
        {0, 60, 67},                      // nothing read: the built-in map
        {10, 9, (9 * 7) & 0x7F},          // in the file
        {10, 10, 117},                    // past it: built-in
        {100, 5 * 128 + 125, 0},          // channel 6's top octave: 0, as at a fresh start
        {2048, 2047, (2047 * 7) & 0x7F},  // bit 7 of a row cleared
        {2048, 2048, 0},                  // the reserve's built-in start
        {kNoteMapSize + 100, 2048, 0xFF}, // the reserve as the file has it
        {kNoteMapSize + 100, kNoteMapSize - 1, 0xFF},
    };
    unsigned char image[kNoteMapSize];
    for (const auto &c : cases) {
        std::memset(image, 5, sizeof image);
        overlayBinaryMap(image, full.data(), c.count);
        EXPECT_EQ(image[c.index], c.expected) << c.count << " bytes, index " << c.index;
    }
}

} // namespace
