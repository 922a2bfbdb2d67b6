#include "maps/map_problems.h"

#include "texts/languages.h"

#include <cstdio>
#include <cstring>

namespace {

// Texts, not pointers to them: the table holds no address to relocate.
constexpr char kErrorTexts[MapErrorCount][112] = {
    "no problem",
    "expected CHANNELS: RULE, such as 1-5: mirror 63.5",
    "no channels before the colon",
    "not a channel (1 to 16, a range such as 1-5, a list such as 1,3,7-9, or all)",
    "channel out of range (MIDI channels are 1 to 16)",
    "the channel range runs backwards",
    "no rule after the colon",
    "unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map)",
    ("the rule needs more: mirror AXIS, negative KEY, transpose N, scale-mirror KEY MODE AXIS, "
     "map FROM=TO"),
    "unexpected text after the rule",
    "not a note (a number 0 to 127, or a name such as C4, F#3, Bb5)",
    "note out of range (0 to 127, C-1 to G9)",
    "not an axis (a note, a midpoint such as 63.5, or two notes such as Eb4/E4)",
    "unknown key (a note letter with # or b, and m for minor: C, F#, Bb, Ebm)",
    "unknown mode (major, minor, dorian, phrygian, lydian, mixolydian, locrian, harmonic-minor)",
    "the axis is not a note of the scale",
    "the two axis notes are not neighbours in the scale",
    "not a transposition (a whole number of half steps from -127 to 127)",
    "expected FROM=TO, such as 35=36",
    "line too long (at most 4,095 characters)",
    "a byte that text does not hold (a binary map is exactly 4,096 bytes long)",
    "cannot open",
    "cannot read",
    "too large for a text map (at most 1,048,576 bytes)",
    "not a pitch-bend choice (bends: mirror, keep or follow)",
    "not an MPE choice (mpe: auto, off, lower or upper)",
    "UTF-16 text: save it as UTF-8",
    "a folder, not a map file",
    "not a regular file (a FIFO, a device or a socket): only a file is read as a map",
};

// Indexed by the same error number as the English table, so an entry added or moved in one must be
// added or moved in the other. The rows are wider because kana and kanji take three bytes each in
// UTF-8.
constexpr char kErrorTextsJapanese[MapErrorCount][160] = {
    "問題はありません",
    "CHANNELS: RULE の形ではありません（例：1-5: mirror 63.5）",
    "コロンの前にチャンネルがありません",
    "チャンネルではありません（1 から 16、1-5 のような範囲、1,3,7-9 のような並び、または all）",
    "チャンネルが範囲外です（MIDI のチャンネルは 1 から 16）",
    "チャンネルの範囲が逆になっています",
    "コロンの後にルールがありません",
    ("不明なルールです（keep, default, mirror, octave-mirror, negative, transpose, "
     "scale-mirror, map）"),
    ("ルールの引数が足りません（mirror AXIS, negative KEY, transpose N, "
     "scale-mirror KEY MODE AXIS, map FROM=TO）"),
    "ルールの後に余分な文字があります",
    "ノートではありません（0 から 127 の数、または C4, F#3, Bb5 のような名前）",
    "ノートが範囲外です（0 から 127、C-1 から G9）",
    "軸ではありません（ノート、63.5 のような中間点、または Eb4/E4 のような 2 つのノート）",
    "不明な調です（音名に # か b、短調には m を付けます：C, F#, Bb, Ebm）",
    "不明な旋法です（major, minor, dorian, phrygian, lydian, mixolydian, locrian, harmonic-minor）",
    "軸が音階の音ではありません",
    "軸の 2 つの音が音階の中で隣り合っていません",
    "移調ではありません（-127 から 127 までの半音の数）",
    "FROM=TO の形ではありません（例：35=36）",
    "行が長すぎます（最大 4,095 文字）",
    "テキストにはないバイトがあります（バイナリのマップはちょうど 4,096 バイトです）",
    "開けません",
    "読み込めません",
    "テキストマップとしては大きすぎます（最大 1,048,576 バイト）",
    "ピッチベンドの指定ではありません（bends: mirror, keep, follow のいずれか）",
    "MPE の指定ではありません（mpe: auto, off, lower, upper のいずれか）",
    "UTF-16 のテキストです（UTF-8 で保存し直してください）",
    "フォルダーです（マップのファイルではありません）",
    "通常のファイルではありません（FIFO、デバイス、ソケットはマップとして読みません）",
};

// How a reason joins its text to the system's words or to the word quoted.
// Made when asked for, so that no table of pointers is kept.
struct ReasonWords {
    // Picks the table of error texts; the two formats below must each keep exactly one %s, as they
    // are handed to snprintf with one argument.
    bool japanese;
    const char *systemText; // %s the system's words
    const char *word;       // %s the word
};

// A language other than Japanese gets the English words.
ReasonWords reasonWordsIn(int language) {
    if (language == kLanguageJapanese) return {true, "：%s", "：「%s」"};
    return {false, ": %s", ": \"%s\""};
}

const char *errorTextIn(int error, const ReasonWords &words) {
    // Keeps a number outside the tables from being used as an index.
    if (error < 0 || error >= MapErrorCount)
        return words.japanese ? "不明な問題です" : "unknown problem";
    return words.japanese ? kErrorTextsJapanese[error] : kErrorTexts[error];
}

// "TEXT", and the system's words for why when it gave a reason.
int formatFileReasonWith(int error, const char *systemText, const ReasonWords &words, char *text,
                         int size) {
    int n = std::snprintf(text, static_cast<size_t>(size), "%s", errorTextIn(error, words));
    // Appends only when the first text fitted whole, so size - n is at least 1. The result may
    // still be size or more, which the callers cut down.
    if (systemText && n >= 0 && n < size)
        n += std::snprintf(text + n, static_cast<size_t>(size - n), words.systemText, systemText);
    return n;
}

int formatFileReason(const MapProblem &problem, const ReasonWords &words, char *text, int size) {
    // The system's words are looked up only for a nonzero errno value and used at once, since a
    // later strerror call may overwrite them.
    return formatFileReasonWith(
        problem.error, problem.systemError != 0 ? std::strerror(problem.systemError) : nullptr,
        words, text, size);
}

// "TEXT", and the word quoted when there is one.
int formatLineReason(const MapProblem &problem, const ReasonWords &words, char *text, int size) {
    // An unknown mode typed as majr ends in : "majr"; an empty word adds neither colon nor quotes.
    int n = std::snprintf(text, static_cast<size_t>(size), "%s", errorTextIn(problem.error, words));
    if (problem.word[0] != '\0' && n >= 0 && n < size)
        n += std::snprintf(text + n, static_cast<size_t>(size - n), words.word, problem.word);
    return n;
}

} // namespace

