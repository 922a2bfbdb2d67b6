// The texts of the overwrite question. They are 8-bit strings; the Japanese
// ones are Shift-JIS (code page 932) bytes, which each shell shows in its
// own encoding.
#pragma once

constexpr int kLanguageEnglish = 0;
constexpr int kLanguageJapanese = 1;

// Appended to the output path for the question.
extern const char kReplaceMessageEnglish[];  // "\n\nReplace file ?"
extern const char kReplaceMessageJapanese[]; // the same question in Japanese
// The question's caption, in both languages: "メッセージ" ("message").
extern const char kQuestionCaption[];

// The message for language.
const char *replaceMessage(int language);
