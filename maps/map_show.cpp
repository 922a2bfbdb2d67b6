/*
 * Turns the rows of a note map back into text. showMap first has findRowRules match a rule to the
 * rows, then writes one description per channel into the scratch held by maps, and only then
 * compares those descriptions so that equal ones come out once under a shared channel list. All
 * writing goes through put, whose Text remembers an overflow, so callers check for it once at the
 * end.
 */
#include "maps/map_show.h"

#include "maps/map_compile.h"
#include "maps/map_search.h"

#include <cstdio>
#include <cstring>

namespace {

// A growing text in a caller's buffer; full once anything did not fit.
struct Text {
    char *bytes;
    int size;
    int length;
    bool full;
};

void put(Text &t, const char *s) {
    int n = static_cast<int>(std::strlen(s));
    // n leaves out the terminator, so >= keeps a byte for it: a size of 16 holds at most 15
    // characters. Once full is set, later pieces are refused even if they would fit, so the text
    // is cut off but never has a gap.
    if (t.full || t.length + n >= t.size) {
        t.full = true;
        return;
    }
    std::memcpy(t.bytes + t.length, s, static_cast<size_t>(n) + 1);
    t.length += n;
}

// "FROM=TO", padded with spaces to width.
void putPair(Text &t, int from, int to, int width) {
    char pair[2 * kNoteNameSize + 16];
    noteName(from, pair);
    int length = static_cast<int>(std::strlen(pair));
    pair[length++] = '=';
    noteName(to, pair + length);
    length += static_cast<int>(std::strlen(pair + length));
    // The spaces overwrite the terminator noteName left, and the bound keeps the last byte of pair
    // free for a new one.
    while (length < width && length < static_cast<int>(sizeof pair) - 1)
        pair[length++] = ' ';
    pair[length] = '\0';
    put(t, pair);
}

// The rule's line, with a comment where the rule's name does not say it all.
void putRuleLine(Text &t, const MapRule &rule, int c) {
    char text[64];
    ruleText(rule, text, sizeof text);
    put(t, text);
    if (rule.kind == RuleNegative) {
        put(t, "  # the same as negative ");
        put(t, keyName(rule.tonic + 6));
    }
    if (rule.kind == RuleMirror) {
        // The axis by number too, and the sum every note is taken from.
        int twice = rule.axisLow + rule.axisHigh;
        std::snprintf(text, sizeof text, "  # around %d%s: n becomes %d - n", twice / 2,
                      twice % 2 ? ".5" : "", twice);
        put(t, text);
    }
    // c counts from 0, so 5 to 8 are MIDI channels 6 to 9.
    if (rule.kind == RuleDefault && c >= 5 && c <= 8)
        put(t, "  # octave-mirror, but notes 120-127 (C9-G9) go to 0 (C-1)");
    put(t, "\n");
}

// The notes the rule gives wrongly, as one map line.
void putExceptions(Text &t, const unsigned char *row, const MapRule &rule, int c) {
    put(t, "map");
    for (int n = 0; n < kNotesPerChannel; ++n) {
        int wanted = row[n] & 0x7F;
        if (wanted == ruleEntry(rule, c, n)) continue;
        put(t, " ");
        putPair(t, n, wanted, 0);
    }
    put(t, "\n");
}

// Every note of the row, twelve a line in columns.
void putAllNotes(Text &t, const unsigned char *row) {
    put(t, "# no rule gives this row: its notes one by one, an octave a line\n");
    for (int n = 0; n < kNotesPerChannel; n += 12) {
        put(t, "map");
        for (int i = n; i < n + 12 && i < kNotesPerChannel; ++i) {
            put(t, " ");
            // The last pair of a line gets width 0, so no line ends in spaces; the final line
            // holds just the eight notes 120 to 127.
            putPair(t, i, row[i] & 0x7F, i + 1 < n + 12 && i + 1 < kNotesPerChannel ? 10 : 0);
        }
        put(t, "\n");
    }
}

// Needs matches[c] filled in beforehand.
void describeChannel(MapDescriptions &described, const unsigned char *image, int c) {
    const RowMatch *matches = described.matches;
    const unsigned char *row = image + c * kNotesPerChannel;
    Text t = {described.lines[c], kDescriptionMax, 0, false};
    described.lines[c][0] = '\0';
    if (matches[c].misses > kMaxExceptions) {
        putAllNotes(t, row);
        return;
    }
    putRuleLine(t, matches[c].rule, c);
    if (matches[c].misses > 0) putExceptions(t, row, matches[c].rule, c);
}

// "1-5", "1,3,7-9" or "all" for the channels in mask.
void putChannels(Text &t, unsigned mask) {
    if (mask == 0xFFFF) {
        put(t, "all");
        return;
    }
    bool first = true;
    // Each pass writes one run of neighbouring channels and then jumps to its end: mask 0x1C5 has
    // bits 0, 2 and 6 to 8, which gives "1,3,7-9".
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

// The description's lines, each rule line led by the channels that share it.
void putLines(Text &t, const char *description, unsigned mask) {
    for (const char *line = description; *line != '\0';) {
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

} // namespace

int showMap(MapContext &maps, const unsigned char *image, char *text, int size) {
    MapDescriptions &described = maps.descriptions;
    findRowRules(maps.search, image, described.matches);
    for (int c = 0; c < kNoteMapChannels; ++c)
        describeChannel(described, image, c);
    const char(*descriptions)[kDescriptionMax] = described.lines;
    Text t = {text, size, 0, false};
    if (size > 0) text[0] = '\0';
    if (maps.bends) {
        put(t, "bends: ");
        put(t, bendsChoiceName(*maps.bends));
        put(t, "\n");
    }
    if (maps.mpe) {
        put(t, "mpe: ");
        put(t, mpeChoiceName(*maps.mpe));
        put(t, "\n");
    }
    unsigned shown = 0;
    for (int c = 0; c < kNoteMapChannels; ++c) {
        if (shown & (1u << c)) continue;
        unsigned mask = 0;
        // Starting at c is enough: an earlier channel with the same description would already have
        // marked c as shown.
        for (int d = c; d < kNoteMapChannels; ++d)
            if (std::strcmp(descriptions[c], descriptions[d]) == 0) mask |= 1u << d;
        shown |= mask;
        putLines(t, descriptions[c], mask);
    }
    return t.full ? -1 : t.length;
}
