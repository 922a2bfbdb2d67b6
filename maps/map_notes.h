// Notes, keys and scales as a text map names them: note numbers and names
// with C4 = 60, keys such as F# or Ebm, and the modes of scale-mirror.
#pragma once

// Room for the longest note name, "C#-1", and its NUL.
constexpr int kNoteNameSize = 6;

// A note by number (0-127) or by name: a letter A-G in either case, an
// optional # or b, and an octave from -1 to 9, with C4 = 60 (middle C).
// Returns MapOk with the note, MapNoteOutOfRange, or MapNotANote.
int parseNote(const char *text, int length, int &note);

// The note's name with sharps, such as "C#4"; "?" for a number outside 0-127.
void noteName(int note, char *name);

// A value moved by whole octaves into 0-127: -1 becomes 11, 128 becomes 116.
int foldNote(int value);

// The modes of scale-mirror, in the order show prefers them.
enum MapMode {
    ModeMajor,
    ModeMinor,
    ModeDorian,
    ModePhrygian,
    ModeLydian,
    ModeMixolydian,
    ModeLocrian,
    ModeHarmonicMinor,
    ModeCount
};

// A key: a letter, an optional # or b, and a trailing m for minor where
// allowed, into its tonic's pitch class (0 = C ... 11 = B). The minor key's
// negative harmony mirrors around the same axis as its tonic's major.
bool parseKey(const char *text, int length, bool minorAllowed, int &tonic);

// The key's name as musicians spell it: flats for the flat keys, F# for the
// one in between.
const char *keyName(int tonic);

// A mode by its name (ionian and aeolian too), or -1.
int parseMode(const char *text, int length);

// The mode's name, such as "harmonic-minor".
const char *modeName(int mode);

// Scale degrees of a note in a key's mode, counted from the tonic nearest
// above C-1 (degree 0); kNotInScale for a note outside the scale.
constexpr int kNotInScale = -100000;
int scaleDegree(int note, int tonic, int mode);

// The note of a scale degree, below 0 and above 127 too.
int scaleNote(int degree, int tonic, int mode);
