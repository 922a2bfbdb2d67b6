// Problems found in a note map, with where they are and their texts in
// English and Japanese.
// The compiler and the file loader collect them; the shells print them.
#pragma once

// Why a map or one of its lines could not be used. 0 is success. (New errors
// go at the end, so that the numbers of the others stay.)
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
    MapBadBends,          // a bends line whose word is not mirror, keep or follow
    MapBadMpe,            // an mpe line whose word is not auto, off, lower or upper
    MapUtf16Text,         // a text with a UTF-16 byte order mark
    MapIsFolder,          // the path names a folder
    MapNotRegularFile,    // the path names a FIFO, a device or a socket
    MapErrorCount
};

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

// The problems of one compile or load, in the order of the text. Only the
// first kMaxMapProblems are kept; count counts them all.
constexpr int kMaxMapProblems = 100;
struct MapProblems {
    MapProblem list[kMaxMapProblems];
    int count;
};

// The English text for an error, such as "unknown rule".
const char *mapErrorText(int error);

// "PATH:LINE:COLUMN: TEXT "WORD"" (or "PATH: TEXT: SYSTEM TEXT" for the file
// as a whole) into text, always NUL-terminated. Returns the length written.
int formatMapProblem(const MapProblem &problem, const char *path, char *text, int size);

// A problem of the file at path as a whole (MapCannotOpen, MapReadFailed),
// "PATH: TEXT: SYSTEM TEXT", with the platform's words for the system's
// error (null: none), for a shell that read the file itself. Returns the
// length written.
int formatMapFileProblem(const char *path, int error, const char *systemText, char *text, int size);

// The problem without its place in language (a kLanguage... of
// texts/languages.h): "TEXT: "WORD"", or "TEXT: SYSTEM TEXT" for the file as
// a whole; in Japanese "TEXT：「WORD」" and "TEXT：SYSTEM TEXT". Returns the
// length written.
int formatMapProblemReason(const MapProblem &problem, int language, char *text, int size);

// --- For the compiler and the loader ------------------------------------

// Forgets the problems of the last compile or load.
void clearMapProblems(MapProblems &problems);

// Adds a problem at a line and column, quoting the word's first bytes.
void addMapProblem(MapProblems &problems, int error, int line, int column, const char *word,
                   int wordLength);

// Adds a problem of the file as a whole, with the system's error number.
void addMapFileProblem(MapProblems &problems, int error, int systemError);
