// How a job's end is told to the user: in one line, which every shell shows
// the same way (after its own name, in place of the song, as an error's
// message), or in the sentences of a dialog.
#pragma once

#include "job/job.h"

// Room for the longest line: two paths and a sentence.
constexpr int kJobMessageMax = 2 * kMaxPath + 256;

// The line for a job that ended in JobLoadFailed, JobSaveFailed, JobMapFailed
// or JobPathTooLong, such as "song.mid: not a Standard MIDI File (no MThd
// header)", into text (always NUL-terminated). Returns false, with text
// empty, for an outcome that is no failure.
bool formatJobFailure(const JobReport &report, char *text, int size);

// The line for a job that ended in JobWritten, from input to output, such as
// "song.mid -> song.MID: track 1 mirrored (412 notes, 30 bends)"; a track that
// could not be read to its end is told with how far the mirror got ("track 1
// mirrored up to byte 1,204 of 3,310 (...); the rest could not be read and is
// left as it was"); when tracks left alone hold notes, it says so and ends
// with remedy, the shell's words for how to mirror them too; a later track
// the song's end was taken from, though it could not be read to its end, is
// told last ("track 2 could not be read past byte 9 of 11, and the song's end
// was taken from what could be read"). Counts of 1,000 and more are grouped
// by commas. In language (a kLanguage... of job_texts.h): the Japanese line
// ("song.mid → song.MID：トラック 1 を反転しました（ノート 412、ピッチベンド
// 30）。") tells the same. Always NUL-terminated.
void formatJobDone(const JobReport &report, int language, const char *input, const char *output,
                   const char *remedy, char *text, int size);

// The reason a load failed, such as "more than 32 tracks (40)", without the path.
void formatLoadFailure(int loadResult, const LoadDetail &detail, char *text, int size);

// The reason a load failed as a sentence in language (a kLanguage... of
// job_texts.h), such as "More than 32 tracks (40).", without the path and
// without saying that nothing was written.
void formatLoadReason(int loadResult, const LoadDetail &detail, int language, char *text, int size);

// The line for a failed load of input, as formatJobFailure has it, with
// errorText as the platform's words for the system's error (null: the C
// library's), for a shell that read the file itself. Always NUL-terminated.
void formatLoadFailureLine(const char *input, int loadResult, const LoadDetail &detail,
                           const char *errorText, char *text, int size);

// The line for a note map file that could not be used as a whole (a
// MapError such as MapCannotOpen), with the platform's words for why, for a
// shell that read the file itself. Always NUL-terminated.
void formatMapFileFailureLine(const char *path, int mapError, const char *systemText, char *text,
                              int size);

// The line for a failed save of output, as formatJobFailure has it, for a
// shell that replaced the file itself: the step (a ReplaceStep) and, when
// systemError is not 0, errorText (the platform's words for it) or, where
// errorText is null, the C library's. Always NUL-terminated.
void formatSaveFailureLine(const char *output, int step, int systemError, const char *errorText,
                           char *text, int size);

// A failed file replacement's step (a ReplaceStep) as the lines name it, and
// the C library's text for systemError after it when there is one, such as
// "write failed: No space left on device". Always NUL-terminated.
void formatSaveStep(int step, int systemError, char *text, int size);

// The English words for a failed ReplaceStep alone, such as "write failed".
const char *saveStepWords(int step);

// What the user should know about a NOTEMAP.DAT that loadNoteMapFile read
// as kind (a NoteMapFileKind) of length bytes: one that is not 4,096 bytes
// long and no text map, such as "NOTEMAP.DAT is 100 bytes, not 4,096: the
// entries past them are the built-in ones". Returns false, with text empty,
// when there is nothing to say.
bool formatNoteMapFileNote(int kind, long length, char *text, int size);

// The failure as a dialog tells it: the file on one line, the reason in a
// sentence or two below it, in the question's language.

// The file a failed job names: the song for a failed load, the output for a
// failed save or for a song saved with a track it could not read to its end, the note map for
// a map that cannot be used. Empty for a path too long to keep.
const char *failedPath(const JobReport &report);

// The reason in language (a kLanguage... of job_texts.h), such as "More than
// 32 tracks (40).\nNothing was written.", into text (always NUL-terminated).
// The texts are UTF-8; a system error text inside them stays as the platform
// gives it, and a note map's problem stays in English.
// Sizes are grouped by commas. A failed save ends in "The file is as it
// was." where a file of the output's name was there, else in "Nothing was
// written.". systemErrorText is the platform's text, in language, for the
// failure's system error (the failed open's or read's, or the save's
// save.systemError); null takes the C library's, which is right where
// that number is an errno (a platform whose files report other codes passes
// its own text). Returns false, with text empty, for an outcome that is no
// failure. A song saved with a track the mirror could not read to its end is
// told too, as the box after the save shows it.
bool formatFailureSentence(const JobReport &report, int language, const char *systemErrorText,
                           char *text, int size);

// The failure texts of one kind: the one-line texts, or a dialog's
// sentences in one language. Each kind takes the same arguments in the
// same order. Each kind is made when it is asked for: a table of pointers
// kept in the program would be data to relocate, written at load time.
struct FailureSentences {
    const char *cannotOpen;     // %s the system's error text
    const char *cannotRead;     // %s the system's error text
    const char *tooShort;       // %d the shortest song file
    const char *tooLargeUntold; // %s the room; a pipe or device has no size
    const char *tooLarge;       // %s the file's size, %s the room
    const char *noHeader;
    const char *badChunk;
    const char *noTrack;
    const char *missingTracks;  // %d the tracks found, %d the header's count
    const char *headerTooLong;  // %s the header's length, grouped
    const char *headerTooShort; // %d the header's length
    const char *tooManyTracks;  // %d the limit, %d the header's count
    const char *nothingWritten; // after every load failure
    const char *couldNotSave;   // %s the failed step, with the system's error text
    const char *couldNotCreate; // the same, where no file of the output's name was there
    const char *pathTooLong;    // %s the longest path taken
    // A song saved whose track could not be read to its end: %d the track,
    // %s the bytes read and %s its length, grouped. The one-line texts tell
    // this in the done line instead.
    const char *stoppedShort;
    // The file holds a chunk of another type where a track should be: %s the
    // tag of the chunk, %d the track.
    const char *foreignChunk;
    // A song saved whose end was taken from a later track that could not be
    // read to its end: %d the track, %s the bytes read and %s its length,
    // grouped. The one-line texts tell this in the done line instead.
    const char *endFromCutTrack;
    // The words of the ReplaceSteps: kSaveStepsEnglish or kSaveStepsJapanese.
    int saveSteps;
    bool groupsSizes; // sizes read as "2,097,152" rather than "2097152"
    // Where in a note map its problem is, before the problem: %d the line,
    // %d the column. The dialogs' only.
    const char *mapPlace;
};

// The sentences of a dialog in language, for formatFailureSentence.
FailureSentences failureSentences(int language);

// The words for a failed ReplaceStep in a dialog's language, such as
// "書き込みに失敗しました".
const char *saveStepWordsIn(int step, int language);
