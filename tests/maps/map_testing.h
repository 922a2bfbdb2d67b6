// What the note-map tests share: one image, compiled from the built-in start,
// its entries by MIDI channel, and a problem as the user reads it.
#pragma once

#include "maps/map_text.h"
#include "testing/test_context.h"

#include <string>

#ifndef NOTEFLIP_EXAMPLE_MAPS
#error "the build passes the folder of the example maps"
#endif

inline unsigned char image[kNoteMapSize];

// The entry of note on MIDI channel 1-16.
inline int entry(int channel, int note) {
    return image[(channel - 1) * kNotesPerChannel + note];
}

// Compiles text over the built-in start.
inline int compile(const char *text) {
    startMapImage(image);
    return compileMapText(maps, image, text);
}

inline std::string problemText(int i) {
    char line[512];
    formatMapProblem(maps.problems.list[i], "m.txt", line, sizeof line);
    return line;
}

inline std::string examplePath(const char *file) {
    return std::string(NOTEFLIP_EXAMPLE_MAPS) + file;
}
