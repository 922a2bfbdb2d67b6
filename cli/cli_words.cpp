#include "cli/cli_words.h"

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
// "（シンボリックリンクです。置き換えるのはリンクで、リンク先のファイルはそのまま
// 残ります）" in Shift-JIS: "A symbolic link. What is replaced is the link; the
// file it points to stays as it is."
const char kLinkNoteJapanese[] =
    "\x81\x69\x83\x56\x83\x93\x83\x7B\x83\x8A\x83\x62\x83\x4E\x83\x8A\x83\x93\x83\x4E"
    "\x82\xC5\x82\xB7\x81\x42\x92\x75\x82\xAB\x8A\xB7\x82\xA6\x82\xE9\x82\xCC\x82\xCD"
    "\x83\x8A\x83\x93\x83\x4E\x82\xC5\x81\x41\x83\x8A\x83\x93\x83\x4E\x90\xE6\x82\xCC"
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x8E\x63"
    "\x82\xE8\x82\xDC\x82\xB7\x81\x6A";

const char kLinkReplaced[] = "; a symbolic link was replaced, not the file it named";
