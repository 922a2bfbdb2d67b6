// Where the problems of a text map are reported, and what a bad line changes.
#include "map_testing.h"
#include "texts/languages.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// Compiles short text maps and checks what comes back: the count of problems, the problems kept in
// maps.problems, the entries of the rows in image, and the bends and MPE choices in maps. The
// tests share that one context and image through the compile, entry and problemText helpers, so a
// check counts only for the compile just before it. Tables of cases pin down single errors with
// their line, column and quoted word. Random text from fixed seeds then checks the limits that
// hold for any input, and further tests cover the wording in English and Japanese.
struct ProblemCase {
    const char *text;
    int error;
    int line;
    int column;
    const char *word;
};

// Lines and columns count from 1, and a tab is one column. In "1: mirror H4" the rule word fills
// columns 4 to 9, so H4 is at 11. A missing word is reported where it would begin, with an empty
// word: "1: mirror" has 9 characters, so its column is 10. Notes run up to G9 = 127, which puts
// G#9 at 128, out of range. A range in the wrong order is quoted whole, but in "1-17" only the end
// that is out of range is quoted, at column 3.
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
        // ASSERT ends the test here if nothing was reported, since list[0] would then say nothing
        // about this text. At least one is asked for, not exactly one: only the first problem is
        // compared.
        ASSERT_GE(compile(c.text), 1) << c.text;
        EXPECT_EQ(maps.problems.list[0].error, c.error) << c.text << ": " << problemText(0);
        EXPECT_EQ(maps.problems.list[0].line, c.line) << c.text;
        EXPECT_EQ(maps.problems.list[0].column, c.column) << c.text;
        EXPECT_STREQ(maps.problems.list[0].word, c.word) << c.text;
    }
}

TEST(MapProblems, EveryBadLineIsReportedAndChangesNothing) {
    const char *text = "1: transpose 1\n"
                       "2: mirrror C4\n"
                       "1: map 60=61 x=2 70=300\n"
                       "17: keep\n"
                       "3: keep\n";
    ASSERT_EQ(compile(text), 4);
    EXPECT_EQ(maps.problems.list[0].line, 2);
    EXPECT_EQ(maps.problems.list[1].line, 3);
    EXPECT_EQ(maps.problems.list[1].column, 14);
    EXPECT_EQ(maps.problems.list[2].line, 3);
    EXPECT_EQ(maps.problems.list[2].error, MapNoteOutOfRange);
    EXPECT_EQ(maps.problems.list[3].line, 4);
    EXPECT_EQ(entry(1, 60), 61); // line 1 counted; line 3 did not
    EXPECT_EQ(entry(2, 60), 67); // the built-in row
    EXPECT_EQ(entry(3, 60), 60); // line 5 counted
}

TEST(MapProblems, OnlyTheFirstHundredAreKeptButAllAreCounted) {
    // Each line gives exactly one problem, so the problem at index i belongs to line i + 1.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "1: wobble\n";
    EXPECT_EQ(compile(text.c_str()), 150);
    // The last slot still holds the problem of the line with its own number: later problems raise
    // the count but push out none of the earlier ones. Code that walks the list must stop at
    // kMaxMapProblems, not at the count.
    EXPECT_EQ(maps.problems.list[kMaxMapProblems - 1].line, kMaxMapProblems);
}

TEST(MapProblems, TextsNameFileLineColumnAndWord) {
    ASSERT_EQ(compile("\n1: mirrror C4"), 1);
    EXPECT_EQ(problemText(0), "m.txt:2:4: unknown rule (keep, default, mirror, octave-mirror, "
                              "negative, transpose, scale-mirror, map): \"mirrror\"");
    char cut[16];
    // The result is the number of characters written, not the length the whole text would have as
    // with snprintf: 16 bytes hold 15 characters and the closing NUL.
    EXPECT_EQ(formatMapProblem(maps.problems.list[0], "m.txt", cut, sizeof cut), 15);
    EXPECT_STREQ(cut, "m.txt:2:4: unkn");
}

