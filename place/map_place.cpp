/*
 * Tells the NOTEMAP.DAT path, and fails unless noteMapFolder really found one.
 */
#include "place/map_place.h"

#include "maps/map_file.h"

bool noteMapInUse(char *path, int size) {
    char folder[kPlaceMax];
    bool found = false;
    return noteMapFolder(folder, sizeof folder, found) && found &&
           noteMapPathIn(folder, path, size);
}
