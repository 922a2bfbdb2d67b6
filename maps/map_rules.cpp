#include "maps/map_rules.h"

#include "maps/map_chars.h"

#include <cstdio>

namespace {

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

int ruleEntry(const MapRule &rule, int channel, int n) {
    int value = n;
    switch (rule.kind) {
    case RuleKeep: value = n; break;
    case RuleDefault: value = builtInEntry(channel, n); break;
    case RuleMirror: value = rule.axisLow + rule.axisHigh - n; break;
    case RuleOctaveMirror: value = octaveMirrored(n); break;
    case RuleNegative: value = negativeNearest(negativeAxisTwice(rule.tonic), n); break;
    case RuleNegativeWide: value = negativeAxisTwice(rule.tonic) - n; break;
    case RuleTranspose: value = n + rule.amount; break;
    case RuleScaleMirror: value = scaleMirror(rule, axisDegreesTwice(rule), n); break;
    default: break;
    }
    return foldNote(value);
}

void ruleRow(const MapRule &rule, int channel, unsigned char *row) {
    if (rule.kind == RuleScaleMirror) {
        // The axis is worked out once for the row, not for every note.
        int axisDegrees = axisDegreesTwice(rule);
        for (int n = 0; n < kNotesPerChannel; ++n)
            row[n] = static_cast<unsigned char>(foldNote(scaleMirror(rule, axisDegrees, n)));
        return;
    }
    for (int n = 0; n < kNotesPerChannel; ++n)
        row[n] = static_cast<unsigned char>(ruleEntry(rule, channel, n));
}

void ruleText(const MapRule &rule, char *text, int size) {
    char axis[2 * kNoteNameSize];
    axisText(rule.axisLow, rule.axisHigh, axis, sizeof axis);
    size_t room = static_cast<size_t>(size);
    switch (rule.kind) {
    case RuleKeep: std::snprintf(text, room, "keep"); break;
    case RuleDefault: std::snprintf(text, room, "default"); break;
    case RuleMirror: std::snprintf(text, room, "mirror %s", axis); break;
    case RuleOctaveMirror: std::snprintf(text, room, "octave-mirror"); break;
    case RuleNegative: std::snprintf(text, room, "negative %s", keyName(rule.tonic)); break;
    case RuleNegativeWide:
        std::snprintf(text, room, "negative %s wide", keyName(rule.tonic));
        break;
    case RuleTranspose: std::snprintf(text, room, "transpose %d", rule.amount); break;
    case RuleScaleMirror:
        std::snprintf(text, room, "scale-mirror %s %s %s", keyName(rule.tonic), modeName(rule.mode),
                      axis);
        break;
    default: std::snprintf(text, room, "?"); break;
    }
}
