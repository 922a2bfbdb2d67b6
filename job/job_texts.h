// The texts of the overwrite question, in English and Japanese. Every text
// of the job is UTF-8 (the failures' are in job_messages.cpp, both languages
// side by side); a shell converts them at its own boundary where it speaks
// another encoding.
#pragma once

#include "texts/languages.h"

// Appended to the output path for the question.
extern const char kReplaceMessageEnglish[];  // "\n\nReplace file ?"
extern const char kReplaceMessageJapanese[]; // the same question in Japanese
// The question's caption, in both languages: "メッセージ" ("message").
extern const char kQuestionCaption[];

// The message for language.
const char *replaceMessage(int language);

// After a map's first problem, how many more it has, "(and 2 more)", and
// with where the shell's user finds them all, "(and 2 more: WHERE)": a
// format of %d the count and, when listed, %s where; in language.
const char *moreMapProblems(int language, bool listed);
