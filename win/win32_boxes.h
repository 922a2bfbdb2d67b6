// The texts of NOTEFLIP.EXE's message boxes, put together in UTF-16 for
// MessageBoxW: a path as the program holds it (UTF-8), broken into lines that
// keep the box within the screen, and the job's 8-bit texts from their own
// code pages (Shift-JIS for the Japanese ones).
#pragma once

// Starts a new, empty text.
void startBoxText();

// Appends path: on one line when it is no wider than half the screen in the
// boxes' font, else on lines of about 34 characters, broken after a folder's
// separator where one is near the end of a line, else between two
// characters. False when it does not convert or fit.
bool appendBoxPath(const char *path);

// Appends the 8-bit text, read in codePage. False when it does not convert
// or fit.
bool appendBoxText(unsigned codePage, const char *text);

// The text so far.
const wchar_t *boxText();

// The system's words for the GetLastError code in language (a kLanguage...)
// where it has them, else in its own, as bytes of that language's sentences
// (Shift-JIS for Japanese, UTF-8 for English), without the full stop and
// line break they end with, as they go inside a sentence; null when the
// system has no words for it or they cannot be written in those bytes.
const char *systemErrorText(unsigned long code, int language);

// The code page of the job's sentences in language: 932 for Japanese, UTF-8
// for English (ASCII, with the system's words in it).
unsigned sentencePage(int language);
