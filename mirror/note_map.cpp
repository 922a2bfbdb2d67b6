#include "mirror/note_map.h"

#include <cstring>

const char kNoteMapFileName[12] = "NOTEMAP.DAT";

int octaveMirrored(int n) {
    return 12 * (n / 12) + 11 - n % 12;
}

int builtInEntry(int channel, int n) {
    if (channel <= 4) return 127 - n; // the whole keyboard, around 63.5
    // Each octave mirrored in place; the incomplete top octave, 120-127, has
    // no mirror of its own and goes to 0.
    if (channel <= 8) return n < 120 ? octaveMirrored(n) : 0;
    return n; // channels 10-16, the drum channel among them: kept
}

void startMapImage(unsigned char *image) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int n = 0; n < kNotesPerChannel; ++n)
            image[c * kNotesPerChannel + n] = static_cast<unsigned char>(builtInEntry(c, n));
    std::memset(image + kNoteMapEntries, 0, kNoteMapSize - kNoteMapEntries);
}

void overlayBinaryMap(unsigned char *image, const unsigned char *bytes, int count) {
    startMapImage(image);
    if (count > kNoteMapSize) count = kNoteMapSize;
    if (count > 0) std::memcpy(image, bytes, static_cast<size_t>(count));
    for (int i = 0; i < kNoteMapEntries; ++i)
        image[i] &= 0x7F;
}
