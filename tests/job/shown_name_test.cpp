// Names as the programs' lines show them: escapes for what would drive the
// terminal or break the line, everything else byte for byte.
#include "job/shown_name.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string shown(const std::string &name, int encoding, int size = 256) {
    char text[256];
    int length = formatShownName(name.c_str(), encoding, text, size);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text))) << name;
    return text;
}

TEST(ShownName, EscapesWhatTheEncodingCannotShowAndNothingElse) {
    const struct {
        const char *name;
        int encoding;
        const char *shown;
    } cases[] = {
        {"song.mid", ShownUtf8, "song.mid"},
        {"my songs/a b.mid", ShownAscii, "my songs/a b.mid"},
        {"\xE8\xA1\xA8.mid", ShownUtf8, "\xE8\xA1\xA8.mid"}, // 表.mid
        {"\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mid", ShownUtf8,
         "\xD0\xBF\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mid"},            // песня.mid
        {"\xF0\x9F\x8E\xB5.mid", ShownUtf8, "\xF0\x9F\x8E\xB5.mid"}, // U+1F3B5, four bytes
        {"a\x1B[31mRED\x1B[0m\nfake line.mid", ShownUtf8, "a\\033[31mRED\\033[0m\\nfake line.mid"},
        {"tab\there.mid", ShownUtf8, "tab\\there.mid"},
        {"\a\b\v\f\r\x01\x1F\x7F", ShownUtf8, "\\a\\b\\v\\f\\r\\001\\037\\177"},
        {"C:\\Songs\\tune.mid", ShownAscii, "C:\\Songs\\tune.mid"}, // backslashes as they are
        // Bytes that are no UTF-8: Latin-1, a stray continuation, a sequence
        // cut short, overlong forms, a surrogate, past U+10FFFF, 0xFF.
        {"caf\xE9.mid", ShownUtf8, "caf\\351.mid"},
        {"\x80x", ShownUtf8, "\\200x"},
        {"\xE8\xA1", ShownUtf8, "\\350\\241"},
        {"\xC0\xAF\xE0\x80\xAF", ShownUtf8, "\\300\\257\\340\\200\\257"},
        {"\xED\xA0\x80", ShownUtf8, "\\355\\240\\200"},
        {"\xF4\x90\x80\x80", ShownUtf8, "\\364\\220\\200\\200"},
        {"\xFF", ShownUtf8, "\\377"},
        {"\xC2\x9B"
         "2J",
         ShownUtf8, "\\302\\2332J"},         // U+009B, CSI in some terminals
        {"\xC2\xA0", ShownUtf8, "\xC2\xA0"}, // U+00A0 is a character
        // ASCII shows no byte from 0x80 up.
        {"\xE8\xA1\xA8.mid", ShownAscii, "\\350\\241\\250.mid"},
        {"\x95\x5C.mid\x1B", ShownAscii, "\\225\\.mid\\033"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.name, c.encoding), c.shown) << c.shown;
}

TEST(ShownName, ATextTooLongIsCutBeforeAnEscapeOrCharacterThatDoesNotFit) {
    const struct {
        const char *name;
        int size;
        const char *shown;
    } cases[] = {
        {"ab\ncd", 4, "ab"}, // "\n" would need the third and fourth bytes
        {"ab\ncd", 5, "ab\\n"},
        {"a\x1B", 5, "a"},         // \033 takes four
        {"a\xE8\xA1\xA8", 4, "a"}, // 表 whole or not at all
        {"a\xE8\xA1\xA8", 5, "a\xE8\xA1\xA8"},
        {"abc", 1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(c.name, ShownUtf8, c.size), c.shown) << c.size;
    char untouched[2] = {'x', 'y'};
    EXPECT_EQ(formatShownName("abc", ShownUtf8, untouched, 0), 0);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(ShownName, RoomForAnyNameIsFourCharactersAByte) {
    std::string worst(64, '\x1B');
    char text[shownRoom(64)];
    EXPECT_EQ(formatShownName(worst.c_str(), ShownAscii, text, sizeof text), 4 * 64);
}

} // namespace