// Lines shaped like rules, from a fixed seed: channels, a colon, a rule word
// and its words, each piece now and then swapped for a wrong or stray one.
std::string tortureText(unsigned seed, std::vector<int> &lineLengths) {
    // No piece in these three lists holds a line feed, so each pass of the loop below makes
    // exactly one line. A new piece with one would put lineLengths out of step with the line
    // numbers.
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
    // The standard fixes the numbers mt19937 gives for a seed, but not those of its distributions.
    // Taking remainders keeps the text of a seed the same with every standard library, so a
    // failing seed can be run again elsewhere.
    std::mt19937 random(seed);
    std::string text;
    for (int n = 0; n < 300; ++n) {
        std::string line = channels[random() % (sizeof channels / sizeof channels[0])];
        // One line in ten, on average, has no colon, so the channels run straight into the rule
        // word.
        if (random() % 10 != 0) line += ": ";
        line += rules[random() % (sizeof rules / sizeof rules[0])];
        for (int w = static_cast<int>(random() % 4); w > 0; --w) {
            // About one word in six is joined to what stands before it, which makes words such as
            // "mirrorC4".
            line += random() % 6 == 0 ? "" : " ";
            line += words[random() % (sizeof words / sizeof words[0])];
        }
        if (random() % 20 == 0) line += "\r";
        // The length is in bytes and taken before the line feed is added, so a CR at the end
        // counts as part of the line.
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
        // The count can pass the size of the list, so only the kept problems are looked at.
        int kept = problems < kMaxMapProblems ? problems : kMaxMapProblems;
        for (int i = 0; i < kept; ++i) {
            const MapProblem &p = maps.problems.list[i];
            ASSERT_GE(p.line, 1) << seed;
            ASSERT_LE(p.line, static_cast<int>(lengths.size())) << seed;
            ASSERT_GE(p.column, 1) << seed << ": " << problemText(i);
            // One past the end is allowed, because a missing word is reported just after the line:
            // "1: mirror" is 9 bytes long and its problem is at column 10.
            ASSERT_LE(p.column, lengths[p.line - 1] + 1) << seed << ": " << problemText(i);
            // The word must end with its NUL inside its array, however long the word in the text
            // was.
            ASSERT_LT(std::strlen(p.word), static_cast<size_t>(kMapWordMax));
        }
        // Whatever was wrong in the text, the rows must still hold playable notes, since the good
        // lines of a map with problems are applied all the same.
        for (int i = 0; i < kNoteMapEntries; ++i)
            ASSERT_LT(image[i], 128) << seed;
        for (int i = kNoteMapEntries; i < kNoteMapSize; ++i)
            ASSERT_EQ(image[i], 0) << seed;
    }
}

TEST(MapProblems, EveryErrorHasATextOfItsOwn) {
    for (int e = 0; e < MapErrorCount; ++e) {
        ASSERT_NE(mapErrorText(e), nullptr) << e;
        // Comparing only with the smaller codes takes each pair once.
        for (int other = 0; other < e; ++other)
            EXPECT_STRNE(mapErrorText(e), mapErrorText(other)) << e << " and " << other;
    }
}

// The page in Japanese tells a map's problems in Japanese: each error its
// own words, the word quoted and the system's words after them.
TEST(MapProblems, EveryErrorHasJapaneseWordsOfItsOwn) {
    std::vector<std::string> texts;
    for (int e = 0; e < MapErrorCount; ++e) {
        // With no system error and an empty word nothing is added to the reason, so the English
        // one must equal the bare mapErrorText.
        MapProblem problem{e, 1, 1, 0, ""};
        char english[256];
        char japanese[256];
        formatMapProblemReason(problem, kLanguageEnglish, english, sizeof english);
        formatMapProblemReason(problem, kLanguageJapanese, japanese, sizeof japanese);
        EXPECT_STREQ(english, mapErrorText(e)) << e;
        EXPECT_STRNE(japanese, "") << e; // a table row forgotten is left empty
        EXPECT_STRNE(japanese, english) << e;
        for (const std::string &other : texts)
            EXPECT_NE(other, japanese) << e;
        texts.push_back(japanese);
    }
}

TEST(MapProblems, AJapaneseReasonQuotesTheWordAndTellsTheSystemsWords) {
    ASSERT_EQ(compile("1: mirrror C4"), 1);
    char text[256];
    formatMapProblemReason(maps.problems.list[0], kLanguageJapanese, text, sizeof text);
    EXPECT_STREQ(text, "不明なルールです（keep, default, mirror, octave-mirror, negative, "
                       "transpose, scale-mirror, map）：「mirrror」");
    formatMapProblemReason(maps.problems.list[0], kLanguageEnglish, text, sizeof text);
    EXPECT_STREQ(text, "unknown rule (keep, default, mirror, octave-mirror, negative, transpose, "
                       "scale-mirror, map): \"mirrror\"");
    // A system error adds the text of strerror after the reason, and the empty word adds no
    // quotes.
    MapProblem unopened{MapCannotOpen, 0, 0, ENOENT, ""};
    formatMapProblemReason(unopened, kLanguageJapanese, text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("開けません：") + std::strerror(ENOENT));
    // MapErrorCount is one past the last error. Such a code must give a general text and not read
    // beyond the table.
    MapProblem unknown{MapErrorCount, 2, 1, 0, ""};
    formatMapProblemReason(unknown, kLanguageJapanese, text, sizeof text);
    EXPECT_STREQ(text, "不明な問題です");
}

TEST(MapProblems, ALineTooLongIsRefusedAndTheNextIsRead) {
    // The spaces alone fill kMapLineMax, so the line is too long before its pair is reached. Had
    // the pair been read, note 60 would be 61 and not the built-in 67.
    std::string text = "1: map" + std::string(kMapLineMax, ' ') + "60=61\n2: keep\n";
    ASSERT_EQ(compile(text.c_str()), 1);
    EXPECT_EQ(maps.problems.list[0].error, MapLineTooLong);
    EXPECT_EQ(entry(1, 60), 67);
    EXPECT_EQ(entry(2, 60), 60);
}

