#include "maps/map_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

MapProblem mapProblems[kMaxMapProblems];
int mapProblemCount;

namespace {

// --- Problems ------------------------------------------------------------

const char *const kErrorTexts[MapErrorCount] = {
    "no problem",
    "expected CHANNELS: RULE, such as 1-5: mirror 63.5",
    "no channels before the colon",
    "not a channel (1 to 16, a range such as 1-5, a list such as 1,3,7-9, or all)",
    "channel out of range (MIDI channels are 1 to 16)",
    "the channel range runs backwards",
    "no rule after the colon",
    "unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map)",
    ("the rule needs more: mirror AXIS, negative KEY, transpose N, scale-mirror KEY MODE AXIS, "
     "map FROM=TO"),
    "unexpected text after the rule",
    "not a note (a number 0 to 127, or a name such as C4, F#3, Bb5)",
    "note out of range (0 to 127, C-1 to G9)",
    "not an axis (a note, a midpoint such as 63.5, or two notes such as Eb4/E4)",
    "unknown key (a note letter with # or b, and m for minor: C, F#, Bb, Ebm)",
    "unknown mode (major, minor, dorian, phrygian, lydian, mixolydian, locrian, harmonic-minor)",
    "the axis is not a note of the scale",
    "the two axis notes are not neighbours in the scale",
    "not a transposition (a whole number of half steps from -127 to 127)",
    "expected FROM=TO, such as 35=36",
    "line too long (at most 4,095 characters)",
    "a byte that text does not hold (a binary map is exactly 4,096 bytes long)",
    "cannot open",
    "cannot read",
    "too large for a text map (at most 1,048,576 bytes)",
};

void clearProblems() {
    mapProblemCount = 0;
}

void addProblem(int error, int line, int column, const char *word, int wordLength) {
    if (mapProblemCount < kMaxMapProblems) {
        MapProblem &problem = mapProblems[mapProblemCount];
        problem.error = error;
        problem.line = line;
        problem.column = column;
        problem.systemError = 0;
        int keep = wordLength < kMapWordMax - 1 ? wordLength : kMapWordMax - 4;
        std::memcpy(problem.word, word, static_cast<size_t>(keep));
        // A word cut short says so, so that nobody looks for it as it stands.
        if (keep < wordLength) {
            std::memcpy(problem.word + keep, "...", 3);
            keep += 3;
        }
        problem.word[keep] = '\0';
    }
    ++mapProblemCount;
}

void addFileProblem(int error, int systemError) {
    addProblem(error, 0, 0, "", 0);
    if (mapProblemCount <= kMaxMapProblems)
        mapProblems[mapProblemCount - 1].systemError = systemError;
}

// --- Characters ----------------------------------------------------------

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes a text editor does not write: the C0 controls other than the spaces
// and line ends, and DEL.
bool isNotText(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 0x7F;
}

bool sameWord(const char *text, int length, const char *word) {
    int i = 0;
    for (; i < length && word[i] != '\0'; ++i)
        if (lower(text[i]) != word[i]) return false;
    return i == length && word[i] == '\0';
}

int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int positiveMod(int a, int b) {
    return a - b * floorDiv(a, b);
}

// --- Notes, keys and scales ----------------------------------------------

// Pitch classes of the letters A to G.
const int kLetterPitch[7] = {9, 11, 0, 2, 4, 5, 7};

const char *const kSharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};

// Keys as musicians spell them: flats for the flat keys, F# for the one in between.
const char *const kKeyNames[12] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

const char *const kModeNames[ModeCount] = {"major",  "minor",      "dorian",  "phrygian",
                                           "lydian", "mixolydian", "locrian", "harmonic-minor"};

// Each mode's notes, in half steps above the tonic.
const int kModeSteps[ModeCount][7] = {
    {0, 2, 4, 5, 7, 9, 11}, // major (ionian)
    {0, 2, 3, 5, 7, 8, 10}, // natural minor (aeolian)
    {0, 2, 3, 5, 7, 9, 10}, // dorian
    {0, 1, 3, 5, 7, 8, 10}, // phrygian
    {0, 2, 4, 6, 7, 9, 11}, // lydian
    {0, 2, 4, 5, 7, 9, 10}, // mixolydian
    {0, 1, 3, 5, 6, 8, 10}, // locrian
    {0, 2, 3, 5, 7, 8, 11}, // harmonic minor
};

constexpr int kNotInScale = -100000;

// The scale degree of note, counted from the tonic nearest above C-1
// (degree 0), or kNotInScale.
int scaleDegree(int note, int tonic, int mode) {
    int above = note - tonic;
    int step = positiveMod(above, 12);
    for (int i = 0; i < 7; ++i)
        if (kModeSteps[mode][i] == step) return 7 * floorDiv(above, 12) + i;
    return kNotInScale;
}

