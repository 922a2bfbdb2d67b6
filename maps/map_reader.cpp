/*
 * Cuts one line of a text map into words and turns them into notes, axes, keys, modes and
 * transpositions. The functions share a Reader whose pos only moves forward, so they must be
 * called in the order the words stand on the line. Words are half-open ranges, from up to but not
 * including to, counted from the line's start. A reader that fails records its problem through
 * problemAt and returns false; its results count only when it returns true.
 */
#include "maps/map_reader.h"

#include "maps/map_chars.h"
#include "maps/map_notes.h"
#include "maps/map_problems.h"

#include <cstring>

namespace {

// The next word, or the problem of a rule that needs more words.
bool nextArgument(Reader &r, const char *stops, int &from, int &to) {
    if (nextWord(r, stops, from, to)) return true;
    // Reported just past the last byte with an empty word, as there is nothing to quote.
    problemAt(r, MapMissingArgument, r.length, r.length);
    return false;
}

// A midpoint N.5 (between N and N + 1) or N.0 (N itself), the dot at dot.
bool readMidpoint(Reader &r, int from, int to, int dot, int &low, int &high) {
    const char *word = r.text + from;
    int length = to - from;
    // Exactly one digit may follow the dot, and the length is tested before that digit is read.
    // dot counts from the word's start, not the line's.
    if (!allDigits(word, dot) || length != dot + 2 ||
        (word[dot + 1] != '5' && word[dot + 1] != '0')) {
        problemAt(r, MapBadAxis, from, to);
        return false;
    }
    low = digitsValue(word, dot);
    high = low + (word[dot + 1] == '5' ? 1 : 0);
    // 60.5 gives 60 and 61; 127.5 would need note 128 and is refused, while 127.0 passes.
    if (high > 127) {
        problemAt(r, MapNoteOutOfRange, from, to);
        return false;
    }
    return true;
}

// A note, or two notes A/B in either order, the first between from and to.
bool readAxisNotes(Reader &r, int from, int to, int &low, int &high) {
    int error = parseNote(r.text + from, to - from, low);
    if (error != MapOk) {
        // Text that is no note becomes a bad axis here, but a note out of range keeps its own
        // error.
        problemAt(r, error == MapNotANote ? MapBadAxis : error, from, to);
        return false;
    }
    high = low;
    // Spaces may stand around the slash, so "D#4 / E4" reads like "D#4/E4".
    skipSpace(r);
    if (r.pos < r.length && r.text[r.pos] == '/') {
        ++r.pos;
        if (!readNote(r, "", high)) return false;
        if (high < low) {
            int swap = low;
            low = high;
            high = swap;
        }
    }
    return true;
}

} // namespace

void skipSpace(Reader &r) {
    while (r.pos < r.length && isMapSpace(r.text[r.pos]))
        ++r.pos;
}

bool atEnd(Reader &r) {
    skipSpace(r);
    return r.pos >= r.length;
}

int wordEnd(const Reader &r, int from, const char *stops) {
    int end = from;
    // strchr also finds the NUL that ends stops, so a NUL byte ends a word even when stops is
    // empty.
    while (end < r.length && !isMapSpace(r.text[end]) && !std::strchr(stops, r.text[end]))
        ++end;
    return end;
}

bool nextWord(Reader &r, const char *stops, int &from, int &to) {
    skipSpace(r);
    if (r.pos >= r.length) return false;
    from = r.pos;
    to = wordEnd(r, from, stops);
    // Without this the word would be empty and pos would stay put.
    if (to == from) to = from + 1; // a lone stop character is a word of its own
    r.pos = to;
    return true;
}

void problemAt(Reader &r, int error, int from, int to) {
    addMapProblem(*r.found, error, r.line, from + 1, r.text + from, to - from);
    // Counts this line's problems, while found gathers those of the whole map.
    ++r.problems;
}

void problemAtWord(Reader &r, int error, int from) {
    problemAt(r, error, from, wordEnd(r, from, ""));
}

bool readNote(Reader &r, const char *stops, int &note) {
    int from;
    int to;
    if (!nextArgument(r, stops, from, to)) return false;
    int error = parseNote(r.text + from, to - from, note);
    if (error != MapOk) problemAt(r, error, from, to);
    return error == MapOk;
}

bool readAxis(Reader &r, int &low, int &high) {
    int from;
    int to;
    // Stopping at the slash leaves it at pos for readAxisNotes to find.
    if (!nextArgument(r, "/", from, to)) return false;
    int dot = 0;
    while (dot < to - from && r.text[from + dot] != '.')
        ++dot;
    if (dot < to - from) return readMidpoint(r, from, to, dot, low, high);
    return readAxisNotes(r, from, to, low, high);
}

bool readKey(Reader &r, bool minorAllowed, int &tonic) {
    int from;
    int to;
    if (!nextArgument(r, "", from, to)) return false;
    if (!parseKey(r.text + from, to - from, minorAllowed, tonic)) {
        problemAt(r, MapUnknownKey, from, to);
        return false;
    }
    return true;
}

bool readMode(Reader &r, MapMode &mode) {
    int from;
    int to;
    if (!nextArgument(r, "", from, to)) return false;
    std::optional<MapMode> named = parseMode(r.text + from, to - from);
    if (!named) {
        problemAt(r, MapUnknownMode, from, to);
        return false;
    }
    mode = *named;
    return true;
}

bool readTranspose(Reader &r, int &amount) {
    int from;
    int to;
    if (!nextArgument(r, "", from, to)) return false;
    const char *word = r.text + from;
    int length = to - from;
    int sign = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // The limit is tested without the sign, so it holds for both directions: "-12" is checked as
    // 12, then negated.
    if (!allDigits(word + sign, length - sign) || digitsValue(word + sign, length - sign) > 127) {
        problemAt(r, MapBadTranspose, from, to);
        return false;
    }
    amount = digitsValue(word + sign, length - sign);
    if (word[0] == '-') amount = -amount;
    return true;
}
