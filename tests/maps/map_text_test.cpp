// Text note maps: notes and names, each rule's entries worked out by hand,
// where problems are reported, files of both kinds, the example maps, and
// descriptions that compile back to the map they describe.
#include "maps/map_text.h"
#include "testing/song_bytes.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#ifndef NOTEFLIP_EXAMPLE_MAPS
#error "the build passes the folder of the example maps"
#endif

namespace {

// Shared by the tests below: 16 rows of 128 entries, one row for each channel, then reserve bytes
// up to 4096. Tests overwrite it freely, so each has to start, compile or load an image before it
// reads an entry.
unsigned char image[kNoteMapSize];

// Rows lie one after another and channels count from 1, so entry(10, 35) reads byte 9 * 128 + 35 =
// 1187. Nothing is range-checked: note 128 would read the first entry of the next channel.
int entry(int channel, int note) {
    return image[(channel - 1) * kNotesPerChannel + note];
}

// Compiles text over the built-in start.
int compile(const char *text) {
    // Compiling changes just the rows that the text names, so the image is set back first;
    // otherwise an unnamed channel would still hold what the previous text gave it.
    startMapImage(image);
    // The result is the number of problems found, 0 when the whole text compiled. It can exceed
    // kMaxMapProblems, the number of problems that are kept.
    return compileMapText(image, text);
}

// Reads the global list that the last compile or load filled, so i must be below that run's count
// and below kMaxMapProblems.
std::string problemText(int i) {
    char line[512];
    formatMapProblem(mapProblems[i], "m.txt", line, sizeof line);
    return line;
}

// --- Notes ---------------------------------------------------------------

struct NoteCase {
    const char *text;
    // The code parseNote has to return. The note below is compared only when this is MapOk, so the
    // 0 in the failing rows is not looked at.
    int error;
    int note;
};

// A name's number is (octave + 1) * 12 plus the letter's step, then one up or down for the sign:
// Bb5 is 72 + 11 - 1 = 82. The sign may cross an octave, as B#3 = 48 + 11 + 1 = 60 does, and the
// range is checked on the result, so Cb-1 fails at -1. The letter may be in either case, but a
// flat is a small b only: CB4 is not a note.
const NoteCase kNotes[] = {
    {"C4", MapOk, 60},
    {"c4", MapOk, 60},
    {"F#3", MapOk, 54},
    {"Bb5", MapOk, 82},
    {"Eb4", MapOk, 63},
    {"C-1", MapOk, 0},
    {"G9", MapOk, 127},
    {"B#3", MapOk, 60},
    {"Cb4", MapOk, 59},
    {"A0", MapOk, 21},
    {"0", MapOk, 0},
    {"127", MapOk, 127},
    {"G#9", MapNoteOutOfRange, 0},
    {"128", MapNoteOutOfRange, 0},
    {"Cb-1", MapNoteOutOfRange, 0},
    {"-1", MapNoteOutOfRange, 0},
    {"C99999999", MapNoteOutOfRange, 0},
    {"H4", MapNotANote, 0},
    {"C", MapNotANote, 0},
    {"C4x", MapNotANote, 0},
    {"", MapNotANote, 0},
    {"CB4", MapNotANote, 0},
    {"4C", MapNotANote, 0},
};

TEST(MapNotes, NamesAndNumbersParse) {
    for (const NoteCase &c : kNotes) {
        // No note is -1, so a parse that returned MapOk without storing a number would fail the
        // comparison below.
        int note = -1;
        int length = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(parseNote(c.text, length, note), c.error) << c.text;
        if (c.error == MapOk) {
            EXPECT_EQ(note, c.note) << c.text;
        }
    }
}

TEST(MapNotes, NamesUseSharpsAndOctavesFromMinusOne) {
    // The octave is the number divided by 12, less one: 70 is 5 * 12 + 10, which gives A#4. 128 is
    // just past the keyboard and gets a question mark instead of a name.
    const struct {
        int note;
        const char *name;
    } names[] = {{60, "C4"},  {61, "C#4"}, {0, "C-1"}, {11, "B-1"},
                 {127, "G9"}, {70, "A#4"}, {128, "?"}};
    for (const auto &c : names) {
        char name[kNoteNameSize];
        noteName(c.note, name);
        EXPECT_STREQ(name, c.name) << c.note;
    }
    // Names and numbers have to agree over the whole keyboard, so each name is parsed back to the
    // number it came from.
    for (int n = 0; n < 128; ++n) {
        char name[kNoteNameSize];
        noteName(n, name);
        int back = -1;
        ASSERT_EQ(parseNote(name, static_cast<int>(std::strlen(name)), back), MapOk) << name;
        EXPECT_EQ(back, n) << name;
    }
}

TEST(MapNotes, FoldingMovesByOctavesIntoTheKeyboard) {
    // Whole octaves are added or taken away until the note lies in 0-127, so its pitch class
    // stays. One step is not enough for far notes: 140 goes to 128 and then to 116, and -127 needs
    // eleven octaves up to reach 5.
    const int cases[][2] = {{-1, 11},   {-12, 0},   {-13, 11},  {-127, 5}, {128, 116}, {131, 119},
                            {139, 127}, {140, 116}, {254, 122}, {0, 0},    {127, 127}};
    for (const auto &c : cases)
        EXPECT_EQ(foldNote(c[0]), c[1]) << c[0];
}

// --- Rules, by hand ------------------------------------------------------

struct RuleCase {
    // A whole map text, which may have several lines; it is compiled over the built-in start, so
    // rows it does not name keep their built-in entries.
    const char *text;
    int channel; // 1-16
    int note;
    // The entry of note in that channel's row once the whole text is compiled.
    int expected;
};

// A mirror takes n to twice the axis less n: around 63.5, 60 becomes 127 - 60 = 67. Plain negative
// harmony then picks the octave nearest to the played note, so C4 gives 55, five below, instead of
// 67, seven above; "wide" leaves the 67. In the last case the byte order mark is a literal of its
// own because a hex escape would take in the digit 1 that follows it.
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
        // Compiling here, before the special case is looked at, gives both branches a fresh image
        // and a fresh list of problems.
        int problems = compile(c.text);
        // One case above is deliberately wrong text: it has to report a problem.
        if (std::strstr(c.text, "keep#")) {
            // A # that touches the word before it belongs to that word, as it must for F#3, so
            // "keep#not" is no known rule. The case's note and expected entry are not compared.
            EXPECT_EQ(problems, 1) << c.text;
            continue;
        }
        // A failed ASSERT leaves the test at once, so no entry is read from a text that did not
        // compile. The message is built only on failure, when there is a problem 0 to show.
        ASSERT_EQ(problems, 0) << c.text << ": " << problemText(0);
        EXPECT_EQ(entry(c.channel, c.note), c.expected)
            << c.text << " channel " << c.channel << " note " << c.note;
    }
}