int scaleNote(int degree, int tonic, int mode) {
    return tonic + 12 * floorDiv(degree, 7) + kModeSteps[mode][positiveMod(degree, 7)];
}

// A letter and an optional # or b: the pitch class, and how many bytes it took.
bool parsePitchClass(const char *text, int length, int &pitch, int &used) {
    if (length < 1) return false;
    char letter = lower(text[0]);
    if (letter < 'a' || letter > 'g') return false;
    pitch = kLetterPitch[letter - 'a'];
    used = 1;
    if (length > 1 && (text[1] == '#' || text[1] == 'b')) {
        pitch += text[1] == '#' ? 1 : -1;
        used = 2;
    }
    pitch = positiveMod(pitch, 12);
    return true;
}

// A key: a pitch class, with a trailing m for minor where allowed. The minor
// key's negative harmony mirrors around the same axis as its tonic's major.
bool parseKey(const char *text, int length, bool minorAllowed, int &tonic) {
    int used = 0;
    if (!parsePitchClass(text, length, tonic, used)) return false;
    if (minorAllowed && used == length - 1 && text[used] == 'm') return true;
    return used == length;
}

int parseMode(const char *text, int length) {
    for (int m = 0; m < ModeCount; ++m)
        if (sameWord(text, length, kModeNames[m])) return m;
    if (sameWord(text, length, "ionian")) return ModeMajor;
    if (sameWord(text, length, "aeolian")) return ModeMinor;
    return -1;
}

// Digits into a number that stops growing past a few thousand, so that a
// long run of digits is out of range rather than an overflow.
int digitsValue(const char *text, int length) {
    int value = 0;
    for (int i = 0; i < length; ++i)
        if (value < 100000) value = value * 10 + (text[i] - '0');
    return value;
}

bool allDigits(const char *text, int length) {
    if (length == 0) return false;
    for (int i = 0; i < length; ++i)
        if (!isDigit(text[i])) return false;
    return true;
}

// --- The built-in rows ---------------------------------------------------

int octaveMirror(int n) {
    return 12 * (n / 12) + 11 - n % 12;
}

int builtInEntry(int channel, int n) {
    if (channel <= 4) return 127 - n;                       // the whole keyboard, around 63.5
    if (channel <= 8) return n < 120 ? octaveMirror(n) : 0; // the top octave is left at 0
    return n;                                               // the drums among them: kept
}

// The nearest-octave mirror of negative harmony: the plain mirror's result
// moved by octaves to within a fourth of n. The axis lies between two notes,
// so the distance is odd and never a tritone: the nearest octave is unique.
int negativeNearest(int axisTwice, int n) {
    int distance = positiveMod(axisTwice - 2 * n, 12);
    if (distance > 6) distance -= 12;
    return n + distance;
}

// Twice the axis of negative harmony in the key: halfway between the minor
// and the major third above the tonic, the minor third taken in octave 4.
int negativeAxisTwice(int tonic) {
    return 2 * (60 + (tonic + 3) % 12) + 1;
}

// Twice the axis in scale degrees: the sum of the two axis notes' degrees.
int axisDegreesTwice(const MapRule &rule) {
    return scaleDegree(rule.axisLow, rule.tonic, rule.mode) +
           scaleDegree(rule.axisHigh, rule.tonic, rule.mode);
}

int scaleMirror(const MapRule &rule, int axisDegrees, int n) {
    int degree = scaleDegree(n, rule.tonic, rule.mode);
    if (degree == kNotInScale) return rule.axisLow + rule.axisHigh - n;
    return scaleNote(axisDegrees - degree, rule.tonic, rule.mode);
}

} // namespace

const char *mapErrorText(int error) {
    return (error >= 0 && error < MapErrorCount) ? kErrorTexts[error] : "unknown problem";
}

int formatMapProblem(const MapProblem &problem, const char *path, char *text, int size) {
    int n;
    if (problem.line == 0) {
        n = std::snprintf(text, static_cast<size_t>(size), "%s: %s", path,
                          mapErrorText(problem.error));
        if (problem.systemError != 0 && n >= 0 && n < size)
            n += std::snprintf(text + n, static_cast<size_t>(size - n), ": %s",
                               std::strerror(problem.systemError));
    } else {
        n = std::snprintf(text, static_cast<size_t>(size), "%s:%d:%d: %s", path, problem.line,
                          problem.column, mapErrorText(problem.error));
        if (problem.word[0] != '\0' && n >= 0 && n < size)
            n += std::snprintf(text + n, static_cast<size_t>(size - n), ": \"%s\"", problem.word);
    }
    if (n < 0) n = 0;
    return n < size ? n : size - 1;
}

