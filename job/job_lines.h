// The lines of a file job that are no failure of the song: a name passed
// over, an output left as it was, a link replaced, a folder not synced. The
// command line, npx noteflip and the library's file job tell them alike.
#pragma once

// "NAME: skipped (REASON)" for a name passed over, and "NAME: kept (REASON)"
// for an output left as it was; always NUL-terminated.
void formatSkipped(const char *name, const char *reason, char *text, int size);
void formatKept(const char *name, const char *reason, char *text, int size);
extern const char kKeptAnsweredNo[]; // "answered No"
// Why a name whose extension is no song's is passed over.
extern const char kSkippedNotSong[]; // "not a .mid name"

// Said after the output's name in the question when it is a symbolic link:
// what will be replaced is the link, not the file it names.
extern const char kLinkNoteEnglish[];
extern const char kLinkNoteJapanese[];
// The note in language (a kLanguage... of texts/languages.h).
const char *linkNote(int language);

// After the line for a song saved over a symbolic link.
extern const char kLinkReplaced[]; // "; a symbolic link was replaced, not the file it named"

// The line for a saved song whose folder could not be synced (error, an
// errno), without a program's name before it: "OUTPUT: saved, but its folder
// could not be synced: REASON (...)". The song is in place, but its line
// cannot say it is on the disk. Empty for an error of 0; always
// NUL-terminated.
void formatFolderNotSynced(const char *output, int error, char *text, int size);
