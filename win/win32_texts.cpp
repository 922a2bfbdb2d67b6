#include "win/win32_texts.h"

#include "job/job_texts.h"

namespace {

// The words about the song itself go between the output path and the
// question's own message, which stays the job's.
const char *const kEnglish[WindowsTextCount] = {
    "\n\nThis file is the song itself: the original would be replaced by its flip.",
    "A folder, not a song.\nNothing was written.",
    "The file is empty.\nNothing was written.",
    "Not a .mid name: only files named .mid are flipped.\nNothing was written.",
    "The file is read-only, so it is not replaced.\nNothing was written.",
};

// Full-width punctuation throughout, as Japanese text has it.
const char *const kJapanese[WindowsTextCount] = {
    "\n\nこのファイルは元の曲そのものです。元の曲は反転した曲で置き換えられます。",
    "フォルダーです。曲ではありません。\n何も書き込みませんでした。",
    "ファイルが空です。\n何も書き込みませんでした。",
    "名前が .mid ではありません。.mid という名前のファイルだけを反転します。\n"
    "何も書き込みませんでした。",
    "ファイルが読み取り専用のため、置き換えません。\n何も書き込みませんでした。",
};

} // namespace

const char *windowsText(int which, int language) {
    if (which < 0 || which >= WindowsTextCount) return "";
    return language == kLanguageJapanese ? kJapanese[which] : kEnglish[which];
}