int parseNote(const char *text, int length, int &note) {
    if (length <= 0) return MapNotANote;
    if (allDigits(text, length)) {
        note = digitsValue(text, length);
        return note <= 127 ? MapOk : MapNoteOutOfRange;
    }
    if (text[0] == '-' && allDigits(text + 1, length - 1)) return MapNoteOutOfRange;
    int pitch = 0;
    int used = 0;
    if (!parsePitchClass(text, length, pitch, used)) return MapNotANote;
    // The pitch class lost the accidental's direction across B-C; keep it.
    int letterPitch = kLetterPitch[lower(text[0]) - 'a'];
    int accidental = used == 2 ? (text[1] == '#' ? 1 : -1) : 0;
    bool negative = used < length && text[used] == '-';
    int digits = used + (negative ? 1 : 0);
    if (!allDigits(text + digits, length - digits)) return MapNotANote;
    int octave = digitsValue(text + digits, length - digits);
    if (negative) octave = -octave;
    int value = 12 * (octave + 1) + letterPitch + accidental;
    if (octave > 20 || value < 0 || value > 127) return MapNoteOutOfRange;
    note = value;
    return MapOk;
}

void noteName(int note, char *name) {
    if (note < 0 || note > 127) {
        std::memcpy(name, "?", 2);
        return;
    }
    std::snprintf(name, kNoteNameSize, "%s%d", kSharpNames[note % 12], note / 12 - 1);
}

int foldNote(int value) {
    if (value < 0) value += 12 * ((-value + 11) / 12);
    if (value > 127) value -= 12 * ((value - 127 + 11) / 12);
    return value;
}

int ruleEntry(const MapRule &rule, int channel, int n) {
    int value = n;
    switch (rule.kind) {
    case RuleKeep: value = n; break;
    case RuleDefault: value = builtInEntry(channel, n); break;
    case RuleMirror: value = rule.axisLow + rule.axisHigh - n; break;
    case RuleOctaveMirror: value = octaveMirror(n); break;
    case RuleNegative: value = negativeNearest(negativeAxisTwice(rule.tonic), n); break;
    case RuleNegativeWide: value = negativeAxisTwice(rule.tonic) - n; break;
    case RuleTranspose: value = n + rule.amount; break;
    case RuleScaleMirror: value = scaleMirror(rule, axisDegreesTwice(rule), n); break;
    default: break;
    }
    return foldNote(value);
}

namespace {

// An axis as text: "C4", or "D#4/E4" for the point between two notes.
int axisText(int low, int high, char *text, int size) {
    char a[kNoteNameSize];
    char b[kNoteNameSize];
    noteName(low, a);
    noteName(high, b);
    if (low == high) return std::snprintf(text, static_cast<size_t>(size), "%s", a);
    return std::snprintf(text, static_cast<size_t>(size), "%s/%s", a, b);
}

} // namespace

void ruleText(const MapRule &rule, char *text, int size) {
    char axis[2 * kNoteNameSize];
    axisText(rule.axisLow, rule.axisHigh, axis, sizeof axis);
    size_t room = static_cast<size_t>(size);
    switch (rule.kind) {
    case RuleKeep: std::snprintf(text, room, "keep"); break;
    case RuleDefault: std::snprintf(text, room, "default"); break;
    case RuleMirror: std::snprintf(text, room, "mirror %s", axis); break;
    case RuleOctaveMirror: std::snprintf(text, room, "octave-mirror"); break;
    case RuleNegative: std::snprintf(text, room, "negative %s", kKeyNames[rule.tonic]); break;
    case RuleNegativeWide:
        std::snprintf(text, room, "negative %s wide", kKeyNames[rule.tonic]);
        break;
    case RuleTranspose: std::snprintf(text, room, "transpose %d", rule.amount); break;
    case RuleScaleMirror:
        std::snprintf(text, room, "scale-mirror %s %s %s", kKeyNames[rule.tonic],
                      kModeNames[rule.mode], axis);
        break;
    default: std::snprintf(text, room, "?"); break;
    }
}

void startMapImage(unsigned char *image) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int n = 0; n < kNotesPerChannel; ++n)
            image[c * kNotesPerChannel + n] = static_cast<unsigned char>(builtInEntry(c, n));
    std::memset(image + kNoteMapEntries, 0, kNoteMapSize - kNoteMapEntries);
}

// --- Compiling one line ----------------------------------------------------