TEST(MapRules, AChannelListNamesExactlyItsChannels) {
    ASSERT_EQ(compile("1,3,7-9,16: keep"), 0);
    for (int c = 1; c <= 16; ++c) {
        // The same list as in the text, written as a condition: single channels, a range with both
        // its ends, and the last channel.
        bool named = c == 1 || c == 3 || (c >= 7 && c <= 9) || c == 16;
        // The built-in value follows from the channel's group: 127 - 30 = 97 on 1-5; on 6-9 the
        // octave starts at 24 and step 6 becomes 11 - 6 = 5, so 29; and 30 itself on the rest.
        int builtIn = c <= 5 ? 97 : (c <= 9 ? 29 : 30); // F#1 (30): G6, F1 inside its octave, kept
        EXPECT_EQ(entry(c, 30), named ? 30 : builtIn) << "channel " << c;
    }
}

TEST(MapRules, EveryEntryIsANoteAndTheReserveStaysZero) {
    // Rules that carry notes far off the keyboard before they are folded back. Transposing 127 by
    // 127 gives 254, which folds to 122, and mirroring 127 around 0 gives -127, which folds to 5.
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
        // The first loop covers the sixteen rows, the second the bytes behind them, which no rule
        // may touch.
        for (int i = 0; i < kNoteMapEntries; ++i)
            ASSERT_LT(image[i], 128) << text << " entry " << i;
        for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
            ASSERT_EQ(image[i], 0) << text << " reserve " << i;
    }
}

