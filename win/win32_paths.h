// Path helpers the Win32 program's parts share.
#pragma once

// The length of the folder part of an ANSI path, its last separator ('\', '/'
// or the drive's ':') included; 0 when the path has none. Walks the path
// character by character, so that the second byte of a double-byte character
// (0x5C in many Shift-JIS characters, such as the one in "ソ") is never taken
// for a backslash.
int folderPartLength(const char *path);