// The text returned lies in a constant table, so it stays valid and is not to be freed.
const char *mapErrorText(int error) {
    return errorTextIn(error, reasonWordsIn(kLanguageEnglish));
}

int formatMapProblemReason(const MapProblem &problem, int language, char *text, int size) {
    ReasonWords words = reasonWordsIn(language);
    int n = problem.line == 0 ? formatFileReason(problem, words, text, size)
                              : formatLineReason(problem, words, text, size);
    if (n < 0) n = 0;
    // Returns the characters really in text, without the NUL: with a size of 100 and a reason of
    // 140, that is 99. The size must be at least 1.
    return n < size ? n : size - 1;
}

int formatMapFileProblem(const char *path, int error, const char *systemText, char *text,
                         int size) {
    int n = std::snprintf(text, static_cast<size_t>(size), "%s: ", path);
    if (n < 0) n = 0;
    // A path that fills the buffer ends here; going on would pass a size of zero or less, and a
    // negative one turns huge as a size_t.
    if (n >= size) return size - 1;
    int m = formatFileReasonWith(error, systemText, reasonWordsIn(kLanguageEnglish), text + n,
                                 size - n);
    n += m < 0 ? 0 : m;
    return n < size ? n : size - 1;
}

// "PATH: " or "PATH:LINE:COLUMN: ", then the reason.
int formatMapProblem(const MapProblem &problem, const char *path, char *text, int size) {
    int n = problem.line == 0 ? std::snprintf(text, static_cast<size_t>(size), "%s: ", path)
                              : std::snprintf(text, static_cast<size_t>(size), "%s:%d:%d: ", path,
                                              problem.line, problem.column);
    if (n < 0) n = 0;
    if (n >= size) return size - 1;
    return n + formatMapProblemReason(problem, kLanguageEnglish, text + n, size - n);
}

void clearMapProblems(MapProblems &problems) {
    // The old entries stay in the list until overwritten, so count must be looked at before an
    // entry is read.
    problems.count = 0;
}

void addMapProblem(MapProblems &problems, int error, int line, int column, const char *word,
                   int wordLength) {
    // The first problems are the ones kept, which the loaders rely on when they return the error
    // of list[0]. Later ones are only counted, so count can pass kMaxMapProblems and a reader of
    // the list must stop at the smaller of the two.
    if (problems.count < kMaxMapProblems) {
        MapProblem &problem = problems.list[problems.count];
        problem.error = error;
        problem.line = line;
        problem.column = column;
        problem.systemError = 0;
        // Leaves room for three dots and the NUL. Were kMapWordMax 32, a word of 30 bytes would be
        // kept whole and one of 31 cut to 28 and the dots. The word needs no NUL of its own, but
        // wordLength must not be negative.
        int keep = wordLength < kMapWordMax - 1 ? wordLength : kMapWordMax - 4;
        std::memcpy(problem.word, word, static_cast<size_t>(keep));
        // A word cut short says so, so that nobody looks for it as it stands.
        if (keep < wordLength) {
            std::memcpy(problem.word + keep, "...", 3);
            keep += 3;
        }
        problem.word[keep] = '\0';
    }
    ++problems.count;
}

void addMapFileProblem(MapProblems &problems, int error, int systemError) {
    addMapProblem(problems, error, 0, 0, "", 0);
    // The call above has already raised count and set systemError to 0, so the new entry is at
    // count - 1. When the list was full nothing was stored, and that index would lie past its end.
    if (problems.count <= kMaxMapProblems)
        problems.list[problems.count - 1].systemError = systemError;
}
