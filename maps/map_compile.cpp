#include "maps/map_compile.h"

#include "maps/map_chars.h"
#include "maps/map_problems.h"
#include "maps/map_reader.h"
#include "maps/map_rules.h"

#include <cstdio>
#include <cstring>

namespace {

// --- Channels ------------------------------------------------------------

// A channel number, 1-16, at part's position.
bool readChannelNumber(Reader &r, Reader &part, int &value) {
    int from = part.pos;
    int digitsEnd = from;
    while (digitsEnd < part.length && isMapDigit(part.text[digitsEnd]))
        ++digitsEnd;
    if (digitsEnd == from) {
        problemAt(r, MapBadChannel, from, wordEnd(part, from, ","));
        return false;
    }
    value = digitsValue(part.text + from, digitsEnd - from);
    if (value < 1 || value > 16) {
        problemAt(r, MapChannelOutOfRange, from, digitsEnd);
        return false;
    }
    part.pos = digitsEnd;
    return true;
}

// One channel or a range of them, such as 7 or 1-5, added to mask.
bool readChannelItem(Reader &r, Reader &part, unsigned &mask) {
    skipSpace(part);
    int from = part.pos;
    int low;
    if (!readChannelNumber(r, part, low)) return false;
    int high = low;
    skipSpace(part);
    if (part.pos < part.length && part.text[part.pos] == '-') {
        ++part.pos;
        skipSpace(part);
        if (!readChannelNumber(r, part, high)) return false;
        if (high < low) {
            problemAt(r, MapChannelBackwards, from, part.pos);
            return false;
        }
    }
    for (int c = low; c <= high; ++c)
        mask |= 1u << (c - 1);
    return true;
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
        if (!readChannelItem(r, part, mask)) return 0;
        if (atEnd(part)) return mask;
        if (part.text[part.pos] != ',') {
            problemAt(r, MapBadChannel, part.pos, wordEnd(part, part.pos, ","));
            return 0;
        }
        ++part.pos;
    }
}

// --- Rules ---------------------------------------------------------------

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

bool readMirror(Reader &r, MapRule &rule) {
    return readAxis(r, rule.axisLow, rule.axisHigh);
}

// negative KEY, and "wide" after it for the mirror around octave 4.
bool readNegative(Reader &r, MapRule &rule) {
    if (!readKey(r, true, rule.tonic)) return false;
    int wideFrom;
    int wideTo;
    Reader peek = r;
    if (nextWord(peek, "", wideFrom, wideTo) &&
        sameWord(r.text + wideFrom, wideTo - wideFrom, "wide")) {
        rule.kind = RuleNegativeWide;
        r = peek;
    }
    return true;
}

bool readTransposeAmount(Reader &r, MapRule &rule) {
    return readTranspose(r, rule.amount);
}

bool readScaleMirror(Reader &r, MapRule &rule) {
    if (!readKey(r, false, rule.tonic) || !readMode(r, rule.mode)) return false;
    skipSpace(r);
    int axisFrom = r.pos;
    return readAxis(r, rule.axisLow, rule.axisHigh) && checkScaleAxis(r, rule, axisFrom);
}

// Each rule's word (held as characters, so that the table holds no address).
struct RuleWord {
    char word[16];
    int kind; // a MapRuleKind
};

constexpr RuleWord kRuleWords[] = {
    {"keep", RuleKeep},
    {"default", RuleDefault},
    {"octave-mirror", RuleOctaveMirror},
    {"mirror", RuleMirror},
    {"negative", RuleNegative},
    {"transpose", RuleTranspose},
    {"scale-mirror", RuleScaleMirror},
};

// The words after the rule's word, read as its kind takes them.
bool readRuleArguments(Reader &r, MapRule &rule) {
    switch (rule.kind) {
    case RuleMirror: return readMirror(r, rule);
    case RuleNegative: return readNegative(r, rule);
    case RuleTranspose: return readTransposeAmount(r, rule);
    case RuleScaleMirror: return readScaleMirror(r, rule);
    default: return true;
    }
}

