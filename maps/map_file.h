// Loading a note map from a file, text or binary.
#pragma once

// The longest text map file read. Every map fits in far less; the bound is
// there so that a device that never ends, such as /dev/zero, ends the read.
constexpr long kMapTextMax = 1048576;

// The map in the file at path, text or binary, into image (kNoteMapSize
// bytes). A binary map is exactly 4,096 bytes long and holds at least one
// byte no text holds (NUL or another control byte): it is read as NOTEMAP.DAT
// is, the built-in rows overlaid with its bytes and bit 7 of the rows cleared.
// Anything else is a text map, compiled from the built-in rows; a UTF-8 byte
// order mark at its start is skipped. mapBends is the text's bends line, or
// -1 for a binary map and a text without one. Returns MapOk or the first problem's
// error; binary, when given, tells which kind the file was.
int loadMapFile(unsigned char *image, const char *path, bool *binary);

// The bends choice of a run: chosen when it was given (an option), else the
// bends line of the map file loaded for the run when it has one, else chosen
// (the default). mapLoaded: a map file was loaded, so mapBends is its own.
int runBends(int chosen, bool given, bool mapLoaded);