TEST(MapRules, ScaleMirrorsKeepTheScaleAndSwapTheTwoSidesOfTheAxis) {
    // Around A4 in D dorian, B4 and G4 swap, C5 and F4, D5 and E4.
    ASSERT_EQ(compile("1: scale-mirror D dorian A4"), 0);
    // A chromatic mirror around 69 would send 72 to 138 - 72 = 66, which is not in D dorian;
    // counting scale degrees gives 65 instead. The axis note 69 is paired with itself.
    const int pairs[][2] = {{71, 67}, {72, 65}, {74, 64}, {69, 69}};
    for (const auto &p : pairs) {
        EXPECT_EQ(entry(1, p[0]), p[1]) << p[0];
        // The same pair read backwards: a mirror applied twice has to give the first note again.
        EXPECT_EQ(entry(1, p[1]), p[0]) << p[1];
    }
}

// --- Problems ------------------------------------------------------------

struct ProblemCase {
    const char *text;
    // The code of the first problem reported; a text may report more than one.
    int error;
    int line;
    // Counted from 1 in characters, where a tab is one. A missing piece is reported where it
    // should have stood, which can be one past the end of the line.
    int column;
    // The piece of text the problem is about, empty when something is missing.
    const char *word;
};

// Columns point at the wrong piece and not at the start of the rule: in "1-17: keep" the 17 starts
// at column 3, and "1: mirror" has nine characters, so its missing axis is at column 10. A byte
// that is not text is shown in hex, and a word too long for its field ends in three dots.
const ProblemCase kProblems[] = {
    {"17: keep", MapChannelOutOfRange, 1, 1, "17"},
    {"0: keep", MapChannelOutOfRange, 1, 1, "0"},
    {"1-17: keep", MapChannelOutOfRange, 1, 3, "17"},
    {"9-3: keep", MapChannelBackwards, 1, 1, "9-3"},
    {"x: keep", MapBadChannel, 1, 1, "x"},
    {"1,,2: keep", MapBadChannel, 1, 3, ""},
    {"1 2: keep", MapBadChannel, 1, 3, "2"},
    {": keep", MapMissingChannels, 1, 1, ""},
    {"1 keep", MapNoColon, 1, 1, "1"},
    {"\n\n   1:", MapMissingRule, 3, 6, ""},
    {"1: mirrror C4", MapUnknownRule, 1, 4, "mirrror"},
    {"1: mirror", MapMissingArgument, 1, 10, ""},
    {"1: mirror H4", MapBadAxis, 1, 11, "H4"},
    {"1: mirror 63.7", MapBadAxis, 1, 11, "63.7"},
    {"1: mirror 127.5", MapNoteOutOfRange, 1, 11, "127.5"},
    {"1: mirror G#9", MapNoteOutOfRange, 1, 11, "G#9"},
    {"1: mirror C4/X", MapNotANote, 1, 14, "X"},
    {"1: mirror C4 D4", MapExtraText, 1, 14, "D4"},
    {"1: negative H", MapUnknownKey, 1, 13, "H"},
    {"1: negative C4", MapUnknownKey, 1, 13, "C4"},
    {"1: negative C narrow", MapExtraText, 1, 15, "narrow"},
    {"1: transpose 128", MapBadTranspose, 1, 14, "128"},
    {"1: transpose up", MapBadTranspose, 1, 14, "up"},
    {"1: scale-mirror Dm dorian D4", MapUnknownKey, 1, 17, "Dm"},
    {"1: scale-mirror D blues D4", MapUnknownMode, 1, 19, "blues"},
    {"1: scale-mirror D dorian", MapMissingArgument, 1, 25, ""},
    {"1: scale-mirror D dorian C#4", MapAxisNotInScale, 1, 26, "C#4"},
    {"1: scale-mirror C major C4/E4", MapAxisNotNeighbours, 1, 25, "C4/E4"},
    {"10: map", MapMissingArgument, 1, 8, ""},
    {"10: map 35", MapBadPair, 1, 9, "35"},
    {"10: map 35=200", MapNoteOutOfRange, 1, 12, "200"},
    {"10: map 35=", MapMissingArgument, 1, 12, ""},
    {"1: keep\n2: keep\n\tx 3", MapNoColon, 3, 2, "x"},
    {"1: keep \x01", MapNotText, 1, 9, "0x01"},
    {"1: mirror CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", MapBadAxis, 1, 11,
     "CCCCCCCCCCCCCCCCCCCCCCCCCCCC..."},
};

