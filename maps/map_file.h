// Loading a note map from a file, text or binary.
#pragma once

#include "maps/map_context.h"

// The longest text map file read. Every map fits in far less; the bound is
// there so that a device that never ends, such as /dev/zero, ends the read.
constexpr long kMapTextMax = 1048576;

// What the first bytes of a map file look like, for every reader of one
// (mapTextLook).
enum MapTextLook {
    MapLooksBinary, // a control byte, a byte outside UTF-8, or no line end
    MapLooksText,   // UTF-8 (or ASCII) text with a line end, or with a UTF-8 byte order mark
    MapLooksUtf16,  // a UTF-16 byte order mark
};

// How the count bytes at the start of a map file look: text as an editor
// saves it, or not. A NOTEMAP.DAT that looks like text is read as a text map
// or refused, never taken byte by byte as notes.
int mapTextLook(const unsigned char *bytes, int count);

// The map in the file at path, text or binary, into image (kNoteMapSize
// bytes). A binary map is exactly 4,096 bytes long and holds at least one
// byte no text holds (NUL or another control byte): it is read as NOTEMAP.DAT
// is, the built-in rows overlaid with its bytes and bit 7 of the rows cleared.
// Anything else is a text map, compiled from the built-in rows; a UTF-8 byte
// order mark at its start is skipped; a UTF-16 text is refused (MapUtf16Text).
// Only a regular file is read, and opening never waits (a FIFO is refused). maps.bends is the
// text's bends line, or -1 for a binary map and a text without one. Returns MapOk or the first
// problem's error; binary, when given, tells which kind the file was.
int loadMapFile(MapContext &maps, unsigned char *image, const char *path, bool *binary);

// The same for a map file's size bytes already in memory (bytes may be null
// when size is 0): the same rules, the same results but for the file's own
// MapCannotOpen and MapReadFailed.
int loadMapBytes(MapContext &maps, unsigned char *image, const unsigned char *bytes, long size,
                 bool *binary);

// How a NOTEMAP.DAT was read (loadNoteMapFile).
enum NoteMapFileKind {
    NoteMapAbsent,     // no file could be opened there: the built-in map
    NoteMapUnreadable, // reading failed: the bytes read over the built-in rows
    NoteMapBinary,     // 4,096 bytes: its bytes over the built-in rows
    NoteMapShort,      // fewer bytes and no text map: the built-in rows past them
    NoteMapLong,       // more bytes and no text map: the first 4,096 taken
    NoteMapText,       // a text map without a problem, compiled
    // A file there that cannot be the map: text with a problem, UTF-16 text,
    // a folder, a FIFO, a device, or a loop of symbolic links. The built-in image, and
    // maps.problems says why; nothing is to be flipped with it.
    NoteMapRefused,
};

// The path of NOTEMAP.DAT in folder (which ends with its separator; a null
// folder means the current directory) into path. False when it does not fit.
bool noteMapPathIn(const char *folder, char *path, int size);

// NOTEMAP.DAT at path into image (kNoteMapSize bytes): a file that is a text
// map by the rule above and compiles without a problem is that text map (a
// user may save one under the name); one that looks like text (mapTextLook)
// and has a problem is refused (NoteMapRefused), as is anything there that
// is no regular file; any other file is read byte by byte, its leading
// bytes over the built-in rows and bit 7 of the rows cleared. A file not
// there, or one whose read fails, leaves the built-in map
// (maps.problems then says why it could not be opened or read). length is
// the file's length as read (for NoteMapLong, only that it passed 4,096);
// maps.bends is a text map's bends line, else -1. Returns a NoteMapFileKind.
int loadNoteMapFile(MapContext &maps, unsigned char *image, const char *path, long &length);

// The bends choice of a run: chosen when it was given (an option), else the
// bends line of the map file loaded last for the run (loadMapFile or
// loadNoteMapFile) when it has one, else chosen (the default).
int runBends(const MapContext &maps, int chosen, bool given);

// The MPE choice of a run the same way, from the map's "mpe:" line.
int runMpe(const MapContext &maps, int chosen, bool given);
