// Compiling a text map: its lines, one at a time, applied to a map image.
#pragma once

#include "maps/map_context.h"
#include "mirror/mirror_track.h"

#include <cstddef>

// Applies the text (NUL-terminated, lines ended by LF or CR LF) to image,
// which must already hold a start (startMapImage). Clears the problems and
// the bends line first; returns the problems' count. A line with a problem
// changes nothing.
int compileMapText(MapContext &maps, unsigned char *image, const char *text);

// --- For the loader ------------------------------------------------------

// How many of the first bytes are a UTF-8 byte order mark, skipped: 3 or 0.
int byteOrderMarkLength(const unsigned char *bytes, size_t count);

// Text fed byte by byte, each line compiled into image as it ends.
void startMapLines(MapContext &maps);
void feedMapByte(MapContext &maps, unsigned char *image, char c);
void finishMapLines(MapContext &maps, unsigned char *image);