TEST(MapProblems, EachIsReportedAtItsLineAndColumn) {
    for (const ProblemCase &c : kProblems) {
        // At least one, because just the first is compared. Without this check a text that
        // compiled would be judged by problems left from the case before.
        ASSERT_GE(compile(c.text), 1) << c.text;
        EXPECT_EQ(mapProblems[0].error, c.error) << c.text << ": " << problemText(0);
        EXPECT_EQ(mapProblems[0].line, c.line) << c.text;
        EXPECT_EQ(mapProblems[0].column, c.column) << c.text;
        EXPECT_STREQ(mapProblems[0].word, c.word) << c.text;
    }
}

TEST(MapProblems, EveryBadLineIsReportedAndChangesNothing) {
    const char *text = "1: transpose 1\n"
                       "2: mirrror C4\n"
                       "1: map 60=61 x=2 70=300\n"
                       "17: keep\n"
                       "3: keep\n";
    ASSERT_EQ(compile(text), 4);
    EXPECT_EQ(mapProblems[0].line, 2);
    EXPECT_EQ(mapProblems[1].line, 3);
    // "1: map " takes seven columns and "60=61 " six more, so x stands at column 14.
    EXPECT_EQ(mapProblems[1].column, 14);
    EXPECT_EQ(mapProblems[2].line, 3);
    EXPECT_EQ(mapProblems[2].error, MapNoteOutOfRange);
    EXPECT_EQ(mapProblems[3].line, 4);
    EXPECT_EQ(entry(1, 60), 61); // line 1 counted; line 3 did not
    EXPECT_EQ(entry(2, 60), 67); // the built-in row
    EXPECT_EQ(entry(3, 60), 60); // line 5 counted
}

TEST(MapProblems, OnlyTheFirstHundredAreKeptButAllAreCounted) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "1: wobble\n";
    // The count goes on after the list is full, so a user can be told how many problems there are
    // beyond those listed.
    EXPECT_EQ(compile(text.c_str()), 150);
    EXPECT_EQ(mapProblems[kMaxMapProblems - 1].line, kMaxMapProblems);
}

TEST(MapProblems, TextsNameFileLineColumnAndWord) {
    ASSERT_EQ(compile("\n1: mirrror C4"), 1);
    // File, line and column are joined by colons, then come the error's text and, last, the word
    // in quotes.
    EXPECT_EQ(problemText(0), "m.txt:2:4: unknown rule (keep, default, mirror, octave-mirror, "
                              "negative, transpose, scale-mirror, map): \"mirrror\"");
    char cut[16];
    // Sixteen bytes hold fifteen characters and the terminator. The result is the length written,
    // not the length the full text would have had as with snprintf.
    EXPECT_EQ(formatMapProblem(mapProblems[0], "m.txt", cut, sizeof cut), 15);
    EXPECT_STREQ(cut, "m.txt:2:4: unkn");
}

// Lines shaped like rules, from a fixed seed: channels, a colon, a rule word
// and its words, each piece now and then swapped for a wrong or stray one.
std::string tortureText(unsigned seed, std::vector<int> &lineLengths) {
    // Each list mixes good pieces with bad ones, so that lines fail at different stages: in the
    // channel list, in the rule word or in its arguments.
    const char *channels[] = {"all", "1-5", "10", "1,3,7-9", "16", "0", "17", "9-3", "x", ""};
    const char *rules[] = {"keep",      "default",      "mirror", "octave-mirror", "negative",
                           "transpose", "scale-mirror", "map",    "mirrror"};
    const char *words[] = {"63.5",
                           "Eb4/E4",
                           "C4",
                           "G9",
                           "B#9",
                           "C-1",
                           "127.5",
                           "Ebm",
                           "F#",
                           "H",
                           "wide",
                           "-127",
                           "128",
                           "+5",
                           "D",
                           "dorian",
                           "blues",
                           "harmonic-minor",
                           "E4/F4",
                           "C4/E4",
                           "35=36",
                           "35=",
                           "=36",
                           "C4 = D4",
                           "99999999999",
                           "#",
                           "# comment",
                           "\t",
                           "\x01",
                           "\x7F",
                           "/"};
    // The standard fixes the sequence of mt19937, and taking remainders instead of using a
    // distribution keeps the drawn text the same on every library, so a failing seed can be run
    // again anywhere.
    std::mt19937 random(seed);
    std::string text;
    for (int n = 0; n < 300; ++n) {
        std::string line = channels[random() % (sizeof channels / sizeof channels[0])];
        // About one line in ten goes without its colon.
        if (random() % 10 != 0) line += ": ";
        line += rules[random() % (sizeof rules / sizeof rules[0])];
        for (int w = static_cast<int>(random() % 4); w > 0; --w) {
            // About one word in six is joined to what stands before it, which makes pieces such as
            // "mirrorC4".
            line += random() % 6 == 0 ? "" : " ";
            line += words[random() % (sizeof words / sizeof words[0])];
        }
        if (random() % 20 == 0) line += "\r";
        // Taken after the carriage return is added and before the newline, so entry i is the
        // length of line i + 1 with its carriage return but without its newline.
        lineLengths.push_back(static_cast<int>(line.size()));
        text += line + "\n";
    }
    return text;
}

