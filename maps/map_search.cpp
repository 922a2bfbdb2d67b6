// Thousands of rules could give a row, and most rows are given by none: a
// rule is tried in full only when the row passes a count that every rule of
// its family passes when it misses at most kMaxExceptions notes. Every rule
// folds its results by octaves, so a note it gives rightly keeps its pitch
// class, or its scale degree up to whole octaves; a family whose rules all
// differ in these is ruled out by one walk of the row.
#include "maps/map_search.h"

#include "maps/map_chars.h"
#include "maps/map_context.h"

namespace {

// Entries a rule must give rightly to be kept.
constexpr int kMinRight = kNotesPerChannel - kMaxExceptions;

// Keeps the rule when it comes closer than the closest so far; entry gives
// its notes one at a time, so that a rule stops being tried once it misses as
// many as the closest.
template <typename Entry> void tryEntries(RowSearch &search, const MapRule &rule, Entry entry) {
    int misses = 0;
    for (int n = 0; n < kNotesPerChannel && misses < search.best.misses; ++n)
        if (entry(n) != search.row[n]) ++misses;
    if (misses < search.best.misses) search.best = RowMatch{rule, misses};
}

void tryRule(RowSearch &search, const MapRule &rule) {
    tryEntries(search, rule, [&rule](int n) { return ruleEntry(rule, 0, n); });
}

// The pitch class every rightly given entry shares, n + entry for a mirror
// (sign 1) or entry - n for a transposition (sign -1); -1 when none can.
int sharedPitchClass(RowSearch &search, int sign) {
    int counts[12] = {};
    for (int n = 0; n < kNotesPerChannel; ++n)
        ++counts[positiveMod(search.row[n] + sign * n, 12)];
    for (int pitch = 0; pitch < 12; ++pitch)
        if (counts[pitch] >= kMinRight) return pitch;
    return -1;
}

// Mirrors around each axis, twice the axis being n + entry.
void tryMirrors(RowSearch &search) {
    int pitch = sharedPitchClass(search, 1);
    if (pitch < 0) return;
    for (int twice = 0; twice <= 254; ++twice)
        if (twice % 12 == pitch)
            tryRule(search, MapRule{RuleMirror, twice / 2, twice - twice / 2, 0, MapMode{}, 0});
}

void tryTranspositions(RowSearch &search) {
    int pitch = sharedPitchClass(search, -1);
    if (pitch < 0) return;
    for (int amount = 1; amount <= 127; ++amount) {
        if (amount % 12 == pitch)
            tryRule(search, MapRule{RuleTranspose, 0, 0, 0, MapMode{}, amount});
        if (positiveMod(-amount, 12) == pitch)
            tryRule(search, MapRule{RuleTranspose, 0, 0, 0, MapMode{}, -amount});
    }
}

// The tables of the scale mirrors (map_context.h), worked out in the
// search's scratch: kept in the program they would weigh on the page that
// carries it.
void fillScaleTables(ScaleTables &t) {
    for (int value = kFoldLow; value < kFoldLow + kFoldCount; ++value)
        t.folded[value - kFoldLow] = static_cast<unsigned char>(foldNote(value));
    for (int m = 0; m < kModeCount; ++m) {
        MapMode mode = modeAt(m);
        for (int above = kAboveLow; above < kNotesPerChannel; ++above) {
            int degree = scaleDegree(above, 0, mode);
            t.degrees[m][above - kAboveLow] = degree;
            t.degreeClasses[m][above - kAboveLow] =
                static_cast<signed char>(degree == kNotInScale ? -1 : positiveMod(degree, 7));
        }
        for (int degree = kDegreeLow; degree < kDegreeLow + kDegreeCount; ++degree)
            t.degreeNotes[m][degree - kDegreeLow] = scaleNote(degree, 0, mode);
        for (int tonic = 0; tonic < 12; ++tonic) {
            t.scaleMasks[m][tonic] = 0;
            for (int step = 0; step < 7; ++step)
                t.scaleMasks[m][tonic] |= 1u << ((tonic + scaleNote(step, 0, mode)) % 12);
        }
    }
}

int degreeOf(const ScaleTables &t, int note, int tonic, MapMode mode) {
    return t.degrees[modeIndex(mode)][note - tonic - kAboveLow];
}

int degreeClassOf(const ScaleTables &t, int note, int tonic, MapMode mode) {
    return t.degreeClasses[modeIndex(mode)][note - tonic - kAboveLow];
}

// A scale mirror sends a note of the scale to a note of the scale whose
// degree, added to the note's, is the axis in degrees (twice the axis, up to
// whole octaves of seven degrees). The residue every rightly given note of
// the scale shares, or -1 when none is shared widely enough.
int sharedAxisResidue(RowSearch &search, int tonic, MapMode mode) {
    int counts[14] = {};
    int inScale = 0;
    for (int n = 0; n < kNotesPerChannel; ++n) {
        int degree = degreeClassOf(search.scales, n, tonic, mode);
        if (degree < 0) continue;
        ++inScale;
        int entryDegree = degreeClassOf(search.scales, search.row[n], tonic, mode);
        if (entryDegree >= 0) ++counts[degree + entryDegree];
    }
    for (int residue = 0; residue < 7; ++residue)
        if (counts[residue] + counts[residue + 7] >= inScale - kMaxExceptions) return residue;
    return -1;
}

// The scale mirror's entries as ruleEntry gives them, from the tables.
void tryScaleMirror(RowSearch &search, const MapRule &rule, int axisDegrees) {
    int sum = rule.axisLow + rule.axisHigh;
    const ScaleTables &t = search.scales;
    const int *notes = t.degreeNotes[modeIndex(rule.mode)];
    int axis = axisDegrees - kDegreeLow;
    tryEntries(search, rule, [&](int n) {
        int degree = degreeOf(t, n, rule.tonic, rule.mode);
        if (degree == kNotInScale) return static_cast<int>(t.folded[sum - n - kFoldLow]);
        return static_cast<int>(t.folded[rule.tonic + notes[axis - degree] - kFoldLow]);
    });
}

// Each axis of the key's mode: a note of the scale, or it and the next.
void tryScaleMirrors(RowSearch &search, int tonic, MapMode mode, int residue) {
    for (int low = 0; low <= 127; ++low) {
        int degree = degreeOf(search.scales, low, tonic, mode);
        if (degree == kNotInScale) continue;
        if (positiveMod(2 * degree, 7) == residue)
            tryScaleMirror(search, MapRule{RuleScaleMirror, low, low, tonic, mode, 0}, 2 * degree);
        int next = scaleNote(degree + 1, tonic, mode);
        if (next <= 127 && positiveMod(2 * degree + 1, 7) == residue)
            tryScaleMirror(search, MapRule{RuleScaleMirror, low, next, tonic, mode, 0},
                           2 * degree + 1);
    }
}

// Keys that share their scale's notes (C major, A minor, D dorian ...) give
// the same mirror around every axis, so a key whose notes an earlier key had
// gives no row the earlier did not. The scales met so far for this row.
bool firstOfItsScale(RowSearch &search, unsigned mask) {
    for (int i = 0; i < search.scalesMetCount; ++i)
        if (search.scalesMet[i] == mask) return false;
    search.scalesMet[search.scalesMetCount++] = mask;
    return true;
}

// Every rule a row could be, the simplest first: the first of equals wins.
void tryAllRules(RowSearch &search) {
    search.scalesMetCount = 0;
    tryRule(search, MapRule{RuleKeep, 0, 0, 0, MapMode{}, 0});
    tryMirrors(search);
    tryRule(search, MapRule{RuleOctaveMirror, 0, 0, 0, MapMode{}, 0});
    tryTranspositions(search);
    // Keys a tritone apart share their negative harmony: of each pair, the
    // key more often played names it.
    const int kNegativeKeys[6] = {0, 7, 2, 5, 9, 10}; // C G D F A Bb
    for (int tonic : kNegativeKeys)
        tryRule(search, MapRule{RuleNegative, 0, 0, tonic, MapMode{}, 0});
    // The earlier mode names a scale's mirror, so every diatonic scale shows
    // as a major one.
    for (int m = 0; m < kModeCount; ++m)
        for (int tonic = 0; tonic < 12; ++tonic)
            if (firstOfItsScale(search, search.scales.scaleMasks[m][tonic])) {
                MapMode mode = modeAt(m);
                int residue = sharedAxisResidue(search, tonic, mode);
                if (residue >= 0) tryScaleMirrors(search, tonic, mode, residue);
            }
}

// The built-in row names a row that no plain rule comes closer to. Only the
// rows of channels 6-9 are no plain rule, and they are the same on all four,
// so "default" never describes two different rows.
void tryBuiltIn(const unsigned char *row, int channel, RowMatch &match) {
    int misses = 0;
    for (int n = 0; n < kNotesPerChannel; ++n)
        if ((row[n] & 0x7F) != builtInEntry(channel, n)) ++misses;
    if (misses < match.misses)
        match = RowMatch{MapRule{RuleDefault, 0, 0, 0, MapMode{}, 0}, misses};
}

// The first channel before c whose row is the same, or c.
int sameRowBefore(const unsigned char *image, int c) {
    for (int d = 0; d < c; ++d) {
        int n = 0;
        while (n < kNotesPerChannel &&
               ((image[d * kNotesPerChannel + n] ^ image[c * kNotesPerChannel + n]) & 0x7F) == 0)
            ++n;
        if (n == kNotesPerChannel) return d;
    }
    return c;
}

} // namespace

void findRowRules(RowSearch &search, const unsigned char *image, RowMatch *matches) {
    if (!search.scalesFilled) {
        fillScaleTables(search.scales);
        search.scalesFilled = true;
    }
    for (int c = 0; c < kNoteMapChannels; ++c) {
        // The rules do not depend on the channel: a row seen before matches as it did.
        int same = sameRowBefore(image, c);
        if (same < c) {
            matches[c] = matches[same];
            continue;
        }
        for (int n = 0; n < kNotesPerChannel; ++n)
            search.row[n] = image[c * kNotesPerChannel + n] & 0x7F;
        search.best = RowMatch{MapRule{RuleKeep, 0, 0, 0, MapMode{}, 0}, kMaxExceptions + 1};
        tryAllRules(search);
        matches[c] = search.best;
    }
    for (int c = 0; c < kNoteMapChannels; ++c)
        tryBuiltIn(image + c * kNotesPerChannel, c, matches[c]);
}
