// Everything one map compile, load or description works in: the problems
// found, the bends line, and the scratch of the line splitter, the file
// loader and the rule search. A caller holds one (a FlipContext holds one for
// its job); no two share anything.
#pragma once

#include "maps/map_notes.h"
#include "maps/map_problems.h"
#include "maps/map_search.h"
#include "mirror/mirror_track.h"
#include "mirror/mpe_zones.h"
#include "mirror/note_map.h"

#include <optional>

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

// Scale degrees by mode and by note above the tonic (-11 to 127), the same
// taken by whole octaves (0-6, or -1 outside the scale), and the notes of the
// degrees an axis can send them to, for the rule search's scale mirrors.
constexpr int kAboveLow = -11;
constexpr int kAboveCount = kNotesPerChannel - kAboveLow;
// An axis in degrees runs from -14 to 153 and a note's degree from -7 to 76,
// so the degree a note is sent to runs from -90 to 160.
constexpr int kDegreeLow = -100;
constexpr int kDegreeCount = 300;
// foldNote of every value a scale mirror can reach before it is folded: the
// notes of degrees -90 to 160 lie from -156 to 286 above a tonic of 0 to 11.
constexpr int kFoldLow = -320;
constexpr int kFoldCount = 720;

struct ScaleTables {
    int degrees[kModeCount][kAboveCount];
    signed char degreeClasses[kModeCount][kAboveCount];
    int degreeNotes[kModeCount][kDegreeCount];
    unsigned scaleMasks[kModeCount][12]; // bit p for each pitch class p of the key's scale
    unsigned char folded[kFoldCount];
};

// One row being matched: its entries, the closest rule so far, the scales
// whose mirrors were tried for it, and the tables of the search.
struct RowSearch {
    int row[kNotesPerChannel];
    RowMatch best;
    unsigned scalesMet[kModeCount * 12];
    int scalesMetCount;
    ScaleTables scales;
    bool scalesFilled; // false until the first search of a started context fills them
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
    // The pitch-bend choice the map last compiled or loaded carries: its
    // last "bends: mirror|keep|follow" line's, or none ("the map does not
    // say"), as a binary map never has. Not a rule of any channel: the job
    // decides what it does with it.
    std::optional<BendsChoice> bends;
    // The MPE choice of its last "mpe: auto|off|lower|upper" line, or none;
    // the job decides, as with bends.
    std::optional<MpeChoice> mpe;
    MapLines lines;
    MapPairs pairs;
    unsigned char head[kNoteMapSize + 1]; // a map file's first bytes
    RowSearch search;
    MapDescriptions descriptions;
};

// No problems and no bends line, as before any map was read; the search's
// tables to be filled by its first search.
void startMapContext(MapContext &maps);
