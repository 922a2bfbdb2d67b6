// Paths on Windows. The program holds a path as UTF-8 text from the moment
// it comes from the system (the command line, the open-file dialog, the
// executable's own name) until it goes back to the system, where these turn
// it into UTF-16 for the wide calls. Used by the file seams here and by the
// Windows programs above them.
#pragma once

// Room for a path in UTF-16 units: the longest path the job takes, the
// long-path prefix and the NUL.
constexpr int kWidePathRoom = 4096 + 16;

// Turns the UTF-8 path into UTF-16 in wide (size units with the NUL). An
// absolute path too long for the classic limit gets the "\\?\" prefix that
// lifts it, and so does one with a part ending in a dot or a space
// ("Songs.\tune.mid"), which the system would otherwise trim into another
// name (the "Songs" beside it). False when the bytes are not UTF-8 or the result does not fit:
// a name is refused rather than changed into another name.
bool widePath(const char *path, wchar_t *wide, int size);

// Turns UTF-16 text (a path, or a line of a box) into UTF-8 in text (size
// bytes with the NUL). False when it does not convert whole or does not fit.
bool utf8Text(const wchar_t *wide, char *text, int size);

// Turns UTF-8 text into UTF-16 in wide (size units with the NUL), as a box
// shows it. Returns the units written without the NUL, or -1 when the text
// is not UTF-8 or does not fit.
int wideText(const char *text, wchar_t *wide, int size);

// The length of the folder part of a UTF-8 path, its last separator ('\',
// '/' or the drive's ':') included; 0 when the path has none. In UTF-8 every
// byte of a character outside ASCII is 0x80 or above, so a byte 0x5C is
// always a backslash, unlike in Shift-JIS (the second byte of "ソ").
int folderPartLength(const char *path);

// Whether the two UTF-8 paths name one file: the same volume and file index
// when both can be opened, else the same full path in any case, as Windows
// compares names.
bool sameFile(const char *path, const char *other);