// One FROM=TO pair at the reader's position, added to pairs.
bool readPair(Reader &r, MapPairs &pairs) {
    int start = r.pos;
    int before = r.problems;
    int from = 0;
    int to = 0;
    bool noteFine = readNote(r, "=", from);
    int noteEnd = r.pos;
    skipSpace(r);
    if (r.pos >= r.length || r.text[r.pos] != '=') {
        if (noteFine) problemAt(r, MapBadPair, start, noteEnd);
        return false;
    }
    ++r.pos;
    if (!readNote(r, "", to) || !noteFine || r.problems != before) return false;
    if (pairs.count < kNotesPerChannel * 2) {
        pairs.from[pairs.count] = static_cast<unsigned char>(from);
        pairs.to[pairs.count] = static_cast<unsigned char>(to);
        ++pairs.count;
    }
    return true;
}

bool readPairs(Reader &r, MapPairs &pairs) {
    pairs.count = 0;
    if (atEnd(r)) {
        problemAt(r, MapMissingArgument, r.length, r.length);
        return false;
    }
    bool fine = true;
    // Go on after a bad pair at the next word: each is reported on its own.
    while (!atEnd(r))
        if (!readPair(r, pairs)) fine = false;
    return fine;
}

// The rule after the colon. Returns true with either rule or pairs filled.
bool readRule(Reader &r, MapRule &rule, bool &isMap, MapPairs &pairs) {
    rule = MapRule{RuleKeep, 0, 0, 0, MapMode{}, 0};
    isMap = false;
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, MapMissingRule, r.length, r.length);
        return false;
    }
    if (sameWord(r.text + from, to - from, "map")) {
        isMap = true;
        return readPairs(r, pairs);
    }
    for (const RuleWord &known : kRuleWords) {
        if (!sameWord(r.text + from, to - from, known.word)) continue;
        rule.kind = known.kind;
        if (!readRuleArguments(r, rule)) return false;
        if (atEnd(r)) return true;
        problemAtWord(r, MapExtraText, r.pos);
        return false;
    }
    problemAt(r, MapUnknownRule, from, to);
    return false;
}

void applyRule(unsigned char *image, unsigned channels, const MapRule &rule) {
    for (int c = 0; c < kNoteMapChannels; ++c)
        if (channels & (1u << c)) ruleRow(rule, c, image + c * kNotesPerChannel);
}

void applyPairs(unsigned char *image, unsigned channels, const MapPairs &pairs) {
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (!(channels & (1u << c))) continue;
        for (int i = 0; i < pairs.count; ++i)
            image[c * kNotesPerChannel + pairs.from[i]] = pairs.to[i];
    }
}

// --- Comments and control bytes ----------------------------------------

// A # starts a comment where a word could start; inside a word it is a sharp.
int commentStart(const char *text, int length) {
    for (int i = 0; i < length; ++i)
        if (text[i] == '#' && (i == 0 || isMapSpace(text[i - 1]) || text[i - 1] == ':')) return i;
    return length;
}

// A control byte anywhere refuses the line, shown by its number.
bool holdsControlByte(MapProblems &problems, const char *text, int length, int lineNumber) {
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isNotText(c)) continue;
        char shown[8];
        int n = std::snprintf(shown, sizeof shown, "0x%02X", c);
        addMapProblem(problems, MapNotText, lineNumber, i + 1, shown, n);
        return true;
    }
    return false;
}

// --- The bends and mpe lines ---------------------------------------------

// A line that sets a choice of the run rather than a channel's rule.
enum ChoiceLine { BendsLine, MpeLine };

// The word before its colon, and the problem of a choice it does not know.
const char *choiceLineName(ChoiceLine line) {
    return line == BendsLine ? "bends" : "mpe";
}
int choiceLineProblem(ChoiceLine line) {
    return line == BendsLine ? MapBadBends : MapBadMpe;
}

// Whether the text before the colon is the line's word.
bool isChoiceLine(const Reader &r, int colon, ChoiceLine line) {
    Reader part = r;
    part.length = colon;
    skipSpace(part);
    int from = part.pos;
    part.pos = wordEnd(part, from, "");
    return sameWord(part.text + from, part.pos - from, choiceLineName(line)) && atEnd(part);
}

// The choice's word, in either case, as its parser knows it: the choice's
// number in its enum, -1 for another word.
int choiceWord(ChoiceLine line, const char *word, int length) {
    char lowered[16];
    if (length >= static_cast<int>(sizeof lowered)) return -1;
    for (int i = 0; i < length; ++i)
        lowered[i] = lowerLetter(word[i]);
    lowered[length] = '\0';
    if (line == BendsLine) {
        std::optional<BendsChoice> bends = parseBendsChoice(lowered);
        return bends ? static_cast<int>(*bends) : -1;
    }
    std::optional<MpeChoice> mpe = parseMpeChoice(lowered);
    return mpe ? static_cast<int>(*mpe) : -1;
}

