// Everything one map compile, load or description works in: the problems
// found, the bends line, and the scratch of the line splitter, the file
// loader and the rule search. A caller holds one (a FlipContext holds one for
// its job); no two share anything.
#pragma once

#include "maps/map_notes.h"
#include "maps/map_problems.h"
#include "maps/map_search.h"
#include "mirror/note_map.h"

// The longest line a text map may have, its line end not counted, is one less.
constexpr int kMapLineMax = 4096;

// Bytes split into lines for the compiler, one line at a time.
struct MapLines {
    char line[kMapLineMax];
    int length;
    int number;
    bool tooLong;
};

// Up to 256 FROM=TO pairs of one map line; a note named twice takes its last value.
struct MapPairs {
    int count;
    unsigned char from[kNotesPerChannel * 2];
    unsigned char to[kNotesPerChannel * 2];
};

// One row being matched: its entries, the closest rule so far, and the
// scales whose mirrors were tried for it.
struct RowSearch {
    int row[kNotesPerChannel];
    RowMatch best;
    unsigned scalesMet[ModeCount * 12];
    int scalesMetCount;
};

// The closest rule of each channel, and the lines that describe its row,
// without their channel list ("#" lines are comments).
constexpr int kDescriptionMax = 2048;
struct MapDescriptions {
    RowMatch matches[kNoteMapChannels];
    char lines[kNoteMapChannels][kDescriptionMax];
};

struct MapContext {
    MapProblems problems; // of the last compile or load
    // The pitch-bend choice the map last compiled or loaded carries: a
    // BendsChoice from its last "bends: mirror|keep|follow" line, or -1 when
    // it has none ("the map does not say"), as a binary map never has. Not a
    // rule of any channel: the job decides what it does with it.
    int bends;
    MapLines lines;
    MapPairs pairs;
    unsigned char head[kNoteMapSize + 1]; // a map file's first bytes
    RowSearch search;
    MapDescriptions descriptions;
};

// No problems and no bends line, as before any map was read.
void startMapContext(MapContext &maps);
