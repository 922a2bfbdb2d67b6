#include "mirror/note_map.h"

#include <cstdio>
#include <cstring>

unsigned char NoteMap[kNoteMapSize];

const char kNoteMapFileName[] = "NOTEMAP.DAT";

// The longest folder the data file's path is assembled from.
constexpr int kMaxFolder = 4096;

void resetNoteMap() {
    std::memset(NoteMap, 0, sizeof NoteMap);
}

void fillDefaultNoteMap() {
    for (int n = 0; n < kNotesPerChannel; ++n) {
        // Channels 1-5: the whole keyboard mirrored around the point between 63 and 64.
        for (int c = 0; c <= 4; ++c)
            NoteMap[c * 128 + n] = static_cast<unsigned char>(127 - n);
        // Channels 6-9: each octave mirrored in place (C<->B, E<->G, F<->F#);
        // the incomplete top octave, 120-127, has no mirror of its own.
        if (n < 120)
            for (int c = 5; c <= 8; ++c)
                NoteMap[c * 128 + n] = static_cast<unsigned char>(12 * (n / 12) + 11 - n % 12);
        // Channels 10-16, the drum channel among them: kept.
        for (int c = 9; c <= 15; ++c)
            NoteMap[c * 128 + n] = static_cast<unsigned char>(n);
    }
}

int readNoteMapFile(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return -1;
    size_t got = std::fread(NoteMap, 1, kNoteMapSize, file);
    bool failed = std::ferror(file) != 0;
    // A failed read or close counts for nothing more: the bytes read stay.
    if (std::fclose(file) != 0) failed = true;
    return failed ? -1 : static_cast<int>(got);
}

void clearNoteMapHighBits() {
    for (int i = 0; i < kNoteMapEntries; ++i)
        NoteMap[i] &= 0x7F;
}

void buildNoteMap(const char *folder) {
    fillDefaultNoteMap();
    char path[kMaxFolder + sizeof kNoteMapFileName];
    size_t length = folder ? std::strlen(folder) : 0;
    if (length >= static_cast<size_t>(kMaxFolder)) length = 0; // too long to hold: the bare name
    std::memcpy(path, folder ? folder : "", length);
    std::memcpy(path + length, kNoteMapFileName, sizeof kNoteMapFileName);
    readNoteMapFile(path);
    clearNoteMapHighBits();
}

unsigned char noteMapLookup(unsigned char noteByte, int channel) {
    return NoteMap[(channel & 0x0F) * 128 + noteByte];
}
