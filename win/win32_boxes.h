// The texts of NOTEFLIP.EXE's message boxes, put together in UTF-16 for
// MessageBoxW: a path as the program holds it (UTF-8), broken into lines that
// keep the box within the screen, and the job's texts, which are UTF-8 in
// both languages.
#pragma once

// Starts a new, empty text.
void startBoxText();

// Appends path: on one line when it is no wider than half the screen in the
// boxes' font, else on lines of about 34 characters, broken after a folder's
// separator where one is near the end of a line, else between two
// characters. False when it does not convert or fit.
bool appendBoxPath(const char *path);

// Appends the UTF-8 text. False when it does not convert or fit.
bool appendBoxText(const char *text);

// The text so far.
const wchar_t *boxText();

// The system's words for the GetLastError code in language (a kLanguage...)
// where it has them, else in its own, in UTF-8 as the job's sentences are,
// without the full stop and line break they end with, as they go inside a
// sentence; null when the system has no words for it.
const char *systemErrorText(unsigned long code, int language);
