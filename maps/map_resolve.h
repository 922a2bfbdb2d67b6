// Which note map a run plays, chosen the one way every program chooses it:
// the map file the user named (-m), text or binary; else NOTEMAP.DAT where
// the program reads it from, text or binary; else, where there is none, the
// built-in map.
#pragma once

#include "maps/map_context.h"
#include "maps/map_file.h"

// What resolveNoteMap found, beside the image, the bends line (maps.bends)
// and the problems (maps.problems) it leaves in the map context.
struct ResolvedNoteMap {
    bool
        usable; // false for a named file or a NOTEMAP.DAT that cannot be used: the problems say why
    bool named; // the map is the named file
    bool binary; // a named file that is a binary map
    int kind;    // for NOTEMAP.DAT, a NoteMapFileKind
    long length; // NOTEMAP.DAT's length as read (loadNoteMapFile)
};

// The map named by namedPath (null: none named) or else the NOTEMAP.DAT at
// noteMapPath into image (kNoteMapSize bytes); with neither, the built-in
// map. A NOTEMAP.DAT that is not there, or is read byte by byte,
// is no failure; one refused (NoteMapRefused) leaves the built-in image and
// is not usable: nothing is to be flipped with it.
ResolvedNoteMap resolveNoteMap(MapContext &maps, unsigned char *image, const char *namedPath,
                               const char *noteMapPath);

// The same for a map file's size bytes in memory (text or binary, read as
// a named file is), or with bytes null the built-in map: for a caller that
// holds the map itself and has no NOTEMAP.DAT.
ResolvedNoteMap resolveNoteMapBytes(MapContext &maps, unsigned char *image,
                                    const unsigned char *bytes, long size);
