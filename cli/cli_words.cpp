#include "cli/cli_words.h"

#include "job/job_texts.h"
#include "job/song_name.h"

#include <cstdio>

const char kAnswerHint[] = " [y/N] ";
const char kSkippedFolder[] = "a folder; -r flips the .mid files below it";
const char kKeptAnsweredNo[] = "answered No";
const char kKeptNoClobber[] = "--no-clobber";

void formatSkipped(const char *name, const char *reason, char *text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s: skipped (%s)", name, reason);
}

void formatKept(const char *name, const char *reason, char *text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s: kept (%s)", name, reason);
}
const char kStreamTakesOneFile[] = "standard output takes one FILE";
const char kFileTakesOneFile[] = "-o FILE takes one FILE; -o DIR/ takes many";
const char kStdinNotToFolder[] = "a song from standard input needs -o FILE or -o -, not -o DIR/";
const char kStdinIsTerminal[] =
    "standard input is a terminal, not a song; use: noteflip - < in.mid > out.mid";
const char kStdoutIsTerminal[] = "standard output is a terminal; send the song to a file "
                                 "(> out.mid) or a pipe, or name one with -o FILE";

const char *skipReason(int shape) {
    switch (shape) {
    case SongNameNoExtension: return "no three-letter extension such as .mid; see noteflip --help";
    case SongNameSong: return nullptr;
    default: return "not a .mid name";
    }
}

// Said after the output's name when it is a symbolic link, so that the
// question names what will be replaced: the link, not the file it names.
const char kLinkNoteEnglish[] =
    " (a symbolic link: the link is replaced, the file it names is left as it is)";
// "A symbolic link. What is replaced is the link; the file it points to stays
// as it is."
const char kLinkNoteJapanese[] =
    "（シンボリックリンクです。置き換えるのはリンクで、リンク先のファイルはそのまま残ります）";

const char *linkNote(int language) {
    return language == kLanguageJapanese ? kLinkNoteJapanese : kLinkNoteEnglish;
}

const char kLinkReplaced[] = "; a symbolic link was replaced, not the file it named";