namespace {

// The part of a line being read, up to its comment.
struct Reader {
    const char *text;
    int length;
    int pos;
    int line;
    int problems; // found on this line
};

void skipSpace(Reader &r) {
    while (r.pos < r.length && isSpace(r.text[r.pos]))
        ++r.pos;
}

bool atEnd(Reader &r) {
    skipSpace(r);
    return r.pos >= r.length;
}

// The end of the word at from: the next space, or one of the stop characters.
int wordEnd(const Reader &r, int from, const char *stops) {
    int end = from;
    while (end < r.length && !isSpace(r.text[end]) && !std::strchr(stops, r.text[end]))
        ++end;
    return end;
}

void problemAt(Reader &r, int error, int from, int to) {
    addProblem(error, r.line, from + 1, r.text + from, to - from);
    ++r.problems;
}

// A problem at the word that starts at from.
void problemAtWord(Reader &r, int error, int from) {
    problemAt(r, error, from, wordEnd(r, from, ""));
}

// Channels before the colon at end: bits 0-15 for MIDI channels 1-16.
unsigned readChannels(Reader &r, int end) {
    Reader part = r;
    part.length = end;
    skipSpace(part);
    if (part.pos >= end) {
        problemAt(r, MapMissingChannels, end, end);
        return 0;
    }
    int wordStop = wordEnd(part, part.pos, "");
    if (sameWord(part.text + part.pos, wordStop - part.pos, "all")) {
        part.pos = wordStop;
        if (atEnd(part)) return 0xFFFF;
    }
    unsigned mask = 0;
    for (;;) {
        skipSpace(part);
        int from = part.pos;
        int digitsEnd = from;
        while (digitsEnd < end && isDigit(part.text[digitsEnd]))
            ++digitsEnd;
        if (digitsEnd == from) {
            problemAt(r, MapBadChannel, from, wordEnd(part, from, ","));
            return 0;
        }
        int low = digitsValue(part.text + from, digitsEnd - from);
        if (low < 1 || low > 16) {
            problemAt(r, MapChannelOutOfRange, from, digitsEnd);
            return 0;
        }
        int high = low;
        part.pos = digitsEnd;
        skipSpace(part);
        if (part.pos < end && part.text[part.pos] == '-') {
            ++part.pos;
            skipSpace(part);
            int highFrom = part.pos;
            int highEnd = highFrom;
            while (highEnd < end && isDigit(part.text[highEnd]))
                ++highEnd;
            if (highEnd == highFrom) {
                problemAt(r, MapBadChannel, highFrom, wordEnd(part, highFrom, ","));
                return 0;
            }
            high = digitsValue(part.text + highFrom, highEnd - highFrom);
            if (high < 1 || high > 16) {
                problemAt(r, MapChannelOutOfRange, highFrom, highEnd);
                return 0;
            }
            if (high < low) {
                problemAt(r, MapChannelBackwards, from, highEnd);
                return 0;
            }
            part.pos = highEnd;
        }
        for (int c = low; c <= high; ++c)
            mask |= 1u << (c - 1);
        if (atEnd(part)) return mask;
        if (part.text[part.pos] != ',') {
            problemAt(r, MapBadChannel, part.pos, wordEnd(part, part.pos, ","));
            return 0;
        }
        ++part.pos;
    }
}

// The next word, ended by a space or one of stops; false at the line's end.
bool nextWord(Reader &r, const char *stops, int &from, int &to) {
    skipSpace(r);
    if (r.pos >= r.length) return false;
    from = r.pos;
    to = wordEnd(r, from, stops);
    if (to == from) to = from + 1; // a lone stop character is a word of its own
    r.pos = to;
    return true;
}

bool readNote(Reader &r, const char *stops, int &note) {
    int from;
    int to;
    if (!nextWord(r, stops, from, to)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    int error = parseNote(r.text + from, to - from, note);
    if (error != MapOk) problemAt(r, error, from, to);
    return error == MapOk;
}

// An axis: a note, a midpoint N.5 or N.0, or two notes A/B in either order.
bool readAxis(Reader &r, int &low, int &high) {
    int from;
    int to;
    if (!nextWord(r, "/", from, to)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    const char *word = r.text + from;
    int length = to - from;
    int dot = 0;
    while (dot < length && word[dot] != '.')
        ++dot;
    if (dot < length) {
        if (!allDigits(word, dot) || length != dot + 2 ||
            (word[dot + 1] != '5' && word[dot + 1] != '0')) {
            problemAt(r, MapBadAxis, from, to);
            return false;
        }
        low = digitsValue(word, dot);
        high = low + (word[dot + 1] == '5' ? 1 : 0);
        if (high > 127) {
            problemAt(r, MapNoteOutOfRange, from, to);
            return false;
        }
        return true;
    }
    int error = parseNote(word, length, low);
    if (error != MapOk) {
        problemAt(r, error == MapNotANote ? MapBadAxis : error, from, to);
        return false;
    }
    high = low;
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

bool readKey(Reader &r, bool minorAllowed, int &tonic) {
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    if (!parseKey(r.text + from, to - from, minorAllowed, tonic)) {
        problemAt(r, MapUnknownKey, from, to);
        return false;
    }
    return true;
}

bool readMode(Reader &r, int &mode) {
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    mode = parseMode(r.text + from, to - from);
    if (mode < 0) problemAt(r, MapUnknownMode, from, to);
    return mode >= 0;
}

bool readTranspose(Reader &r, int &amount) {
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    const char *word = r.text + from;
    int length = to - from;
    int sign = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (!allDigits(word + sign, length - sign) || digitsValue(word + sign, length - sign) > 127) {
        problemAt(r, MapBadTranspose, from, to);
        return false;
    }
    amount = digitsValue(word + sign, length - sign);
    if (word[0] == '-') amount = -amount;
    return true;
}

bool checkScaleAxis(Reader &r, const MapRule &rule, int axisFrom) {
    int low = scaleDegree(rule.axisLow, rule.tonic, rule.mode);
    int high = scaleDegree(rule.axisHigh, rule.tonic, rule.mode);
    int error = MapOk;
    if (low == kNotInScale || high == kNotInScale)
        error = MapAxisNotInScale;
    else if (high - low > 1)
        error = MapAxisNotNeighbours;
    if (error != MapOk) problemAt(r, error, axisFrom, r.pos);
    return error == MapOk;
}

// Up to 128 FROM=TO pairs; a note named twice takes its last value.
struct Pairs {
    int count;
    unsigned char from[kNotesPerChannel * 2];
    unsigned char to[kNotesPerChannel * 2];
};

bool readPairs(Reader &r, Pairs &pairs) {
    pairs.count = 0;
    if (atEnd(r)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    bool fine = true;
    while (!atEnd(r)) {
        int start = r.pos;
        int before = r.problems;
        int from = 0;
        int to = 0;
        bool noteFine = readNote(r, "=", from);
        int noteEnd = r.pos;
        skipSpace(r);
        if (r.pos >= r.length || r.text[r.pos] != '=') {
            if (noteFine) problemAt(r, MapBadPair, start, noteEnd);
            // Go on at the next word: each bad pair is reported on its own.
            fine = false;
            continue;
        }
        ++r.pos;
        if (!readNote(r, "", to) || !noteFine || r.problems != before) {
            fine = false;
            continue;
        }
        if (pairs.count < kNotesPerChannel * 2) {
            pairs.from[pairs.count] = static_cast<unsigned char>(from);
            pairs.to[pairs.count] = static_cast<unsigned char>(to);
            ++pairs.count;
        }
    }
    return fine;
}

// The rule after the colon. Returns true with either rule or pairs filled.
bool readRule(Reader &r, MapRule &rule, bool &isMap, Pairs &pairs) {
    rule = MapRule{RuleKeep, 0, 0, 0, 0, 0};
    isMap = false;
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, MapMissingRule, r.length, r.length);
        return false;
    }
    const char *word = r.text + from;
    int length = to - from;
    bool fine = true;
    if (sameWord(word, length, "keep")) {
        rule.kind = RuleKeep;
    } else if (sameWord(word, length, "default")) {
        rule.kind = RuleDefault;
    } else if (sameWord(word, length, "octave-mirror")) {
        rule.kind = RuleOctaveMirror;
    } else if (sameWord(word, length, "mirror")) {
        rule.kind = RuleMirror;
        fine = readAxis(r, rule.axisLow, rule.axisHigh);
    } else if (sameWord(word, length, "negative")) {
        rule.kind = RuleNegative;
        fine = readKey(r, true, rule.tonic);
        int wideFrom;
        int wideTo;
        Reader peek = r;
        if (fine && nextWord(peek, "", wideFrom, wideTo) &&
            sameWord(r.text + wideFrom, wideTo - wideFrom, "wide")) {
            rule.kind = RuleNegativeWide;
            r = peek;
        }
    } else if (sameWord(word, length, "transpose")) {
        rule.kind = RuleTranspose;
        fine = readTranspose(r, rule.amount);
    } else if (sameWord(word, length, "scale-mirror")) {
        rule.kind = RuleScaleMirror;
        fine = readKey(r, false, rule.tonic) && readMode(r, rule.mode);
        skipSpace(r);
        int axisFrom = r.pos;
        fine =
            fine && readAxis(r, rule.axisLow, rule.axisHigh) && checkScaleAxis(r, rule, axisFrom);
    } else if (sameWord(word, length, "map")) {
        isMap = true;
        return readPairs(r, pairs);
    } else {
        problemAt(r, MapUnknownRule, from, to);
        return false;
    }
    if (fine && !atEnd(r)) {
        problemAtWord(r, MapExtraText, r.pos);
        fine = false;
    }
    return fine;
}

void applyRule(unsigned char *image, unsigned channels, const MapRule &rule) {
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (!(channels & (1u << c))) continue;
        for (int n = 0; n < kNotesPerChannel; ++n)
            image[c * kNotesPerChannel + n] = static_cast<unsigned char>(ruleEntry(rule, c, n));
    }
}

void applyPairs(unsigned char *image, unsigned channels, const Pairs &pairs) {
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (!(channels & (1u << c))) continue;
        for (int i = 0; i < pairs.count; ++i)
            image[c * kNotesPerChannel + pairs.from[i]] = pairs.to[i];
    }
}

// A # starts a comment where a word could start; inside a word it is a sharp.
int commentStart(const char *text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] == '#' && (i == 0 || isSpace(text[i - 1]) || text[i - 1] == ':')) return i;
    return length;
}