// "bends: mirror", "keep" or "follow", or "mpe: auto", "off", "lower" or
// "upper", after the colon: the choice's number, or -1 for a line with a
// problem, which leaves the choice as it was (a later line wins).
int readChoiceLine(Reader &r, ChoiceLine line) {
    int from;
    int to;
    if (!nextWord(r, "", from, to)) {
        problemAt(r, choiceLineProblem(line), r.length, r.length);
        return -1;
    }
    int choice = choiceWord(line, r.text + from, to - from);
    if (choice < 0) {
        problemAt(r, choiceLineProblem(line), from, to);
        return -1;
    }
    if (!atEnd(r)) {
        problemAtWord(r, MapExtraText, r.pos);
        return -1;
    }
    return choice;
}

// --- Lines ---------------------------------------------------------------

void compileLine(MapContext &maps, unsigned char *image, const char *text, int length,
                 int lineNumber) {
    if (holdsControlByte(maps.problems, text, length, lineNumber)) return;
    Reader r = {text, commentStart(text, length), 0, lineNumber, 0, &maps.problems};
    if (atEnd(r)) return;
    int colon = r.pos;
    while (colon < r.length && text[colon] != ':')
        ++colon;
    if (colon == r.length) {
        problemAtWord(r, MapNoColon, r.pos);
        return;
    }
    if (isChoiceLine(r, colon, BendsLine)) {
        r.pos = colon + 1;
        int choice = readChoiceLine(r, BendsLine);
        if (choice >= 0) maps.bends = static_cast<BendsChoice>(choice);
        return;
    }
    if (isChoiceLine(r, colon, MpeLine)) {
        r.pos = colon + 1;
        int choice = readChoiceLine(r, MpeLine);
        if (choice >= 0) maps.mpe = static_cast<MpeChoice>(choice);
        return;
    }
    unsigned channels = readChannels(r, colon);
    r.pos = colon + 1;
    MapRule rule;
    bool isMap = false;
    MapPairs &pairs = maps.pairs;
    bool fine = readRule(r, rule, isMap, pairs);
    if (!fine || r.problems > 0) return;
    if (isMap)
        applyPairs(image, channels, pairs);
    else
        applyRule(image, channels, rule);
}

// Compiles the line the splitter holds.
void endLine(MapContext &maps, unsigned char *image) {
    MapLines &splitter = maps.lines;
    if (splitter.tooLong)
        addMapProblem(maps.problems, MapLineTooLong, splitter.number, kMapLineMax, "", 0);
    else
        compileLine(maps, image, splitter.line, splitter.length, splitter.number);
    splitter.length = 0;
    splitter.tooLong = false;
    ++splitter.number;
}

constexpr unsigned char kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

} // namespace

int byteOrderMarkLength(const unsigned char *bytes, size_t count) {
    return count >= 3 && std::memcmp(bytes, kByteOrderMark, 3) == 0 ? 3 : 0;
}

void startMapLines(MapContext &maps) {
    MapLines &splitter = maps.lines;
    splitter.length = 0;
    splitter.number = 1;
    splitter.tooLong = false;
}

void feedMapByte(MapContext &maps, unsigned char *image, char c) {
    MapLines &splitter = maps.lines;
    if (c == '\n') {
        endLine(maps, image);
    } else if (splitter.length < kMapLineMax - 1) {
        splitter.line[splitter.length++] = c;
    } else {
        splitter.tooLong = true;
    }
}

void finishMapLines(MapContext &maps, unsigned char *image) {
    if (maps.lines.length > 0 || maps.lines.tooLong) endLine(maps, image);
}

void startMapContext(MapContext &maps) {
    clearMapProblems(maps.problems);
    maps.bends = std::nullopt;
    maps.mpe = std::nullopt;
    maps.search.scalesFilled = false;
}

int compileMapText(MapContext &maps, unsigned char *image, const char *text) {
    startMapContext(maps);
    startMapLines(maps);
    size_t length = std::strlen(text);
    size_t i = byteOrderMarkLength(reinterpret_cast<const unsigned char *>(text), length);
    for (; i < length; ++i)
        feedMapByte(maps, image, text[i]);
    finishMapLines(maps, image);
    return maps.problems.count;
}
