// The note map: for each channel and incoming note, the outgoing note.
#pragma once

constexpr int kNoteMapSize = 4096;    // the region, and the length of a full NOTEMAP.DAT
constexpr int kNoteMapEntries = 2048; // 16 rows of 128; the rest is a reserve
constexpr int kNoteMapChannels = 16;
constexpr int kNotesPerChannel = 128;

// A map image is kNoteMapSize bytes, row-major: entry [c][n] at c * 128 + n.
// Only the low 7 bits of a row entry are notes; the reserve only ever
// receives bytes from a data file. Each job holds its own image.

// The data file's name, looked for in the folder the platform names.
extern const char kNoteMapFileName[12]; // "NOTEMAP.DAT", sized for the paths that end in it

// Note n mirrored inside its octave, the octave kept: C <-> B, E <-> G,
// F <-> F#. Above 119 the result lies past the keyboard.
int octaveMirrored(int n);

// The built-in entry of note n (0-127) on channel (0-15): channels 1-5
// mirrored around the middle of the keyboard, 6-9 mirrored inside each octave
// (notes 120-127 go to 0), 10-16 kept.
int builtInEntry(int channel, int n);

// The built-in rows and a zero reserve into image (kNoteMapSize bytes): what
// every map starts from, so that no entry of an earlier map survives.
void startMapImage(unsigned char *image);

// A binary map into image: the built-in start, then count bytes (at most
// kNoteMapSize are taken) over its beginning, then bit 7 of the rows cleared,
// so that any byte value is a note.
void overlayBinaryMap(unsigned char *image, const unsigned char *bytes, int count);

// The byte of image at channel * 128 + noteByte; for a note below 128, entry
// [channel][note].
inline unsigned char noteMapLookup(const unsigned char *image, unsigned char noteByte,
                                   int channel) {
    return image[(channel & 0x0F) * 128 + noteByte];
}
