#include "maps/map_show.h"

#include "maps/map_rules.h"

#include <cstdio>
#include <cstring>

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
    ruleRow(rule, 0, search.row);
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
            put(t, keyName(search.best[c].tonic + 6));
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
