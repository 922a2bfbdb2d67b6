/*
 * Picks one source for the map and reports how that went. A named file that fails is not replaced
 * by NOTEMAP.DAT or the built-in map.
 */
#include "maps/map_resolve.h"

ResolvedNoteMap resolveNoteMap(MapContext &maps, unsigned char *image, const char *namedPath,
                               const char *noteMapPath) {
    // Starts as the built-in map's result: usable, with NOTEMAP.DAT absent.
    ResolvedNoteMap found = {true, namedPath != nullptr, false, NoteMapAbsent, 0};
    if (namedPath) {
        found.usable = loadMapFile(maps, image, namedPath, &found.binary) == MapOk;
        return found;
    }
    if (!noteMapPath) {
        // No place to read NOTEMAP.DAT from: the built-in map, as for a file not there.
        startMapContext(maps);
        startMapImage(image);
        return found;
    }
    found.kind = loadNoteMapFile(maps, image, noteMapPath, found.length);
    // An absent NOTEMAP.DAT still counts as usable; only a refused one does not.
    found.usable = found.kind != NoteMapRefused;
    return found;
}

ResolvedNoteMap resolveNoteMapBytes(MapContext &maps, unsigned char *image,
                                    const unsigned char *bytes, long size) {
    ResolvedNoteMap found = {true, bytes != nullptr, false, NoteMapAbsent, 0};
    // Only null selects the built-in map; a size of 0 does not.
    if (bytes) {
        found.usable = loadMapBytes(maps, image, bytes, size, &found.binary) == MapOk;
        return found;
    }
    startMapContext(maps);
    startMapImage(image);
    return found;
}
