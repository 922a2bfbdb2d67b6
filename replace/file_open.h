// Opening a file to read it: the other file operation the core leaves to the
// platform. The program holds every path as UTF-8 text; POSIX takes those
// bytes as the name, Windows is given the name in UTF-16 here, so that a name
// outside the system's ANSI code page reaches the very file it names and not
// a "best fit" of it.
#pragma once

#include <cstdio>

// Opens path to read it in binary, as std::fopen(path, "rb") does: null with
// errno set when it cannot be opened.
std::FILE *openForReading(const char *path);

// What openMapForReading found at a path that is there but is no file to read.
enum FileShape {
    FileRegular,    // a regular file (or the path could not be opened: errno says why)
    FileFolder,     // a folder
    FileNotRegular, // a FIFO, a device or a socket
};

// Opens a map file to read it as openForReading does, but only a regular
// file, and without waiting on the way: a FIFO's open would wait for a
// writer that may never come, and a device may never end. The null device
// (an empty map) and standard input by its name (kStandardInputName, the
// user's own stream) are read too. Null when it cannot be opened (errno set,
// shape FileRegular) or is no file to read (shape says what it is).
std::FILE *openMapForReading(const char *path, int &shape);

// The name under which a POSIX shell hands standard input to the job as its
// song: openForReading reads it through the descriptor itself, since a
// socket there cannot be opened again by this name.
constexpr char kStandardInputName[] = "/dev/stdin";

// Whether the two paths name one file: the same device and file (a hard
// link, or a file system that ignores letter case, where song.mid and
// song.MID are one). path is looked at through its links, as a song is
// read; other as a save replaces it, a link at its name as the link (POSIX).
// On Windows the same volume and file index, else the same full path in any
// case (win32_paths.h). False when either is not there.
bool sameFile(const char *path, const char *other);

// Whether a symbolic link is at path, which a save replaces itself (POSIX;
// on Windows, whose seam does not tell links apart, false).
bool isSymbolicLink(const char *path);

// The system's own code for the last failed openForReading: errno on POSIX,
// the GetLastError code on Windows, which its message boxes put into words.
int openFailureCode();
