// Each rule's entries worked out by hand, channel lists, and every entry a note.
#include "map_testing.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

struct RuleCase {
    const char *text;
    int channel; // 1-16
    int note;
    int expected;
};

const RuleCase kRules[] = {
    {"1: keep", 1, 60, 60},
    // The built-in whole-keyboard mirror, written three ways.
    {"1: mirror 63.5", 1, 60, 67},
    {"1: mirror Eb4/E4", 1, 0, 127},
    {"1: mirror E4/Eb4", 1, 127, 0},
    {"1: mirror C4", 1, 64, 56}, // E4 -> G#3
    {"1: mirror 60.0", 1, 50, 70},
    {"1: mirror C4/E4", 1, 60, 64}, // around D4
    {"1: mirror C4", 1, 127, 5},    // -7 folds up to F-1
    {"1: mirror C-1", 1, 13, 11},   // -13 folds to B-1
    // Each octave in place; the top one mirrored too, its high half folded down.
    {"1: octave-mirror", 1, 60, 71},
    {"1: octave-mirror", 1, 65, 66},
    {"1: octave-mirror", 1, 127, 124}, // G9 -> E9
    {"1: octave-mirror", 1, 120, 119}, // C9 -> B9, one octave too high: B8
    // The built-in rows, as each channel has them.
    {"6: default", 6, 121, 0},
    {"1: default", 1, 0, 127},
    {"10: default", 10, 36, 36},
    {"1: transpose 12", 1, 60, 72},
    {"1: transpose +2", 1, 60, 62},
    {"1: transpose 12", 1, 120, 120}, // C10 does not exist: back to C9
    {"1: transpose -7", 1, 3, 8},     // D#-1 down a fifth: G#-2, folded to G#-1
    // Negative harmony in C: C <-> G and E <-> Eb, to the nearest octave.
    {"1: negative C", 1, 60, 55}, // C4 -> G3
    {"1: negative C", 1, 67, 72}, // G4 -> C5
    {"1: negative C", 1, 64, 63}, // E4 -> Eb4
    {"1: negative C", 1, 71, 68}, // B4 -> Ab4
    {"1: negative Cm", 1, 60, 55},
    {"1: negative C", 1, 0, 7}, // C-1 -> G-2, folded up to G-1
    {"1: negative C wide", 1, 60, 67},
    {"1: negative G wide", 1, 60, 81}, // around Bb4/B4: C4 -> A5
    {"1: negative G", 1, 60, 57},      // C4 -> A3
    {"1: negative G", 1, 71, 70},      // B4 -> Bb4
    {"1: negative Ebm", 1, 63, 58},    // E-flat minor: Eb4 -> Bb3
    {"1: negative F#", 1, 66, 61},     // F#4 -> C#4
    // D dorian (D E F G A B C) around F4: D <-> A, E <-> G, B <-> C.
    {"1: scale-mirror D dorian F4", 1, 62, 69},
    {"1: scale-mirror D dorian F4", 1, 71, 60},
    {"1: scale-mirror D dorian F4", 1, 72, 59},
    {"1: scale-mirror D dorian F4", 1, 74, 57},
    {"1: scale-mirror D dorian F4", 1, 66, 64}, // F#4 is not in the scale: chromatic
    // C major around E4/F4: E <-> F, D <-> G, C <-> A, B3 <-> B4.
    {"1: scale-mirror C major E4/F4", 1, 71, 59},
    {"1: scale-mirror C major E4/F4", 1, 60, 69},
    {"1: scale-mirror C major E4/F4", 1, 67, 62},
    {"1: scale-mirror C major 64.5", 1, 66, 63}, // F#4 -> D#4, chromatic
    // A harmonic minor (A B C D E F G#) around A4: B <-> G#, C <-> F.
    {"1: scale-mirror A harmonic-minor A4", 1, 71, 68},
    {"1: scale-mirror A harmonic-minor A4", 1, 72, 65},
    {"1: scale-mirror A harmonic-minor A4", 1, 67, 71}, // G4 is outside: B4
    {"1: scale-mirror Bb mixolydian Bb4", 1, 80, 60},   // Ab5, six degrees up -> C4, six down
    // Explicit notes, the rest of the row as it was.
    {"10: map 35=36 38=40", 10, 35, 36},
    {"10: map 35=36 38=40", 10, 38, 40},
    {"10: map 35=36 38=40", 10, 36, 36},
    {"1: map C4=D4", 1, 60, 62},
    {"1: map C4=D4", 1, 61, 66},
    {"1: map 60 = 62", 1, 60, 62},
    {"1: map 60=61 60=62", 1, 60, 62}, // the last of a note's values counts
    // Channel lists.
    {"all: keep", 16, 5, 5},
    {"1,3,7-9: transpose 1", 8, 10, 11},
    {"1,3,7-9: transpose 1", 2, 10, 117},
    {"1 - 3 , 5: keep", 5, 10, 10},
    {"ALL: Keep", 1, 10, 10},
    // Later lines override earlier ones for the channels they name.
    {"1-2: transpose 1\n1: keep", 1, 60, 60},
    {"1-2: transpose 1\n1: keep", 2, 60, 61},
    {"all: mirror C4\n10: keep", 10, 64, 64},
    {"1: transpose 1\n1: map 60=0", 1, 61, 62},
    // Comments and sharps.
    {"# a map\n1: mirror F#3 # around F sharp\n", 1, 54, 54},
    {"1: keep#not a comment\n1: keep", 1, 0, 0},
    {"\xEF\xBB\xBF"
     "1: keep\r\n2: keep\r\n",
     2, 0, 0},
};