TEST(MapProblems, GarbledTextGivesProblemsInsideItsLinesAndOnlyNotes) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::vector<int> lengths;
        std::string text = tortureText(seed, lengths);
        int problems = compile(text.c_str());
        // The count may be higher than the number of problems kept, and reading past the kept ones
        // would leave the list.
        int kept = problems < kMaxMapProblems ? problems : kMaxMapProblems;
        for (int i = 0; i < kept; ++i) {
            const MapProblem &p = mapProblems[i];
            ASSERT_GE(p.line, 1) << seed;
            ASSERT_LE(p.line, static_cast<int>(lengths.size())) << seed;
            ASSERT_GE(p.column, 1) << seed << ": " << problemText(i);
            // One past the end is allowed, since that is where a missing piece is reported.
            ASSERT_LE(p.column, lengths[p.line - 1] + 1) << seed << ": " << problemText(i);
            // Strictly below the limit, so that the terminator still has its byte.
            ASSERT_LT(std::strlen(p.word), static_cast<size_t>(kMapWordMax));
        }
        // The image has to stay usable whatever the text was: wrong lines may leave rows
        // unchanged, but must not leave an entry above 127 or write into the reserve.
        for (int i = 0; i < kNoteMapEntries; ++i)
            ASSERT_LT(image[i], 128) << seed;
        for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
            ASSERT_EQ(image[i], 0) << seed;
    }
}

TEST(MapProblems, EveryErrorHasATextOfItsOwn) {
    for (int e = 0; e < MapErrorCount; ++e) {
        ASSERT_NE(mapErrorText(e), nullptr) << e;
        // Comparing with the earlier codes only is enough to meet every pair once.
        for (int other = 0; other < e; ++other)
            EXPECT_STRNE(mapErrorText(e), mapErrorText(other)) << e << " and " << other;
    }
}

TEST(MapProblems, ALineTooLongIsRefusedAndTheNextIsRead) {
    // The padding alone is kMapLineMax characters, so the line is too long whatever that limit is.
    // Its rule would otherwise be valid: 60=61 must not take effect, nor may the end of the line
    // be read as a line of its own.
    std::string text = "1: map" + std::string(kMapLineMax, ' ') + "60=61\n2: keep\n";
    ASSERT_EQ(compile(text.c_str()), 1);
    EXPECT_EQ(mapProblems[0].error, MapLineTooLong);
    EXPECT_EQ(entry(1, 60), 67);
    EXPECT_EQ(entry(2, 60), 60);
}

// --- Files ---------------------------------------------------------------

class MapFiles : public ::testing::Test {
  protected:
    // The slash is added here, so tests append a bare file name.
    void SetUp() override { folder = testFolder() + "/"; }
    std::string folder;
};

TEST_F(MapFiles, ABinaryMapIsReadAsNoteMapDatIs) {
    Bytes bytes(kNoteMapSize, 0);
    // i * 5 passes 127 from i = 26 on, so both halves of the file hold bytes with the high bit
    // set.
    for (int i = 0; i < kNoteMapSize; ++i)
        bytes[i] = static_cast<unsigned char>(i * 5);
    writeFile(folder + "map.dat", bytes);
    // Starts as the opposite of what is expected, so the check below shows that the load stored an
    // answer.
    bool binary = false;
    ASSERT_EQ(loadMapFile(image, (folder + "map.dat").c_str(), &binary), MapOk);
    EXPECT_TRUE(binary);
    EXPECT_EQ(image[26], (26 * 5) & 0x7F); // 130 = 0x82 keeps only its low 7 bits
    EXPECT_EQ(image[2047], (2047 * 5) & 0x7F);
    // 2074 * 5 = 10370, whose low byte is 130. As an entry it would be cut to 2, but in the
    // reserve all eight bits stay.
    EXPECT_EQ(image[2048 + 26], (2048 + 26) * 5 & 0xFF); // the reserve as it is
}

