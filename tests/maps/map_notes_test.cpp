// Notes by number and by name, and folding into the keyboard.
#include "map_testing.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Runs note texts through parseNote, numbers through noteName, and numbers inside and outside the
// keyboard through foldNote. A kNotes row holds a text, the error it must give and its note, which
// is compared only when the error is MapOk. The name test also feeds noteName's output back to
// parseNote, so the two have to agree.
struct NoteCase {
    const char *text;
    int error;
    int note;
};

// The octave goes with the letter, before the accidental moves it: B#3 is 59 + 1 = 60 and Cb4 is
// 60 - 1 = 59. c4 parses, but CB4 does not: a flat is a lowercase b.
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
        int note = -1;
        int length = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(parseNote(c.text, length, note), c.error) << c.text;
        if (c.error == MapOk) {
            EXPECT_EQ(note, c.note) << c.text;
        }
    }
}

TEST(MapNotes, NamesUseSharpsAndOctavesFromMinusOne) {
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
    for (int n = 0; n < 128; ++n) {
        char name[kNoteNameSize];
        noteName(n, name);
        int back = -1;
        ASSERT_EQ(parseNote(name, static_cast<int>(std::strlen(name)), back), MapOk) << name;
        EXPECT_EQ(back, n) << name;
    }
}

TEST(MapNotes, FoldingMovesByOctavesIntoTheKeyboard) {
    // Whole octaves only: -13 needs two up to reach 11, and 140 two down to reach 116, since one
    // leaves it at 128.
    const int cases[][2] = {{-1, 11},   {-12, 0},   {-13, 11},  {-127, 5}, {128, 116}, {131, 119},
                            {139, 127}, {140, 116}, {254, 122}, {0, 0},    {127, 127}};
    for (const auto &c : cases)
        EXPECT_EQ(foldNote(c[0]), c[1]) << c[0];
}

} // namespace
