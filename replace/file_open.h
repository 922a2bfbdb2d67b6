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

// The name under which a POSIX shell hands standard input to the job as its
// song: openForReading reads it through the descriptor itself, since a
// socket there cannot be opened again by this name.
constexpr char kStandardInputName[] = "/dev/stdin";

// The system's own code for the last failed openForReading: errno on POSIX,
// the GetLastError code on Windows, which its message boxes put into words.
int openFailureCode();