TEST_F(MapFiles, FourThousandNinetySixBytesOfTextAreText) {
    // "1: keep" with its newline is 8 characters, and "# " with the last newline 3 more. The
    // filler brings the text to exactly the size of a binary map, so size alone cannot tell the
    // two kinds apart.
    std::string text = "1: keep\n# " + std::string(kNoteMapSize - 8 - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), static_cast<size_t>(kNoteMapSize));
    writeFile(folder + "map.txt", Bytes(text.begin(), text.end()));
    bool binary = true;
    ASSERT_EQ(loadMapFile(image, (folder + "map.txt").c_str(), &binary), MapOk);
    EXPECT_FALSE(binary);
    EXPECT_EQ(entry(1, 60), 60);
}

TEST_F(MapFiles, ABinaryOfAnotherLengthIsNotTakenForText) {
    // Half the size of a binary map, so the file is read as text, and its very first byte is
    // refused as a control character.
    writeFile(folder + "short.dat", Bytes(2048, 0x05));
    ASSERT_EQ(loadMapFile(image, (folder + "short.dat").c_str(), nullptr), MapNotText);
    EXPECT_EQ(mapProblems[0].line, 1);
    EXPECT_EQ(mapProblems[0].column, 1);
    EXPECT_STREQ(mapProblems[0].word, "0x05");
}

TEST_F(MapFiles, ATextFileIsCompiledFromTheBuiltInRows) {
    const char text[] = "\xEF\xBB\xBF# made on Windows\r\n10: map 35=36\r\n";
    // The array's size counts the terminating zero, which does not belong in a text file.
    writeFile(folder + "map.txt", Bytes(text, text + sizeof text - 1));
    // Loading has to set the built-in rows itself, unlike compileMapText. If it did not, these
    // 0xFF bytes would show up in channel 1's row and in the reserve.
    std::memset(image, 0xFF, sizeof image);
    ASSERT_EQ(loadMapFile(image, (folder + "map.txt").c_str(), nullptr), MapOk);
    EXPECT_EQ(entry(10, 35), 36);
    EXPECT_EQ(entry(1, 60), 67);
    EXPECT_EQ(image[kNoteMapSize - 1], 0);
}

TEST_F(MapFiles, AMissingFileOrAFolderIsReported) {
    EXPECT_EQ(loadMapFile(image, (folder + "none.txt").c_str(), nullptr), MapCannotOpen);
    EXPECT_EQ(mapProblems[0].line, 0);
    EXPECT_EQ(mapProblems[0].systemError, ENOENT);
    char line[512];
    formatMapProblem(mapProblems[0], "none.txt", line, sizeof line);
    EXPECT_EQ(std::string(line), std::string("none.txt: cannot open: ") + std::strerror(ENOENT));
#ifndef _WIN32
    int error = loadMapFile(image, folder.c_str(), nullptr);
    // Some systems open a folder like a file and fail at the first read, others refuse to open it,
    // so both answers count.
    EXPECT_TRUE(error == MapReadFailed || error == MapCannotOpen) << error;
#endif
}

#ifndef _WIN32
TEST_F(MapFiles, ADeviceThatNeverEndsIsRefusedAfterAMegabyte) {
    // This device yields zero bytes without end, so a load that read until the end of the file
    // would not return.
    EXPECT_EQ(loadMapFile(image, "/dev/zero", nullptr), MapTooLarge);
    EXPECT_EQ(mapProblemCount, 1);
    EXPECT_EQ(mapProblems[0].line, 0);
}
#endif

// --- The example maps ----------------------------------------------------

struct ExampleCase {
    // A bare file name; examplePath puts the folder in front.
    const char *file;
    int channel;
    int note;
    int expected;
};

