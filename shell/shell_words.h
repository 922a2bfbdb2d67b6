// The words and rules noteflip and npx noteflip both have: the command
// line's help and options, why a name is skipped, the hint after the
// question. The WebAssembly module carries them for npx, so that both
// programs say the same thing.
#pragma once

#include "job/job_lines.h"

#include <getopt.h>

// The reasons of the lines for a name passed over and an output left as it
// was (formatSkipped, formatKept) that are the command line's own.
extern const char kSkippedFolder[]; // "a folder; -r flips the .mid files below it"
// A song whose output, named as the job names it, is the song itself.
extern const char
    kSkippedOwnOutput[];            // "its output would be the song itself; -o names another file"
extern const char kKeptNoClobber[]; // "--no-clobber"

// Why the job skipped a name of the SongNameShape shape, such as "not a
// .mid name"; null for a song's name.
const char *skipReason(int shape);

// After the question, the answers it takes.
extern const char kAnswerHint[]; // " [y/N] "

// The usage errors of where songs come from and go.
extern const char kStreamTakesOneFile[]; // "standard output takes one FILE"
extern const char kFileTakesOneFile[];   // "-o FILE takes one FILE; -o DIR/ takes many"
extern const char kStdinNotToFolder[];   // a song from standard input with -o DIR/
// A song's bytes are never read from or written to a terminal.
extern const char kStdinIsTerminal[];
extern const char kStdoutIsTerminal[];

// --help's text, and the options as getopt_long takes them; the long-only
// options' values are LongOnly's.
extern const char kCliUsage[];
enum LongOnly { OptBends = 256, OptReadme, OptVersion, OptMpe };
extern const option kCliLongOptions[]; // ends with an entry of null name
extern const char kCliShortOptions[];

// The usage errors of the options' values, said before the value.
extern const char kBendsTakes[];       // "--bends takes mirror, keep or follow, not"
extern const char kMpeTakes[];         // "--mpe takes auto, off, lower or upper, not"
extern const char kJobsTakes[];        // "--jobs takes a number from 1 to 64, not"
extern const char kYesAndNo[];         // "-y and -n cannot both be given"
extern const char kFolderNeedsFiles[]; // -o DIR/ without a FILE

// The most workers a batch runs at once (-j).
constexpr int kMaxWorkers = 64;
// The workers -j's number asks for, 1 to kMaxWorkers; -1 for anything else.
int chooseWorkers(const char *text);
// Whether text is all digits: -j takes it from the next word, as make does.
bool isNumber(const char *text);

// With no FILE the path is read from standard input. A Standard MIDI File
// (or a RIFF one) there instead was redirected in place of a name.
bool looksLikeSong(const char *line);
extern const char kStdinHoldsSong[]; // "standard input holds a song, not a path; use: ..."
extern const char kPathTooLong[];    // "the path is too long"

// Whether a locale's name (LC_ALL, LC_MESSAGES or LANG) is Japanese's: ja,
// alone or before _ . or @.
bool namesJapanese(const char *localeName);

// -v's line for a map given with -m (mapPath) or the built-in one (null):
// "note map: NAME (-m); bends: WHICH"; bends is the --bends choice's name,
// null when none was given.
void formatMapInUse(const char *mapPath, const char *bends, char *text, int size);