void compileLine(unsigned char *image, const char *text, int length, int lineNumber) {
    for (int i = 0; i < length; ++i) {
        if (isNotText(static_cast<unsigned char>(text[i]))) {
            char shown[8];
            int n =
                std::snprintf(shown, sizeof shown, "0x%02X", static_cast<unsigned char>(text[i]));
            addProblem(MapNotText, lineNumber, i + 1, shown, n);
            return;
        }
    }
    Reader r = {text, commentStart(text, length), 0, lineNumber, 0};
    if (atEnd(r)) return;
    int colon = r.pos;
    while (colon < r.length && text[colon] != ':')
        ++colon;
    if (colon == r.length) {
        problemAtWord(r, MapNoColon, r.pos);
        return;
    }
    unsigned channels = readChannels(r, colon);
    r.pos = colon + 1;
    MapRule rule;
    bool isMap = false;
    static Pairs pairs;
    bool fine = readRule(r, rule, isMap, pairs);
    if (!fine || r.problems > 0) return;
    if (isMap)
        applyPairs(image, channels, pairs);
    else
        applyRule(image, channels, rule);
}

// Splits bytes into lines for compileLine, holding one line at a time.
struct LineSplitter {
    char line[kMapLineMax];
    int length;
    int number;
    bool tooLong;
};