// Negative harmony in G turns around 70.5, so 67 becomes 141 - 67 = 74 and then 62, the nearer
// octave. Around middle C, 121 becomes 120 - 121 = -1, which folds up to 11.
const ExampleCase kExamples[] = {
    {"defaults.txt", 1, 60, 67},
    {"defaults.txt", 1, 0, 127},
    {"defaults.txt", 5, 127, 0},
    {"defaults.txt", 6, 60, 71},
    {"defaults.txt", 9, 119, 108},
    {"defaults.txt", 6, 121, 0},
    {"defaults.txt", 10, 36, 36},
    {"defaults.txt", 16, 127, 127},
    // Negative harmony in G: G <-> D, B <-> Bb, C <-> A, E <-> F, nearest octave.
    {"negative-harmony-g.txt", 1, 67, 62},  // G4 -> D4
    {"negative-harmony-g.txt", 1, 62, 67},  // D4 -> G4
    {"negative-harmony-g.txt", 2, 71, 70},  // B4 -> Bb4
    {"negative-harmony-g.txt", 3, 74, 79},  // D5 -> G5
    {"negative-harmony-g.txt", 9, 72, 69},  // C5 -> A4
    {"negative-harmony-g.txt", 16, 64, 65}, // E4 -> F4
    {"negative-harmony-g.txt", 11, 66, 63}, // F#4 -> Eb4
    {"negative-harmony-g.txt", 10, 36, 36}, // the kick drum stays
    {"negative-harmony-g.txt", 10, 42, 42},
    // Around middle C: n -> 120 - n.
    {"mirror-middle-c.txt", 1, 60, 60},
    {"mirror-middle-c.txt", 4, 64, 56},
    {"mirror-middle-c.txt", 7, 72, 48},
    {"mirror-middle-c.txt", 16, 0, 120},
    {"mirror-middle-c.txt", 1, 127, 5},
    {"mirror-middle-c.txt", 1, 121, 11},
    {"mirror-middle-c.txt", 10, 38, 38},
    // D dorian around F4.
    {"d-dorian.txt", 1, 62, 69},
    {"d-dorian.txt", 1, 64, 67},
    {"d-dorian.txt", 2, 65, 65},
    {"d-dorian.txt", 9, 71, 60},
    {"d-dorian.txt", 11, 74, 57},
    {"d-dorian.txt", 16, 66, 64},
    {"d-dorian.txt", 10, 62, 62},
    // Acoustic to electronic drums; everything else built in.
    {"drum-remap.txt", 10, 35, 36},
    {"drum-remap.txt", 10, 38, 40},
    {"drum-remap.txt", 10, 42, 44},
    {"drum-remap.txt", 10, 49, 57},
    {"drum-remap.txt", 10, 51, 59},
    {"drum-remap.txt", 10, 36, 36},
    {"drum-remap.txt", 1, 60, 67},
    {"drum-remap.txt", 6, 60, 71},
};

std::string examplePath(const char *file) {
    // The two are joined as they are, so the folder passed by the build has to end with a slash.
    return std::string(NOTEFLIP_EXAMPLE_MAPS) + file;
}

TEST(MapExamples, EachGivesTheNotesWorkedOutByHand) {
    for (const ExampleCase &c : kExamples) {
        // The file is loaded anew for each case, so a case does not depend on the one before it.
        ASSERT_EQ(loadMapFile(image, examplePath(c.file).c_str(), nullptr), MapOk)
            << c.file << ": " << problemText(0);
        EXPECT_EQ(entry(c.channel, c.note), c.expected)
            << c.file << " channel " << c.channel << " note " << c.note;
    }
}

TEST(MapExamples, TheDefaultsWrittenOutAreTheBuiltInMap) {
    ASSERT_EQ(loadMapFile(image, examplePath("defaults.txt").c_str(), nullptr), MapOk);
    // NoteMap is global, so it is built again here and the comparison does not rest on what
    // earlier code left in it.
    resetNoteMap();
    fillDefaultNoteMap();
    // The whole image is compared, so the reserve has to agree as well as the rows.
    EXPECT_EQ(std::memcmp(image, NoteMap, kNoteMapSize), 0);
}

// --- Descriptions --------------------------------------------------------

char shown[kMapShowMax];
// A second image, so that the map compiled from the description can be compared with the first,
// which stays as it was.
unsigned char again[kNoteMapSize];

