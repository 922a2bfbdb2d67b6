/*
 * Holds the fixed texts and option tables of the noteflip command line, with the small checks that
 * read its values. The tables are in getopt_long's form, and the checks work on single strings: a
 * worker count, a line that may hold a song, a locale's name. Nothing is printed here: the
 * functions return a verdict or a text, or fill the caller's buffer.
 */
#include "shell/shell_words.h"

#include "job/job_texts.h"
#include "job/song_name.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The capital N marks the default: readYesNo takes an empty line as No.
const char kAnswerHint[] = " [y/N] ";
const char kSkippedFolder[] = "a folder; -r flips the .mid files below it";
const char kSkippedOwnOutput[] = "its output would be the song itself; -o names another file";
const char kKeptNoClobber[] = "--no-clobber";
const char kStreamTakesOneFile[] = "standard output takes one FILE";
const char kFileTakesOneFile[] = "-o FILE takes one FILE; -o DIR/ takes many";
const char kStdinNotToFolder[] = "a song from standard input needs -o FILE or -o -, not -o DIR/";
const char kStdinIsTerminal[] =
    "standard input is a terminal, not a song; use: noteflip - < in.mid > out.mid";
const char kStdoutIsTerminal[] = "standard output is a terminal; send the song to a file "
                                 "(> out.mid) or a pipe, or name one with -o FILE";

// Null means the name's shape gives no reason to skip the song. A shape without a case of its own
// gets the general text.
const char *skipReason(int shape) {
    switch (shape) {
    case SongNameNoExtension: return "no three-letter extension such as .mid; see noteflip --help";
    case SongNameSong: return nullptr;
    default: return kSkippedNotSong;
    }
}

// The range 1 to 64 is written out here and in kJobsTakes, while chooseWorkers tests kMaxWorkers,
// so a new limit has to change all three.
const char kCliUsage[] =
    "Usage: noteflip [OPTIONS] [FILE...]\n"
    "Turns each Standard MIDI File upside down and saves it as FILE with the\n"
    "extension MID: notes go through the note map (NOTEMAP.DAT beside the\n"
    "program or in ~/.config/noteflip/, else channels 1-5 mirrored around the\n"
    "middle of the keyboard, 6-9 inside each octave, 10-16 kept), pitch bends\n"
    "are mirrored. One line on standard error says what was done with each FILE.\n"
    "FILE - reads a song from standard input and writes it to standard output.\n"
    "With no FILE, or an empty one, the path is read from standard input.\n"
    "A song whose output would be the song itself (UP.MID) is skipped.\n"
    "\n"
    "  -a, --all-tracks      mirror every track, not only the first\n"
    "  -m, --map=FILE        use the note map in FILE instead of NOTEMAP.DAT: a\n"
    "                        text map (see notemap) or a 4,096-byte binary one\n"
    "      --bends=WHICH     mirror (every bend, the default), keep (none), or\n"
    "                        follow (only on channels the map mirrors); over\n"
    "                        a text map's own bends: line\n"
    "      --mpe=WHICH       auto (the default: where a song configures an MPE\n"
    "                        zone, its member channels take the master's map),\n"
    "                        off (each channel its own), lower or upper (a zone\n"
    "                        of 15 members until the song says otherwise); over\n"
    "                        a text map's own mpe: line\n"
    "  -o, --output=FILE     write the song to FILE (one FILE only, whatever\n"
    "                        its name); - is standard output\n"
    "  -o, --output=DIR/     write each song into the folder DIR as NAME.MID\n"
    "  -r, --recursive       a folder as FILE means every .mid file below it;\n"
    "                        with -o DIR/ the folders are made again under DIR\n"
    "  -j, --jobs[=N]        flip up to N files at once (1 to 64); without N, and\n"
    "                        without -j, as many as the processors, up to 8\n"
    "  -y, --yes             replace an existing output without asking\n"
    "  -n, --no-clobber      never replace an existing output, never ask\n"
    "  -q, --quiet           say nothing but failures\n"
    "  -v, --verbose         also name the note map in use\n"
    "  -h, --help            show this help\n"
    "      --readme          show where the documentation is\n"
    "      --version         show the version\n"
    "      --                end of options\n"
    "\n"
    "Exit status: 0 when every job ended by the rules (written, kept, or\n"
    "nothing to do), 1 when a load, a save or the note map failed, a track\n"
    "could not be read to its end (the song is saved, the rest of that track\n"
    "as it was), a saved song's folder could not be synced, -r could not look\n"
    "at an entry, or standard input held a song where a path was asked for,\n"
    "2 for a usage error.\n"
    "\n"
    "More: man noteflip, noteflip --readme.\n";