// --- The bends line ------------------------------------------------------

struct BendsCase {
    const char *text;
    std::optional<BendsChoice> bends; // maps.bends after the compile
    int error;                        // of the one problem, or MapOk for none
    int column;                       // of the problem
    const char *word;
};

// A bad line leaves the choice as it was: Keep stands after "bends: wobble", and "keep mirror"
// sets nothing although its first word is good. The word must match whole, so "follower" is not
// taken for follow. "bends:" has 6 characters, so its missing word is at column 7.
const BendsCase kBends[] = {
    {"1: keep\n", std::nullopt, MapOk, 0, ""}, // the map does not say
    {"bends: follow\n", BendsChoice::Follow, MapOk, 0, ""},
    {"  BENDS : Keep  # case-blind, spaces anywhere\n", BendsChoice::Keep, MapOk, 0, ""},
    {"bends: keep\nbends: mirror\n", BendsChoice::Mirror, MapOk, 0, ""}, // the later line wins
    {"bends: keep\nbends: wobble\n", BendsChoice::Keep, MapBadBends, 8, "wobble"},
    {"bends: follower\n", std::nullopt, MapBadBends, 8, "follower"},
    {"bends:\n", std::nullopt, MapBadBends, 7, ""},
    {"bends: keep mirror\n", std::nullopt, MapExtraText, 13, "mirror"},
    {"bends 1: keep\n", std::nullopt, MapBadChannel, 1, "bends"},  // not a channel list
    {"1: bends keep\n", std::nullopt, MapUnknownRule, 4, "bends"}, // nor a rule
};

TEST(MapBends, ALineSetsTheChoiceAndABadOneIsAProblemAtItsWord) {
    for (const BendsCase &c : kBends) {
        int problems = compile(c.text);
        // Checked before the problems, so that bad lines too are shown to leave the right choice.
        EXPECT_EQ(maps.bends, c.bends) << c.text;
        ASSERT_EQ(problems, c.error == MapOk ? 0 : 1) << c.text;
        // Without a problem list[0] says nothing about this text.
        if (c.error == MapOk) continue;
        EXPECT_EQ(maps.problems.list[0].error, c.error) << c.text << ": " << problemText(0);
        EXPECT_EQ(maps.problems.list[0].column, c.column) << c.text;
        EXPECT_STREQ(maps.problems.list[0].word, c.word) << c.text;
    }
}

TEST(MapBends, TheLineChangesNoNoteAndEveryCompileStartsWithout) {
    unsigned char before[kNoteMapSize];
    ASSERT_EQ(compile("1: transpose 2\n"), 0);
    // The next compile writes over the shared image, so the rows are copied first.
    std::memcpy(before, image, sizeof before);
    ASSERT_EQ(compile("1: transpose 2\nbends: follow\n"), 0);
    EXPECT_EQ(std::memcmp(before, image, sizeof before), 0);
    // The same text without its bends line follows one that had it, so a choice carried over from
    // the compile before would show here.
    ASSERT_EQ(compile("1: transpose 2\n"), 0);
    EXPECT_EQ(maps.bends, std::nullopt);
    ASSERT_EQ(compile("bends: sideways\n"), 1);
    EXPECT_EQ(problemText(0),
              "m.txt:1:8: not a pitch-bend choice (bends: mirror, keep or follow): \"sideways\"");
}

TEST(MapMpe, ALineSetsTheChoiceBesideBendsAndABadOneIsAProblem) {
    struct {
        const char *text;
        std::optional<MpeChoice> mpe;
        int problems;
    } cases[] = {
        {"1: keep\n", std::nullopt, 0},
        {"mpe: off\n", MpeChoice::Off, 0},
        {" MPE : Lower\nbends: keep\n", MpeChoice::Lower, 0},
        {"mpe: off\nmpe: auto\n", MpeChoice::Auto, 0},
        {"mpe: on\n", std::nullopt, 1},
        {"mpe:\n", std::nullopt, 1},
    };
    // The cases run on one context, so the nullopt expected of "mpe: on" also shows that the Auto
    // of the case before is gone.
    for (const auto &c : cases) {
        EXPECT_EQ(compile(c.text), c.problems) << c.text;
        EXPECT_EQ(maps.mpe, c.mpe) << c.text;
    }
    ASSERT_EQ(compile("mpe: on\n"), 1);
    EXPECT_EQ(problemText(0),
              "m.txt:1:6: not an MPE choice (mpe: auto, off, lower or upper): \"on\"");
    // The two choices are kept apart: an mpe line after a bends line leaves the bends choice
    // standing.
    ASSERT_EQ(compile("bends: keep\nmpe: off\n"), 0);
    EXPECT_EQ(maps.bends, BendsChoice::Keep);
}

} // namespace
