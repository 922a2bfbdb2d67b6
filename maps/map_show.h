// Describing a note map back as the lines of a text map.
#pragma once

#include "maps/map_context.h"

// Room for the longest description showMap gives.
constexpr int kMapShowMax = 65536;

// Describes the 16 rows of image as lines of a text map that compiles back to
// the same rows: each channel's rule when one gives its row, the rule with a
// few map exceptions when one nearly does, "default" for a built-in row, and
// otherwise its notes one by one in rows of twelve. Channels with the same
// description share a line. The first line is the bends line of the map last
// compiled or loaded with maps, when it had one (maps.bends holds one),
// described in maps' scratch. Returns the
// length, or -1 when text is too small.
int showMap(MapContext &maps, const unsigned char *image, char *text, int size);
