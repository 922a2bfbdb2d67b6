// The Japanese texts are UTF-8 and say word for word what the code page 932
// fixture (japanese_texts_cp932.inc) says: its bytes turned into UTF-8 by the
// system's own converter must be the job's texts.
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "replace/file_replace.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

const char *const kShiftJisTexts[] = {
#include "japanese_texts_cp932.inc"
};

// Code page 932 bytes as UTF-8, or "(no conversion)".
std::string fromShiftJis(const char *bytes) {
#ifdef _WIN32
    wchar_t wide[1024];
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, -1, wide, 1024);
    char utf8[3072];
    int m =
        n > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr) : 0;
    return m > 0 ? std::string(utf8, m - 1) : "(no conversion)";
#else
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "(no conversion)";
    std::string in = bytes;
    char utf8[3072];
    char *from = &in[0];
    char *to = utf8;
    size_t left = in.size();
    size_t room = sizeof utf8;
    size_t done = iconv(converter, &from, &left, &to, &room);
    iconv_close(converter);
    return done == static_cast<size_t>(-1) ? "(no conversion)" : std::string(utf8, to);
#endif
}

// Whether text is well-formed UTF-8: no stray continuation byte, no
// sequence cut short, no overlong form, no surrogate, nothing past U+10FFFF.
bool validUtf8(const std::string &text) {
    static const unsigned long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int more;
        if (lead < 0x80)
            more = 0;
        else if ((lead & 0xE0) == 0xC0)
            more = 1;
        else if ((lead & 0xF0) == 0xE0)
            more = 2;
        else if ((lead & 0xF8) == 0xF0)
            more = 3;
        else
            return false;
        if (i + more >= text.size()) return false;
        unsigned long code = lead & (0x7F >> more);
        for (int k = 1; k <= more; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        if (code < kSmallest[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// The job's Japanese texts, in the order of the fixture: the question, its
// caption, the save steps (the last for any other step), the sentences.
std::vector<std::string> japaneseTexts() {
    std::vector<std::string> texts = {kReplaceMessageJapanese, kQuestionCaption};
    for (int step = ReplaceResolve; step <= ReplaceMode + 1; ++step)
        texts.push_back(saveStepWordsIn(step, kLanguageJapanese));
    FailureSentences s = failureSentences(kLanguageJapanese);
    for (const char *text : {s.cannotOpen, s.cannotRead, s.tooShort, s.tooLargeUntold, s.tooLarge,
                             s.noHeader, s.badChunk, s.noTrack, s.missingTracks, s.headerTooLong,
                             s.headerTooShort, s.tooManyTracks, s.nothingWritten, s.couldNotSave,
                             s.couldNotCreate, s.pathTooLong, s.stoppedShort})
        texts.push_back(text);
    return texts;
}

TEST(JapaneseTexts, AreValidUtf8AndTheWordsTheyWereInShiftJis) {
    std::vector<std::string> texts = japaneseTexts();
    ASSERT_EQ(texts.size(), sizeof kShiftJisTexts / sizeof kShiftJisTexts[0]);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_TRUE(validUtf8(texts[i]));
        EXPECT_EQ(texts[i], fromShiftJis(kShiftJisTexts[i]));
    }
}

TEST(JapaneseTexts, TheCheckerTellsBrokenUtf8) {
    struct Case {
        const char *what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "Replace file ?", true},
        {"a kana", "\xE3\x83\xA1", true},
        {"a Shift-JIS kana", "\x83\x81", false},
        {"a sequence cut short at the end", "\xE3\x83", false},
        {"a sequence cut short by a letter",
         "\xE3\x83"
         "a",
         false},
        {"a stray continuation byte", "a\x80", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"an emoji", "\xF0\x9F\x8E\xB5", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validUtf8(c.bytes), c.valid) << c.what;
}

} // namespace
