// The command line's own words that npx noteflip says too: why a name is
// skipped, and the hint after the question. The WebAssembly module carries
// them for npx, so that both programs say the same thing.
#pragma once

// The line for a name passed over, "NAME: skipped (REASON)", and for an
// output left as it was, "NAME: kept (REASON)"; always NUL-terminated.
void formatSkipped(const char *name, const char *reason, char *text, int size);
void formatKept(const char *name, const char *reason, char *text, int size);
extern const char kSkippedFolder[];  // "a folder; -r flips the .mid files below it"
extern const char kKeptAnsweredNo[]; // "answered No"
extern const char kKeptNoClobber[];  // "--no-clobber"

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

// Said after the output's name in the question when it is a symbolic link:
// what will be replaced is the link, not the file it names.
extern const char kLinkNoteEnglish[];
extern const char kLinkNoteJapanese[];
// The note in language (a kLanguage... of job_texts.h).
const char *linkNote(int language);
// After the line for a song saved over a symbolic link.
extern const char kLinkReplaced[]; // "; a symbolic link was replaced, not the file it named"
