// Notes, keys and scales as a text map names them: note numbers and names
// with C4 = 60, keys such as F# or Ebm, and the modes of scale-mirror.
#pragma once

#include "maps/map_chars.h"

#include <optional>

// Room for the longest note name, "C#-1", and its NUL.
constexpr int kNoteNameSize = 6;

// A note by number (0-127) or by name: a letter A-G in either case, an
// optional # or b, and an octave from -1 to 9, with C4 = 60 (middle C).
// Returns MapOk with the note, MapNoteOutOfRange, or MapNotANote.
int parseNote(const char *text, int length, int &note);

// The note's name with sharps, such as "C#4"; "?" for a number outside 0-127.
void noteName(int note, char *name);

// A value moved by whole octaves into 0-127: -1 becomes 11, 128 becomes 116.
constexpr int foldNote(int value) {
    if (value < 0) value += 12 * ((-value + 11) / 12);
    if (value > 127) value -= 12 * ((value - 127 + 11) / 12);
    return value;
}

// The modes of scale-mirror, in the order show prefers them.
enum class MapMode : unsigned char {
    Major,
    Minor,
    Dorian,
    Phrygian,
    Lydian,
    Mixolydian,
    Locrian,
    HarmonicMinor,
};
constexpr int kModeCount = 8;

// A mode's place in the tables kept by mode, and the mode at a place.
constexpr int modeIndex(MapMode mode) {
    return static_cast<int>(mode);
}
constexpr MapMode modeAt(int index) {
    return static_cast<MapMode>(index);
}

// A key: a letter, an optional # or b, and a trailing m for minor where
// allowed, into its tonic's pitch class (0 = C ... 11 = B). The minor key's
// negative harmony mirrors around the same axis as its tonic's major.
bool parseKey(const char *text, int length, bool minorAllowed, int &tonic);

// The key's name as musicians spell it: flats for the flat keys, F# for the
// one in between.
const char *keyName(int tonic);

// A mode by its name (ionian and aeolian too), or nothing.
std::optional<MapMode> parseMode(const char *text, int length);

// The mode's name, such as "harmonic-minor".
const char *modeName(MapMode mode);

// Scale degrees of a note in a key's mode, counted from the tonic nearest
// above C-1 (degree 0); kNotInScale for a note outside the scale.
constexpr int kNotInScale = -100000;

// Each mode's notes, in half steps above the tonic.
constexpr int kModeSteps[kModeCount][7] = {
    {0, 2, 4, 5, 7, 9, 11}, // major (ionian)
    {0, 2, 3, 5, 7, 8, 10}, // natural minor (aeolian)
    {0, 2, 3, 5, 7, 9, 10}, // dorian
    {0, 1, 3, 5, 7, 8, 10}, // phrygian
    {0, 2, 4, 6, 7, 9, 11}, // lydian
    {0, 2, 4, 5, 7, 9, 10}, // mixolydian
    {0, 1, 3, 5, 6, 8, 10}, // locrian
    {0, 2, 3, 5, 7, 8, 11}, // harmonic minor
};

// Worked out at compile time too, for the tables of the map search.
constexpr int scaleDegree(int note, int tonic, MapMode mode) {
    int above = note - tonic;
    int step = positiveMod(above, 12);
    for (int i = 0; i < 7; ++i)
        if (kModeSteps[modeIndex(mode)][i] == step) return 7 * floorDiv(above, 12) + i;
    return kNotInScale;
}

// The note of a scale degree, below 0 and above 127 too.
constexpr int scaleNote(int degree, int tonic, MapMode mode) {
    return tonic + 12 * floorDiv(degree, 7) + kModeSteps[modeIndex(mode)][positiveMod(degree, 7)];
}