// Shows image, compiles what was shown, and compares the rows.
void expectShowCompilesBack(const char *what) {
    // A failed ASSERT leaves just this helper, and the calling test goes on with its next map.
    ASSERT_GT(showMap(image, shown, sizeof shown), 0) << what;
    startMapImage(again);
    ASSERT_EQ(compileMapText(again, shown), 0) << what << ":\n" << shown << problemText(0);
    // Entries are compared by their low 7 bits, because image may hold raw bytes with the high bit
    // set. The reserve is left out, as the description does not carry it.
    for (int i = 0; i < kNoteMapEntries; ++i)
        ASSERT_EQ(again[i], image[i] & 0x7F) << what << " entry " << i << ":\n" << shown;
}

TEST(MapShow, TheBuiltInMapReadsAsItsRules) {
    startMapImage(image);
    ASSERT_GT(showMap(image, shown, sizeof shown), 0);
    // Channels with equal rows share a line, and the text has to match to the letter, comments
    // included.
    EXPECT_STREQ(shown, "1-5: mirror D#4/E4  # around 63.5: n becomes 127 - n\n"
                        "6-9: default  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)\n"
                        "10-16: keep\n");
}

TEST(MapShow, RulesAreNamedAndNearMissesListTheirExceptions) {
    // "all" gives every row first, and the later lines then replace single ones. Channel 8's rule
    // comes back under another name: Eb4 is 63, its axis is 63 + 3.5 = 66.5, and "wide" makes it
    // the plain mirror between F#4 and G4.
    ASSERT_EQ(compile("all: negative G\n"
                      "10: keep\n"
                      "10: map 35=36 38=40\n"
                      "3: transpose -5\n"
                      "4: mirror 60\n"
                      "5: scale-mirror A harmonic-minor E4\n"
                      "6: octave-mirror\n"
                      "7: default\n"
                      "7: map C4=C#4\n"
                      "8: negative Eb wide\n"),
              0);
    ASSERT_GT(showMap(image, shown, sizeof shown), 0);
    EXPECT_STREQ(shown, "1-2,9,11-16: negative G  # the same as negative Db\n"
                        "3: transpose -5\n"
                        "4: mirror C4  # around 60: n becomes 120 - n\n"
                        "5: scale-mirror A harmonic-minor E4\n"
                        "6: octave-mirror\n"
                        "7: default  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)\n"
                        "7: map C4=C#4\n"
                        "8: mirror F#4/G4  # around 66.5: n becomes 133 - n\n"
                        "10: keep\n"
                        "10: map B1=C2 D2=E2\n");
}

TEST(MapShow, ARowNoRuleGivesIsListedAnOctaveALine) {
    startMapImage(image);
    std::mt19937 random(20261220);
    // Channel 3's row starts at 2 * 128. Its neighbours keep their built-in rows, so they are
    // still shown as rules.
    for (int n = 0; n < kNotesPerChannel; ++n)
        image[2 * kNotesPerChannel + n] = static_cast<unsigned char>(random() % 128);
    int length = showMap(image, shown, sizeof shown);
    ASSERT_GT(length, 0);
    int tableLines = 0;
    // The newline in the pattern ties a match to the start of a line; the description opens with
    // channel 1, so no line of channel 3 is missed. Stepping p by one keeps the same match from
    // being found again.
    for (const char *p = shown; (p = std::strstr(p, "\n3: map ")) != nullptr; ++p)
        ++tableLines;
    EXPECT_EQ(tableLines, 11); // 10 octaves of twelve and the 8 notes of the eleventh
    EXPECT_NE(std::strstr(shown, "# no rule gives this row"), nullptr);
    expectShowCompilesBack("one random row");
}

TEST(MapShow, EveryExampleAndRandomMapsCompileBackFromTheirDescription) {
    const char *files[] = {"defaults.txt", "negative-harmony-g.txt", "mirror-middle-c.txt",
                           "d-dorian.txt", "drum-remap.txt"};
    for (const char *file : files) {
        ASSERT_EQ(loadMapFile(image, examplePath(file).c_str(), nullptr), MapOk) << file;
        expectShowCompilesBack(file);
    }
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kNoteMapSize; ++i)
            image[i] = static_cast<unsigned char>(random());
        expectShowCompilesBack("random bytes, high bits set");
    }
}

TEST(MapShow, ATooSmallBufferIsRefused) {
    startMapImage(image);
    char small[20];
    // A description cut short would compile to another map, so the result is -1 here, where
    // formatMapProblem would give the part that fits.
    EXPECT_EQ(showMap(image, small, sizeof small), -1);
}

} // namespace
