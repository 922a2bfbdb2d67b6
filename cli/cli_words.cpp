#include "cli/cli_words.h"

#include "job/song_name.h"

const char kAnswerHint[] = " [y/N] ";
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
