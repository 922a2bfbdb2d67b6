// Compiling a text map: its lines, one at a time, applied to a map image.
#pragma once

#include <cstddef>

// The longest line a text map may have, its line end not counted, is one less.
constexpr int kMapLineMax = 4096;

// Applies the text (NUL-terminated, lines ended by LF or CR LF) to image,
// which must already hold a start (startMapImage). Clears the problems first;
// returns mapProblemCount. A line with a problem changes nothing.
int compileMapText(unsigned char *image, const char *text);

// --- For the loader ------------------------------------------------------

// How many of the first bytes are a UTF-8 byte order mark, skipped: 3 or 0.
int byteOrderMarkLength(const unsigned char *bytes, size_t count);

// Text fed byte by byte, each line compiled into image as it ends.
void startMapLines();
void feedMapByte(unsigned char *image, char c);
void finishMapLines(unsigned char *image);
