// Note maps as text a musician can write: one rule per line for the channels
// it names, compiled into the 4,096-byte image that NOTEMAP.DAT holds; and
// any image described back as such rules.
//
//   # channels 1-9 in negative harmony in G, the drums remapped
//   1-9: negative G
//   10: map 35=36 38=40 42=44
//
// Every line starts from what the lines before it left: the built-in rows at
// first, then each rule replacing the rows of the channels it names (map only
// the notes it names). Every result outside 0-127 is folded by octaves into
// the keyboard, so every entry of a compiled map is a playable note.
#pragma once

#include "mirror/note_map.h"

// Why a map or one of its lines could not be used. 0 is success.
enum MapError {
    MapOk = 0,
    MapNoColon,           // a line that is not CHANNELS: RULE
    MapMissingChannels,   // nothing before the colon
    MapBadChannel,        // not a channel number, range or "all"
    MapChannelOutOfRange, // a channel number outside 1-16
    MapChannelBackwards,  // a range such as 9-3
    MapMissingRule,       // nothing after the colon
    MapUnknownRule,       // a rule word not known
    MapMissingArgument,   // the rule needs more words
    MapExtraText,         // words left over after a complete rule
    MapNotANote,          // neither a note number nor a note name
    MapNoteOutOfRange,    // a note below 0 (C-1) or above 127 (G9)
    MapBadAxis,           // an axis that is not a note, a midpoint N.5, or two notes A/B
    MapUnknownKey,        // a key that is not a note letter, # or b, and m for minor
    MapUnknownMode,       // a mode not in the list
    MapAxisNotInScale,    // a scale mirror's axis that is not a note of the scale
    MapAxisNotNeighbours, // a scale mirror's two axis notes that are not next to each other
    MapBadTranspose,      // not a whole number from -127 to 127
    MapBadPair,           // a map entry that is not FROM=TO
    MapLineTooLong,       // a line of kMapLineMax characters or more
    MapNotText,           // a control byte, as in a binary file that is not 4,096 bytes long
    MapCannotOpen,        // the file could not be opened
    MapReadFailed,        // reading the file failed
    MapTooLarge,          // a file longer than kMapTextMax that is no binary map
    MapErrorCount
};

// The longest line a text map may have, its line end not counted, is one less.
constexpr int kMapLineMax = 4096;

// The longest text map file read. Every map fits in far less; the bound is
// there so that a device that never ends, such as /dev/zero, ends the read.
constexpr long kMapTextMax = 1048576;

// Words quoted in a problem are cut to this many bytes, the NUL included.
constexpr int kMapWordMax = 32;

// One problem found in a map.
struct MapProblem {
    int error;              // a MapError
    int line;               // from 1; 0 when the problem is the file's as a whole
    int column;             // from 1, counting bytes from the start of the line
    int systemError;        // the system's error number, for MapCannotOpen and MapReadFailed
    char word[kMapWordMax]; // the word the problem was found at, or empty
};

// The problems of the last compile or load, in the order of the text. Only
// the first kMaxMapProblems are kept; mapProblemCount counts them all.
constexpr int kMaxMapProblems = 100;
extern MapProblem mapProblems[kMaxMapProblems];
extern int mapProblemCount;

// The English text for an error, such as "unknown rule".
const char *mapErrorText(int error);

// "PATH:LINE:COLUMN: TEXT "WORD"" (or "PATH: TEXT: SYSTEM TEXT" for the file
// as a whole) into text, always NUL-terminated. Returns the length written.
int formatMapProblem(const MapProblem &problem, const char *path, char *text, int size);

// --- Notes -------------------------------------------------------------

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

// --- Rules -------------------------------------------------------------

enum MapRuleKind {
    RuleKeep,         // n stays n
    RuleDefault,      // the channel's built-in row
    RuleMirror,       // n becomes axisLow + axisHigh - n
    RuleOctaveMirror, // each octave mirrored in place, C <-> B
    RuleNegative,     // the mirror of the key's negative harmony, to the nearest octave
    RuleNegativeWide, // the same mirror, around its axis in octave 4
    RuleTranspose,    // n becomes n + amount
    RuleScaleMirror,  // by scale degrees inside a mode; other notes chromatically
};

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

struct MapRule {
    int kind;     // a MapRuleKind
    int axisLow;  // mirror, scale-mirror: the axis note, or the lower of two
    int axisHigh; // the upper of two, or axisLow again for a single note
    int tonic;    // negative, scale-mirror: the key's pitch class, 0 = C ... 11 = B
    int mode;     // scale-mirror: a MapMode
    int amount;   // transpose: half steps, -127 to 127
};

// The entry the rule gives note n (0-127) on channel (0-15), always 0-127.
int ruleEntry(const MapRule &rule, int channel, int n);

// The rule as a line of text would give it, such as "mirror D#4/E4".
void ruleText(const MapRule &rule, char *text, int size);

// --- Maps --------------------------------------------------------------

// The built-in rows and a zero reserve: what a map starts from.
void startMapImage(unsigned char *image);

// Applies the text (NUL-terminated, lines ended by LF or CR LF) to image,
// which must already hold a start (startMapImage). Clears the problems first;
// returns mapProblemCount. A line with a problem changes nothing.
int compileMapText(unsigned char *image, const char *text);

// The map in the file at path, text or binary, into image (kNoteMapSize
// bytes). A binary map is exactly 4,096 bytes long and holds at least one
// byte no text holds (NUL or another control byte): it is read as NOTEMAP.DAT
// is, the built-in rows overlaid with its bytes and bit 7 of the rows cleared.
// Anything else is a text map, compiled from the built-in rows; a UTF-8 byte
// order mark at its start is skipped. Returns MapOk or the first problem's
// error; binary, when given, tells which kind the file was.
int loadMapFile(unsigned char *image, const char *path, bool *binary);

// Room for the longest description showMap gives.
constexpr int kMapShowMax = 65536;

// Describes the 16 rows of image as lines of a text map that compiles back to
// the same rows: each channel's rule when one gives its row, the rule with a
// few map exceptions when one nearly does, "default" for a built-in row, and
// otherwise its notes one by one in rows of twelve. Channels with the same
// description share a line. Returns the length, or -1 when text is too small.
int showMap(const unsigned char *image, char *text, int size);
