// The plugin's reading of a text map file, kept whole for its state. Where
// the user's NOTEMAP.DAT is comes from place/map_place.h.
#pragma once

// The text of the map file at path, without a byte order mark, into text.
// False when it cannot be read whole into size bytes with its NUL.
bool readMapText(const char *path, char *text, int size);
