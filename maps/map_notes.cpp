/*
 * Turns the note, key and mode words of a text map into numbers, and numbers back into names.
 * Notes and keys share one reader for the letter and its accidental; a note then goes on to its
 * octave, while a key may be followed only by a minor m. The parsers take a pointer and a length,
 * so a word can be read in place within a longer line. Nothing is kept between calls.
 */
#include "maps/map_notes.h"

#include "maps/map_chars.h"
#include "maps/map_problems.h"

#include <cstdio>
#include <cstring>

namespace {

// Pitch classes of the letters A to G.
const int kLetterPitch[7] = {9, 11, 0, 2, 4, 5, 7};

constexpr char kSharpNames[12][3] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};

constexpr char kKeyNames[12][3] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

// In the order of MapMode, since parseMode and modeName both index it by a mode's place. A row has
// room for 15 characters and the NUL.
constexpr char kModeNames[kModeCount][16] = {"major",  "minor",      "dorian",  "phrygian",
                                             "lydian", "mixolydian", "locrian", "harmonic-minor"};

// A letter and an optional # or b: the pitch class, and how many bytes it took.
bool parsePitchClass(const char *text, int length, int &pitch, int &used) {
    if (length < 1) return false;
    char letter = lowerLetter(text[0]);
    if (letter < 'a' || letter > 'g') return false;
    pitch = kLetterPitch[letter - 'a'];
    used = 1;
    if (length > 1 && (text[1] == '#' || text[1] == 'b')) {
        pitch += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    // Cb gives -1 and becomes 11; B# gives 12 and becomes 0.
    pitch = positiveMod(pitch, 12);
    return true;
}

// A note name such as Bb5 or C-1 after its pitch class's used bytes.
int parseNoteName(const char *text, int length, int used, int &note) {
    // The pitch class lost the accidental's direction across B-C; keep it.
    int letterPitch = kLetterPitch[lowerLetter(text[0]) - 'a'];
    int accidental = used == 2 ? (text[1] == '#' ? 1 : -1) : 0;
    bool negative = used < length && text[used] == '-';
    int digits = used + (negative ? 1 : 0);
    if (!allDigits(text + digits, length - digits)) return MapNotANote;
    int octave = digitsValue(text + digits, length - digits);
    if (negative) octave = -octave;
    // B#3 is 12 * 4 + 11 + 1 = 60, the same note as C4; the wrapped pitch class 0 would give 48.
    int value = 12 * (octave + 1) + letterPitch + accidental;
    // G9 is 127 and passes; G#9 comes to 128 and Cb-1 to -1, so both are refused.
    if (octave > 20 || value < 0 || value > 127) return MapNoteOutOfRange;
    note = value;
    return MapOk;
}

} // namespace

int parseNote(const char *text, int length, int &note) {
    if (length <= 0) return MapNotANote;
    if (allDigits(text, length)) {
        // Written before the range check, so note changes even when the number is refused.
        note = digitsValue(text, length);
        return note <= 127 ? MapOk : MapNoteOutOfRange;
    }
    if (text[0] == '-' && allDigits(text + 1, length - 1)) return MapNoteOutOfRange;
    int pitch = 0;
    int used = 0;
    if (!parsePitchClass(text, length, pitch, used)) return MapNotANote;
    return parseNoteName(text, length, used, note);
}

void noteName(int note, char *name) {
    if (note < 0 || note > 127) {
        std::memcpy(name, "?", 2);
        return;
    }
    // Written out by hand: show names every note of a map, thousands a call.
    const char *letters = kSharpNames[note % 12];
    int octave = note / 12 - 1; // -1 to 9
    int i = 0;
    while (*letters != '\0')
        name[i++] = *letters++;
    if (octave < 0) name[i++] = '-';
    name[i++] = static_cast<char>('0' + (octave < 0 ? -octave : octave));
    name[i] = '\0';
}

bool parseKey(const char *text, int length, bool minorAllowed, int &tonic) {
    int used = 0;
    if (!parsePitchClass(text, length, tonic, used)) return false;
    // The m is accepted but not reported: Eb and Ebm both give tonic 3.
    if (minorAllowed && used == length - 1 && text[used] == 'm') return true;
    return used == length;
}

const char *keyName(int tonic) {
    return kKeyNames[positiveMod(tonic, 12)];
}

std::optional<MapMode> parseMode(const char *text, int length) {
    for (int m = 0; m < kModeCount; ++m)
        if (sameWord(text, length, kModeNames[m])) return modeAt(m);
    if (sameWord(text, length, "ionian")) return MapMode::Major;
    if (sameWord(text, length, "aeolian")) return MapMode::Minor;
    return std::nullopt;
}

const char *modeName(MapMode mode) {
    int m = modeIndex(mode);
    return m < kModeCount ? kModeNames[m] : "?";
}
