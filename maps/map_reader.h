// Reading the words of one line of a text map, each problem reported at its
// line and column. For the compiler in maps/ only.
#pragma once

#include "maps/map_notes.h"
#include "maps/map_problems.h"

// The part of a line being read, up to its comment.
struct Reader {
    const char *text;
    int length;
    int pos;
    int line;
    int problems;       // found on this line
    MapProblems *found; // where they are told
};

void skipSpace(Reader &r);

// Whether only spaces are left.
bool atEnd(Reader &r);

// The end of the word at from: the next space, or one of the stop characters.
int wordEnd(const Reader &r, int from, const char *stops);

// The next word, ended by a space or one of stops; false at the line's end.
bool nextWord(Reader &r, const char *stops, int &from, int &to);

// A problem at the bytes from-to of the line; and at the word that starts at from.
void problemAt(Reader &r, int error, int from, int to);
void problemAtWord(Reader &r, int error, int from);

// The words of the rules. Each reports its problem and returns false.
bool readNote(Reader &r, const char *stops, int &note);
bool readAxis(Reader &r, int &low, int &high); // N, N.5, N.0, A/B in either order
bool readKey(Reader &r, bool minorAllowed, int &tonic);
bool readMode(Reader &r, MapMode &mode);
bool readTranspose(Reader &r, int &amount);