LineSplitter splitter;

void startLines() {
    splitter.length = 0;
    splitter.number = 1;
    splitter.tooLong = false;
}

void endLine(unsigned char *image) {
    if (splitter.tooLong)
        addProblem(MapLineTooLong, splitter.number, kMapLineMax, "", 0);
    else
        compileLine(image, splitter.line, splitter.length, splitter.number);
    splitter.length = 0;
    splitter.tooLong = false;
    ++splitter.number;
}

void feedByte(unsigned char *image, char c) {
    if (c == '\n') {
        endLine(image);
    } else if (splitter.length < kMapLineMax - 1) {
        splitter.line[splitter.length++] = c;
    } else {
        splitter.tooLong = true;
    }
}

void finishLines(unsigned char *image) {
    if (splitter.length > 0 || splitter.tooLong) endLine(image);
}

const unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

bool holdsNonText(const unsigned char *bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (isNotText(bytes[i])) return true;
    return false;
}

// The file's first bytes, one more than a binary map, to tell the kinds apart.
unsigned char head[kNoteMapSize + 1];

} // namespace

int compileMapText(unsigned char *image, const char *text) {
    clearProblems();
    startLines();
    size_t length = std::strlen(text);
    size_t i = 0;
    if (length >= 3 && std::memcmp(text, kByteOrderMark, 3) == 0) i = 3;
    for (; i < length; ++i)
        feedByte(image, text[i]);
    finishLines(image);
    return mapProblemCount;
}

int loadMapFile(unsigned char *image, const char *path, bool *binary) {
    clearProblems();
    if (binary) *binary = false;
    errno = 0;
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        addFileProblem(MapCannotOpen, errno);
        return MapCannotOpen;
    }
    size_t got = std::fread(head, 1, sizeof head, file);
    bool failed = std::ferror(file) != 0;
    startMapImage(image);
    if (!failed && got == static_cast<size_t>(kNoteMapSize) && holdsNonText(head, kNoteMapSize)) {
        // Exactly as NOTEMAP.DAT is read: the rows, the reserve, bit 7 of the rows cleared.
        std::fclose(file);
        std::memcpy(image, head, kNoteMapSize);
        for (int i = 0; i < kNoteMapEntries; ++i)
            image[i] &= 0x7F;
        if (binary) *binary = true;
        return MapOk;
    }
    startLines();
    size_t skip = (got >= 3 && std::memcmp(head, kByteOrderMark, 3) == 0) ? 3 : 0;
    for (size_t i = skip; i < got && !failed; ++i)
        feedByte(image, static_cast<char>(head[i]));
    long total = static_cast<long>(got);
    int c;
    while (!failed && total <= kMapTextMax && (c = std::getc(file)) != EOF) {
        feedByte(image, static_cast<char>(c));
        ++total;
    }
    if (!failed) failed = std::ferror(file) != 0;
    int systemError = errno;
    std::fclose(file);
    if (failed || total > kMapTextMax) {
        clearProblems();
        addFileProblem(failed ? MapReadFailed : MapTooLarge, failed ? systemError : 0);
        return mapProblems[0].error;
    }
    finishLines(image);
    return mapProblemCount == 0 ? MapOk : mapProblems[0].error;
}

