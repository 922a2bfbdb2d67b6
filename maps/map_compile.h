// Compiling a text map: its lines, one at a time, applied to a map image.
#pragma once

#include "mirror/mirror_track.h"

#include <cstddef>

// The longest line a text map may have, its line end not counted, is one less.
constexpr int kMapLineMax = 4096;

// The pitch-bend choice the map last compiled or loaded carries: a
// BendsChoice from its last "bends: mirror|keep|follow" line, or -1 when it
// has none ("the map does not say"), as a binary map never has. Not a rule of
// any channel: the job decides what it does with it.
extern int mapBends;

// Applies the text (NUL-terminated, lines ended by LF or CR LF) to image,
// which must already hold a start (startMapImage). Clears the problems and
// mapBends first; returns mapProblemCount. A line with a problem changes nothing.
int compileMapText(unsigned char *image, const char *text);

// --- For the loader ------------------------------------------------------

// How many of the first bytes are a UTF-8 byte order mark, skipped: 3 or 0.
int byteOrderMarkLength(const unsigned char *bytes, size_t count);

// Text fed byte by byte, each line compiled into image as it ends.
void startMapLines();
void feedMapByte(unsigned char *image, char c);
void finishMapLines(unsigned char *image);
