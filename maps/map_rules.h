// The rules of a text map and the entries each gives a channel's row.
#pragma once

#include "maps/map_notes.h"
#include "mirror/note_map.h"

enum MapRuleKind {
    RuleKeep,         // n stays n
    RuleDefault,      // the channel's built-in row
    RuleMirror,       // n becomes axisLow + axisHigh - n
    RuleOctaveMirror, // each octave mirrored in place, C <-> B
    RuleNegative,     // the mirror of the key's negative harmony, to the nearest octave
    RuleNegativeWide, // the same mirror, around its axis in octave 4
    RuleTranspose,    // n becomes n + amount
    RuleScaleMirror,  // by scale degrees inside a mode; other notes chromatically
};

struct MapRule {
    int kind;     // a MapRuleKind
    int axisLow;  // mirror, scale-mirror: the axis note, or the lower of two
    int axisHigh; // the upper of two, or axisLow again for a single note
    int tonic;    // negative, scale-mirror: the key's pitch class, 0 = C ... 11 = B
    MapMode mode; // scale-mirror
    int amount;   // transpose: half steps, -127 to 127
};

// The entry the rule gives note n (0-127) on channel (0-15), always 0-127.
int ruleEntry(const MapRule &rule, int channel, int n);

// The whole row the rule gives channel (0-15): kNotesPerChannel entries.
void ruleRow(const MapRule &rule, int channel, unsigned char *row);

// The rule as a line of text would give it, such as "mirror D#4/E4".
void ruleText(const MapRule &rule, char *text, int size);
