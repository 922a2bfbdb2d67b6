// The name rules as every shell meets them: the quote rule, the shape of a
// song's name, and the name its output is saved under.
#include "job/song_name.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string unquoted(const char *argument) {
    size_t length = std::strlen(argument);
    const char *name = unquotedName(argument, length);
    return std::string(name, length);
}

TEST(SongName, TheQuoteRuleDropsTheFirstAndTheLastCharacter) {
    const struct {
        const char *argument, *name;
    } cases[] = {
        {"\"C:\\Music\\a b.mid\"", "C:\\Music\\a b.mid"},
        {"\"a.mid", "a.mi"}, // the last character is taken for the closing quote
        {"\"", ""},
        {"\"\"", ""},
        {"a.mid\"", "a.mid\""}, // only a leading quote counts
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(unquoted(c.argument), c.name) << c.argument;
}

TEST(SongName, TheShapeLooksAtTheDotAndTheMiddleLetterOnly) {
    const struct {
        const char *name;
        SongNameShape shape;
    } cases[] = {
        {"x.mid", SongNameSong},
        {"x.MId", SongNameSong},
        {"a.bin", SongNameSong},
        {"dir.i/x.zip", SongNameSong},
        {"a.mi", SongNameTooShort},
        {"", SongNameTooShort},
        {"song.midi", SongNameNoExtension},
        {"folder", SongNameNoExtension},
        {"a.kar", SongNameNotSong},
        {"a.rmi", SongNameNotSong},
        {"notes.txt", SongNameNotSong},
    };
    for (const auto &c : cases)
        EXPECT_EQ(songNameShape(c.name, std::strlen(c.name)), c.shape) << c.name;
}

TEST(SongName, TheOutputNameEndsInMid) {
    const struct {
        const char *name, *output;
    } cases[] = {
        {"song.mid", "song.MID"},
        {"a.bin", "a.MID"},
        {"dir/x.MId", "dir/x.MID"},
        {"a.mi", "a.mi"}, // too short to be a song's: copied as it is
        {"", ""},
    };
    for (const auto &c : cases) {
        char output[32];
        ASSERT_TRUE(formOutputName(c.name, output, sizeof output)) << c.name;
        EXPECT_STREQ(output, c.output) << c.name;
    }
}

TEST(SongName, TheOutputNameIsFormedInPlaceOrRefusedWhenItDoesNotFit) {
    char name[] = "tune.mid";
    ASSERT_TRUE(formOutputName(name, name, sizeof name));
    EXPECT_STREQ(name, "tune.MID");
    char small[8] = "kept";
    EXPECT_FALSE(formOutputName("tune.mid", small, sizeof small)); // 8 bytes and the NUL
    EXPECT_STREQ(small, "kept");
    char exact[9];
    EXPECT_TRUE(formOutputName("tune.mid", exact, sizeof exact));
}

} // namespace