// --- Describing rows ---------------------------------------------------------

namespace {

// A rule that misses at most this many notes of a row is shown with its
// exceptions; one that misses more, not at all.
constexpr int kMaxExceptions = 12;

struct RowSearch {
    const unsigned char *image;
    MapRule best[kNoteMapChannels];
    int misses[kNoteMapChannels]; // notes the best rule gives wrongly
    unsigned char row[kNotesPerChannel];
};

RowSearch search;

void consider(const MapRule &rule) {
    if (rule.kind == RuleScaleMirror) {
        // Thousands of these are tried: the axis is worked out once per row.
        int axisDegrees = axisDegreesTwice(rule);
        for (int n = 0; n < kNotesPerChannel; ++n)
            search.row[n] = static_cast<unsigned char>(foldNote(scaleMirror(rule, axisDegrees, n)));
    } else {
        for (int n = 0; n < kNotesPerChannel; ++n)
            search.row[n] = static_cast<unsigned char>(ruleEntry(rule, 0, n));
    }
    for (int c = 0; c < kNoteMapChannels; ++c) {
        const unsigned char *actual = search.image + c * kNotesPerChannel;
        int misses = 0;
        for (int n = 0; n < kNotesPerChannel && misses < search.misses[c]; ++n)
            if (search.row[n] != (actual[n] & 0x7F)) ++misses;
        if (misses < search.misses[c]) {
            search.misses[c] = misses;
            search.best[c] = rule;
        }
    }
}

// Every rule a row could be, the simplest first: the first of equals wins.
void considerAllRules() {
    consider(MapRule{RuleKeep, 0, 0, 0, 0, 0});
    for (int twice = 0; twice <= 254; ++twice)
        consider(MapRule{RuleMirror, twice / 2, twice - twice / 2, 0, 0, 0});
    consider(MapRule{RuleOctaveMirror, 0, 0, 0, 0, 0});
    for (int amount = 1; amount <= 127; ++amount) {
        consider(MapRule{RuleTranspose, 0, 0, 0, 0, amount});
        consider(MapRule{RuleTranspose, 0, 0, 0, 0, -amount});
    }
    // Keys a tritone apart share their negative harmony: of each pair, the
    // key more often played names it.
    const int kNegativeKeys[6] = {0, 7, 2, 5, 9, 10}; // C G D F A Bb
    for (int tonic : kNegativeKeys)
        consider(MapRule{RuleNegative, 0, 0, tonic, 0, 0});
    // Modes that share their notes give the same mirror: the earlier mode
    // names it, so every diatonic scale shows as a major one.
    for (int mode = 0; mode < ModeCount; ++mode)
        for (int tonic = 0; tonic < 12; ++tonic)
            for (int low = 0; low <= 127; ++low) {
                int degree = scaleDegree(low, tonic, mode);
                if (degree == kNotInScale) continue;
                consider(MapRule{RuleScaleMirror, low, low, tonic, mode, 0});
                int next = scaleNote(degree + 1, tonic, mode);
                if (next <= 127) consider(MapRule{RuleScaleMirror, low, next, tonic, mode, 0});
            }
}

// How many notes of the row differ from the channel's built-in row.
int builtInMisses(const unsigned char *row, int channel) {
    int misses = 0;
    for (int n = 0; n < kNotesPerChannel; ++n)
        if ((row[n] & 0x7F) != builtInEntry(channel, n)) ++misses;
    return misses;
}

// The built-in row names a row that no plain rule comes closer to. Only the
// rows of channels 6-9 are no plain rule, and they are the same on all four,
// so "default" never describes two different rows.
void considerBuiltIn(int c) {
    int misses = builtInMisses(search.image + c * kNotesPerChannel, c);
    if (misses < search.misses[c]) {
        search.misses[c] = misses;
        search.best[c] = MapRule{RuleDefault, 0, 0, 0, 0, 0};
    }
}

// A growing text in a caller's buffer; full once anything did not fit.
struct Text {
    char *bytes;
    int size;
    int length;
    bool full;
};

void put(Text &t, const char *s) {
    int n = static_cast<int>(std::strlen(s));
    if (t.full || t.length + n >= t.size) {
        t.full = true;
        return;
    }
    std::memcpy(t.bytes + t.length, s, static_cast<size_t>(n) + 1);
    t.length += n;
}

// One channel's lines, without their channel list: "#" lines are comments.
constexpr int kDescriptionMax = 2048;
char descriptions[kNoteMapChannels][kDescriptionMax];

void putPair(Text &t, int from, int to, int width) {
    char a[kNoteNameSize];
    char b[kNoteNameSize];
    char pair[2 * kNoteNameSize + 16];
    noteName(from, a);
    noteName(to, b);
    std::snprintf(pair, sizeof pair, "%s=%s", a, b);
    put(t, pair);
    for (int pad = static_cast<int>(std::strlen(pair)); pad < width; ++pad)
        put(t, " ");
}

void describeChannel(int c) {
    const unsigned char *row = search.image + c * kNotesPerChannel;
    Text t = {descriptions[c], kDescriptionMax, 0, false};
    descriptions[c][0] = '\0';
    char rule[64];
    if (search.misses[c] <= kMaxExceptions) {
        ruleText(search.best[c], rule, sizeof rule);
        put(t, rule);
        if (search.best[c].kind == RuleNegative) {
            put(t, "  # the same as negative ");
            put(t, kKeyNames[(search.best[c].tonic + 6) % 12]);
        }
        if (search.best[c].kind == RuleMirror) {
            // The axis by number too, and the sum every note is taken from.
            int twice = search.best[c].axisLow + search.best[c].axisHigh;
            char sum[64];
            std::snprintf(sum, sizeof sum, "  # around %d%s: n becomes %d - n", twice / 2,
                          twice % 2 ? ".5" : "", twice);
            put(t, sum);
        }
        if (search.best[c].kind == RuleDefault && c >= 5 && c <= 8)
            put(t, "  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)");
        put(t, "\n");
        if (search.misses[c] == 0) return;
        put(t, "map");
        for (int n = 0; n < kNotesPerChannel; ++n) {
            int wanted = row[n] & 0x7F;
            if (wanted == ruleEntry(search.best[c], c, n)) continue;
            put(t, " ");
            putPair(t, n, wanted, 0);
        }
        put(t, "\n");
        return;
    }
    put(t, "# no rule gives this row: its notes one by one, an octave a line\n");
    for (int n = 0; n < kNotesPerChannel; n += 12) {
        put(t, "map");
        for (int i = n; i < n + 12 && i < kNotesPerChannel; ++i) {
            put(t, " ");
            putPair(t, i, row[i] & 0x7F, i + 1 < n + 12 && i + 1 < kNotesPerChannel ? 10 : 0);
        }
        put(t, "\n");
    }
}

// "1-5", "1,3,7-9" or "all" for the channels in mask.
void putChannels(Text &t, unsigned mask) {
    if (mask == 0xFFFF) {
        put(t, "all");
        return;
    }
    bool first = true;
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (!(mask & (1u << c))) continue;
        int last = c;
        while (last + 1 < kNoteMapChannels && (mask & (1u << (last + 1))))
            ++last;
        char item[32];
        if (last == c)
            std::snprintf(item, sizeof item, "%s%d", first ? "" : ",", c + 1);
        else
            std::snprintf(item, sizeof item, "%s%d-%d", first ? "" : ",", c + 1, last + 1);
        put(t, item);
        first = false;
        c = last;
    }
}

} // namespace

int showMap(const unsigned char *image, char *text, int size) {
    search.image = image;
    for (int c = 0; c < kNoteMapChannels; ++c)
        search.misses[c] = kMaxExceptions + 1;
    considerAllRules();
    for (int c = 0; c < kNoteMapChannels; ++c) {
        considerBuiltIn(c);
        describeChannel(c);
    }

    Text t = {text, size, 0, false};
    if (size > 0) text[0] = '\0';
    unsigned shown = 0;
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (shown & (1u << c)) continue;
        unsigned mask = 0;
        for (int d = c; d < kNoteMapChannels; ++d)
            if (std::strcmp(descriptions[c], descriptions[d]) == 0) mask |= 1u << d;
        shown |= mask;
        for (const char *line = descriptions[c]; *line != '\0';) {
            const char *end = std::strchr(line, '\n');
            char piece[kDescriptionMax];
            size_t n = static_cast<size_t>(end - line);
            std::memcpy(piece, line, n);
            piece[n] = '\0';
            if (piece[0] != '#') {
                putChannels(t, mask);
                put(t, ": ");
            }
            put(t, piece);
            put(t, "\n");
            line = end + 1;
        }
    }
    return t.full ? -1 : t.length;
}
