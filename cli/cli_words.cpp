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
