// Descriptions: the rules they name, and maps that compile back from them.
#include "map_testing.h"
#include "maps/map_search.h"
#include "random_rules.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace {

// Has showMap describe maps as rule text, then checks that text literally or by compiling it back.
// The tests share image and maps: compile, startMapImage or loadMapFile fills image, showMap
// writes shown, and expectShowCompilesBack compiles shown into again and compares the two. The
// last part checks findRowRules against PlainSearch, which tries the rules one by one; plainMatch
// adds the channel's built-in row to that search, and sameMatch decides whether both answers
// agree.
char shown[kMapShowMax];
unsigned char again[kNoteMapSize];

// Shows image, compiles what was shown, and compares the rows.
void expectShowCompilesBack(const char *what) {
    // A failed ASSERT leaves only this helper, so the calling test goes on; what tells which map
    // it was.
    ASSERT_GT(showMap(maps, image, shown, sizeof shown), 0) << what;
    // Starts from the built-in rows, not from image, so a changed row that the description leaves
    // out shows up as a difference.
    startMapImage(again);
    ASSERT_EQ(compileMapText(maps, again, shown), 0) << what << ":\n" << shown << problemText(0);
    // image may carry bit 7, as the random bytes do, while compiled entries are plain notes, so
    // only the low seven bits are compared.
    for (int i = 0; i < kNoteMapEntries; ++i)
        ASSERT_EQ(again[i], image[i] & 0x7F) << what << " entry " << i << ":\n" << shown;
}

TEST(MapShow, TheBuiltInMapReadsAsItsRules) {
    startMapImage(image);
    maps.bends = std::nullopt; // as at the start of notemap, which compiles nothing for it
    maps.mpe = std::nullopt;
    ASSERT_GT(showMap(maps, image, shown, sizeof shown), 0);
    EXPECT_STREQ(shown, "1-5: mirror D#4/E4  # around 63.5: n becomes 127 - n\n"
                        "6-9: default  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)\n"
                        "10-16: keep\n");
}

TEST(MapShow, RulesAreNamedAndNearMissesListTheirExceptions) {
    // The description need not repeat the source. Negative Eb wide swaps Eb4 and Bb4, 63 + 70 =
    // 133, which is the plain mirror around 66.5. Notes 35=36 and 38=40 come back as B1=C2 and
    // D2=E2. Later lines override "all", so channels 1-2, 9 and 11-16 are left to share one line.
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
    ASSERT_GT(showMap(maps, image, shown, sizeof shown), 0);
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
    for (int n = 0; n < kNotesPerChannel; ++n)
        image[2 * kNotesPerChannel + n] = static_cast<unsigned char>(random() % 128);
    int length = showMap(maps, image, shown, sizeof shown);
    ASSERT_GT(length, 0);
    int tableLines = 0;
    // Channels 1-2 are shown before this row, so each of its lines follows a newline; ++p steps
    // past a match to find the next.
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
        ASSERT_EQ(loadMapFile(maps, image, examplePath(file).c_str(), nullptr), MapOk) << file;
        expectShowCompilesBack(file);
    }
    std::mt19937 random(5);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < kNoteMapSize; ++i)
            image[i] = static_cast<unsigned char>(random());
        expectShowCompilesBack("random bytes, high bits set");
    }
}

TEST(MapShow, ABendsLineIsShownFirstAndCompilesBack) {
    // The bends line is compiled last but has to be shown first.
    ASSERT_EQ(compile("10: keep\nbends: follow\n"), 0);
    ASSERT_GT(showMap(maps, image, shown, sizeof shown), 0);
    EXPECT_STREQ(shown, "bends: follow\n"
                        "1-5: mirror D#4/E4  # around 63.5: n becomes 127 - n\n"
                        "6-9: default  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)\n"
                        "10-16: keep\n");
    expectShowCompilesBack("a map with a bends line");
    // The helper compiled into the same maps, so this is the choice held after the description was
    // read back.
    EXPECT_EQ(maps.bends, BendsChoice::Follow);
}

TEST(MapShow, ATooSmallBufferIsRefused) {
    startMapImage(image);
    char small[20];
    // The first line of the built-in description alone is longer than 20 characters; the answer is
    // -1, not a length.
    EXPECT_EQ(showMap(maps, image, small, sizeof small), -1);
}

// --- The closest rule, against trying every rule in turn ------------------

// Every rule in the order findRowRules promises, each tried note by note:
// slow and plain, so that a count that rules a family out wrongly shows.
struct PlainSearch {
    const unsigned char *row;
    RowMatch best;

    void tryRule(const MapRule &rule) {
        int misses = 0;
        // Stops as soon as the rule can no longer beat the best one. Channel 0 serves for every
        // row here, because the default rule, which differs by channel, is compared in plainMatch.
        for (int n = 0; n < kNotesPerChannel && misses < best.misses; ++n)
            if (ruleEntry(rule, 0, n) != (row[n] & 0x7F)) ++misses;
        // Strictly fewer misses are needed, so on a tie the rule tried first stays. The order in
        // tryEveryRule is therefore part of the expected answer.
        if (misses < best.misses) best = RowMatch{rule, misses};
    }

