// The job's texts in English and Japanese, side by side: the overwrite
// question and the failures' words. All are UTF-8; a shell converts them at
// its own boundary where it speaks another encoding.
#pragma once

#include "texts/languages.h"

// Appended to the output path for the question.
extern const char kReplaceMessageEnglish[];  // "\n\nReplace file ?"
extern const char kReplaceMessageJapanese[]; // the same question in Japanese
// The question's caption, in both languages: "メッセージ" ("message").
extern const char kQuestionCaption[];

// The message for uiLanguage.
const char *replaceMessage(int language);

// The failure texts of one kind: the one-line texts, or a dialog's
// sentences in one language. Each kind takes the same arguments in the
// same order.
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
    // By ReplaceStep, from ReplaceResolve; the last for any other step.
    const char *const *saveSteps;
    bool groupsSizes; // sizes read as "2,097,152" rather than "2097152"
};

// The one-line texts, after the path and a colon.
extern const FailureSentences kLineTexts;
// A dialog's sentences, by language.
extern const FailureSentences kFailureSentences[2];