TEST(MapRules, EachRuleGivesTheNotesWorkedOutByHand) {
    for (const RuleCase &c : kRules) {
        int problems = compile(c.text);
        // One case above is deliberately wrong text: it has to report a problem.
        if (std::strstr(c.text, "keep#")) {
            EXPECT_EQ(problems, 1) << c.text;
            continue;
        }
        ASSERT_EQ(problems, 0) << c.text << ": " << problemText(0);
        EXPECT_EQ(entry(c.channel, c.note), c.expected)
            << c.text << " channel " << c.channel << " note " << c.note;
    }
}

TEST(MapRules, AChannelListNamesExactlyItsChannels) {
    ASSERT_EQ(compile("1,3,7-9,16: keep"), 0);
    for (int c = 1; c <= 16; ++c) {
        bool named = c == 1 || c == 3 || (c >= 7 && c <= 9) || c == 16;
        int builtIn = c <= 5 ? 97 : (c <= 9 ? 29 : 30); // F#1 (30): G6, F1 inside its octave, kept
        EXPECT_EQ(entry(c, 30), named ? 30 : builtIn) << "channel " << c;
    }
}

TEST(MapRules, EveryEntryIsANoteAndTheReserveStaysZero) {
    const char *extremes[] = {"all: transpose 127",
                              "all: transpose -127",
                              "all: mirror 0",
                              "all: mirror 127",
                              "all: mirror C-1/G9",
                              "all: negative B",
                              "all: scale-mirror C# locrian C#-1",
                              "all: octave-mirror",
                              "all: scale-mirror B phrygian G9",
                              "all: negative F wide"};
    for (const char *text : extremes) {
        ASSERT_EQ(compile(text), 0) << text;
        for (int i = 0; i < kNoteMapEntries; ++i)
            ASSERT_LT(image[i], 128) << text << " entry " << i;
        for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
            ASSERT_EQ(image[i], 0) << text << " reserve " << i;
    }
}

TEST(MapRules, ScaleMirrorsKeepTheScaleAndSwapTheTwoSidesOfTheAxis) {
    // Around A4 in D dorian, B4 and G4 swap, C5 and F4, D5 and E4.
    ASSERT_EQ(compile("1: scale-mirror D dorian A4"), 0);
    const int pairs[][2] = {{71, 67}, {72, 65}, {74, 64}, {69, 69}};
    for (const auto &p : pairs) {
        EXPECT_EQ(entry(1, p[0]), p[1]) << p[0];
        EXPECT_EQ(entry(1, p[1]), p[0]) << p[1];
    }
}

} // namespace
