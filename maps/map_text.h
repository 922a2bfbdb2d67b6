// Note maps as text a musician can write: one rule per line for the channels
// it names, compiled into the 4,096-byte image that NOTEMAP.DAT holds; and
// any image described back as such rules.
//
//   # channels 1-9 in negative harmony in G, the drums remapped
//   1-9: negative G
//   10: map 35=36 38=40 42=44
//   bends: follow
//
// Every line starts from what the lines before it left: the built-in rows at
// first, then each rule replacing the rows of the channels it names (map only
// the notes it names). Every result outside 0-127 is folded by octaves into
// the keyboard, so every entry of a compiled map is a playable note. A bends
// line is no rule of a channel: it sets the map's pitch-bend choice; an mpe
// line, its MPE choice, the same way.
//
// The language lives in files of its own, each included here:
#pragma once

#include "maps/map_compile.h"  // compiling text, line by line
#include "maps/map_file.h"     // loading a map file, text or binary
#include "maps/map_notes.h"    // notes, keys and scales
#include "maps/map_problems.h" // problems and their texts
#include "maps/map_resolve.h"  // the map a run plays
#include "maps/map_rules.h"    // the rules and their entries
#include "maps/map_show.h"     // describing a map as rules