    void tryEveryRule() {
        tryRule(MapRule{RuleKeep, 0, 0, 0, MapMode{}, 0});
        // twice is the sum of a note and its mirror image, split into the two axis notes: 127
        // gives 63 and 64, 120 gives 60 and 60.
        for (int twice = 0; twice <= 254; ++twice)
            tryRule(MapRule{RuleMirror, twice / 2, twice - twice / 2, 0, MapMode{}, 0});
        tryRule(MapRule{RuleOctaveMirror, 0, 0, 0, MapMode{}, 0});
        // Amount 0 is left out because it would equal keep. For each size, up is tried before
        // down.
        for (int amount = 1; amount <= 127; ++amount) {
            tryRule(MapRule{RuleTranspose, 0, 0, 0, MapMode{}, amount});
            tryRule(MapRule{RuleTranspose, 0, 0, 0, MapMode{}, -amount});
        }
        // Six tonics cover all twelve, since tonics six semitones apart give the same row. The
        // notes of a pair add up to 2 * tonic + 7 modulo 12: G (7) gives 21 and Db (1) gives 9,
        // both 9.
        for (int tonic : {0, 7, 2, 5, 9, 10})
            tryRule(MapRule{RuleNegative, 0, 0, tonic, MapMode{}, 0});
        for (int m = 0; m < kModeCount; ++m)
            for (int tonic = 0; tonic < 12; ++tonic)
                for (int low = 0; low <= 127; ++low) {
                    // An axis is either a scale note or the gap up to the next one. In D dorian,
                    // low 69 gives A4 alone and then A4/B4; low 70 is not in the scale and is
                    // skipped. A next note above 127 gives no gap axis.
                    MapMode mode = modeAt(m);
                    int degree = scaleDegree(low, tonic, mode);
                    if (degree == kNotInScale) continue;
                    tryRule(MapRule{RuleScaleMirror, low, low, tonic, mode, 0});
                    int next = scaleNote(degree + 1, tonic, mode);
                    if (next <= 127) tryRule(MapRule{RuleScaleMirror, low, next, tonic, mode, 0});
                }
    }
};

// The bound starts one above kMaxExceptions, so a rule with exactly that many misses is still
// accepted. If none is, the keep rule returned is only a placeholder and misses tells so.
RowMatch plainMatch(const unsigned char *row, int channel) {
    PlainSearch search = {row,
                          RowMatch{MapRule{RuleKeep, 0, 0, 0, MapMode{}, 0}, kMaxExceptions + 1}};
    search.tryEveryRule();
    int builtInMisses = 0;
    for (int n = 0; n < kNotesPerChannel; ++n)
        if ((row[n] & 0x7F) != builtInEntry(channel, n)) ++builtInMisses;
    // The built-in row is compared last and wins only with strictly fewer misses, so a row that is
    // exactly keep on channel 10 is named keep, not default.
    if (builtInMisses < search.best.misses)
        search.best = RowMatch{MapRule{RuleDefault, 0, 0, 0, MapMode{}, 0}, builtInMisses};
    return search.best;
}

bool sameMatch(const RowMatch &a, const RowMatch &b) {
    if (a.misses != b.misses) return false;
    if (a.misses > kMaxExceptions) return true; // no rule, whichever was tried last
    return a.rule.kind == b.rule.kind && a.rule.axisLow == b.rule.axisLow &&
           a.rule.axisHigh == b.rule.axisHigh && a.rule.tonic == b.rule.tonic &&
           a.rule.mode == b.rule.mode && a.rule.amount == b.rule.amount;
}

TEST(MapSearch, FindsTheRuleTryingEveryRuleFinds) {
    std::mt19937 random(8);
    RowMatch found[kNoteMapChannels];
    // Rows of rules with up to 14 notes changed, around the twelve a rule may
    // miss, with the high bits sometimes set; now and then one row copied.
    for (int round = 0; round < 8; ++round) {
        startMapImage(image);
        for (int c = 0; c < kNoteMapChannels; ++c) {
            unsigned char *row = image + c * kNotesPerChannel;
            // In rounds 0, 3 and 6, channels 4, 8, 12 and 16 copy the row before them; c is at
            // least 3 here, so there is one.
            if (round % 3 == 0 && c % 4 == 3) {
                std::memcpy(row, row - kNotesPerChannel, kNotesPerChannel);
                continue;
            }
            // Every other row a scale mirror, the family with most rules,
            // nine to fourteen notes changed.
            MapRule rule = randomRule(random, c % 2 == 1 ? RuleScaleMirror : -1);
            ruleRow(rule, c, row);
            // Odd c gets 9 to 14 changes, even c 0 to 14. A position can be drawn twice or receive
            // the note it had, so the real misses may be fewer.
            int changes = static_cast<int>(c % 2 == 1 ? 9 + random() % 6 : random() % 15);
            for (; changes > 0; --changes)
                row[random() % 128] = static_cast<unsigned char>(random() % 256);
        }
        // The search takes all the rows in one call, while plainMatch below sees one row at a
        // time, so an error in carrying a result between rows would show.
        findRowRules(maps.search, image, found);
        for (int c = 0; c < kNoteMapChannels; ++c) {
            RowMatch plain = plainMatch(image + c * kNotesPerChannel, c);
            char a[64];
            char b[64];
            ruleText(found[c].rule, a, sizeof a);
            ruleText(plain.rule, b, sizeof b);
            EXPECT_TRUE(sameMatch(found[c], plain))
                << "round " << round << " channel " << c + 1 << ": found " << a << " missing "
                << found[c].misses << ", trying every rule " << b << " missing " << plain.misses;
        }
    }
}

} // namespace
