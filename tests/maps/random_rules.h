// Note-map rules drawn at random, for the tests and the benchmark that
// describe maps.
#pragma once

#include "maps/map_text.h"

#include <algorithm>
#include <random>

// A rule of the kind (any, for -1) with its words drawn at random; a scale
// mirror's axis is a note of its scale, or the note and the next.
inline MapRule randomRule(std::mt19937 &random, int kind) {
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    MapRule rule = {};
    rule.kind = kind < 0 ? pick(RuleKeep, RuleScaleMirror) : kind;
    rule.tonic = pick(0, 11);
    rule.mode = modeAt(pick(0, kModeCount - 1));
    rule.amount = pick(-127, 127);
    rule.axisLow = pick(0, 127);
    rule.axisHigh = std::min(rule.axisLow + pick(0, 1), 127);
    if (rule.kind == RuleScaleMirror) {
        int degree = scaleDegree(rule.tonic + 12 * pick(0, 9), rule.tonic, rule.mode) + pick(0, 6);
        rule.axisLow = scaleNote(degree, rule.tonic, rule.mode);
        rule.axisHigh = scaleNote(degree + pick(0, 1), rule.tonic, rule.mode);
        if (rule.axisHigh > 127) rule.axisLow = rule.axisHigh = rule.tonic;
    }
    return rule;
}