// An option with a short form returns that letter, so both spellings reach the caller as one
// value; those without one return an Opt constant. The row of zeros ends the table for
// getopt_long.
const option kCliLongOptions[] = {
    {"all-tracks", no_argument, nullptr, 'a'},
    {"map", required_argument, nullptr, 'm'},
    {"bends", required_argument, nullptr, OptBends},
    {"mpe", required_argument, nullptr, OptMpe},
    {"output", required_argument, nullptr, 'o'},
    {"recursive", no_argument, nullptr, 'r'},
    {"jobs", optional_argument, nullptr, 'j'},
    {"yes", no_argument, nullptr, 'y'},
    {"no-clobber", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, 'h'},
    {"readme", no_argument, nullptr, OptReadme},
    {"version", no_argument, nullptr, OptVersion},
    {nullptr, 0, nullptr, 0},
};
// One colon means a required argument, two an optional one, which has to be attached: -j4 carries
// the 4, while in "-j 4" the 4 is an argument of its own. A letter added here needs its row above
// as well.
const char kCliShortOptions[] = "am:o:rj::ynqvh";

// These three end in "not" because formatUsageLine puts the argument after them: --jobs takes a
// number from 1 to 64, not '99'.
const char kBendsTakes[] = "--bends takes mirror, keep or follow, not";
const char kMpeTakes[] = "--mpe takes auto, off, lower or upper, not";
const char kJobsTakes[] = "--jobs takes a number from 1 to 64, not";
const char kYesAndNo[] = "-y and -n cannot both be given";
const char kFolderNeedsFiles[] = "-o DIR/ needs the FILEs to name the outputs";

// Returns -1 for text that is no count in range.
int chooseWorkers(const char *text) {
    char *end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise refuse
    // a good number.
    errno = 0;
    long n = std::strtol(text, &end, 10);
    // end == text catches text without digits, *end a tail as in "4x". The range is tested on the
    // long, before the cast could cut it.
    if (errno != 0 || end == text || *end != '\0' || n < 1 || n > kMaxWorkers) return -1;
    return static_cast<int>(n);
}

// Digits only, so "+4" and " 4" fail here though strtol takes them. The value is not bounded:
// twenty nines pass, and chooseWorkers refuses them.
bool isNumber(const char *text) {
    if (*text == '\0') return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// Compares the first four bytes, in exact case: MThd opens a Standard MIDI File, RIFF a RIFF
// container. A shorter line ends at its NUL and does not match.
bool looksLikeSong(const char *line) {
    return std::strncmp(line, "MThd", 4) == 0 || std::strncmp(line, "RIFF", 4) == 0;
}
const char kStdinHoldsSong[] =
    "standard input holds a song, not a path; use: noteflip - < in.mid > out.mid";
const char kPathTooLong[] = "the path is too long";

// Takes "ja", "ja_JP.UTF-8" and "ja@x" but not "jam": the code must end after two letters. Null,
// which localeName may return, is no match, and an empty name stops at the first test.
bool namesJapanese(const char *name) {
    if (!name || name[0] != 'j' || name[1] != 'a') return false;
    char next = name[2];
    return next == '\0' || next == '_' || next == '.' || next == '@';
}

// A null bends means the option was not given. The built-in map has no line of its own to ask, so
// mirror is named outright there. A path too long for text is cut by snprintf.
void formatMapInUse(const char *mapPath, const char *bends, char *text, int size) {
    // Without --bends, a text map's own "bends:" line decides.
    if (mapPath)
        std::snprintf(text, static_cast<size_t>(size), "note map: %s (-m); bends: %s", mapPath,
                      bends ? bends : "as the map says, else mirror");
    else
        std::snprintf(text, static_cast<size_t>(size), "note map: built-in; bends: %s",
                      bends ? bends : "mirror");
}
