// The note map: for each channel and incoming note, the outgoing note.
#pragma once

constexpr int kNoteMapSize = 4096;    // the region, and the length of a full NOTEMAP.DAT
constexpr int kNoteMapEntries = 2048; // 16 rows of 128; the rest is a reserve
constexpr int kNoteMapChannels = 16;
constexpr int kNotesPerChannel = 128;

// Row-major: entry [c][n] at c * 128 + n. Only the low 7 bits of a row entry
// are notes; the reserve only ever receives bytes from a data file.
extern unsigned char NoteMap[kNoteMapSize];

// The data file's name, looked for beside the executable.
extern const char kNoteMapFileName[]; // "NOTEMAP.DAT"

// Zeroes the region, as at process start.
void resetNoteMap();

// The built-in rows: channels 1-5 mirrored around the middle of the keyboard,
// 6-9 mirrored inside each octave (notes 120-127 get no entry), 10-16 kept.
void fillDefaultNoteMap();

// Reads up to 4,096 bytes of the file at path over the start of the region.
// Returns the number of bytes read, or -1 when the file cannot be opened,
// read or closed (what was read stays). A short file leaves the rest of the
// region as it was.
int readNoteMapFile(const char *path);

// Clears bit 7 of the 2,048 row entries.
void clearNoteMapHighBits();

// The whole build: defaults, then NOTEMAP.DAT from folder (which ends with its
// separator; a null folder means the current directory), then bit 7 cleared.
void buildNoteMap(const char *folder);

// The byte at channel * 128 + noteByte; for a note below 128, entry [channel][note].
unsigned char noteMapLookup(unsigned char noteByte, int channel);
