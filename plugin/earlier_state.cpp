#include "plugin/earlier_state.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kProgram[] = "__dpf_program__";
const char kStateBegin[] = "__dpf_state_begin__";
const char kStateEnd[] = "__dpf_state_end__";
const char kParametersBegin[] = "__dpf_parameters_begin__";
const char kParametersEnd[] = "__dpf_parameters_end__";
const char kUserMapKey[] = "usermap";
constexpr unsigned char kEnd = 0xFE;

// The bytes as a run of strings, each ended by a NUL.
struct Strings {
    const char *bytes;
    size_t length, at;
};

// The next string, or false when no NUL ends one before the bytes do.
bool next(Strings &s, const char *&text, size_t &size) {
    if (s.at >= s.length) return false;
    const void *nul = std::memchr(s.bytes + s.at, '\0', s.length - s.at);
    if (!nul) return false;
    text = s.bytes + s.at;
    size = static_cast<size_t>(static_cast<const char *>(nul) - text);
    s.at += size + 1;
    return true;
}

bool is(const char *text, size_t size, const char *word) {
    return std::strlen(word) == size && std::memcmp(text, word, size) == 0;
}

// A parameter's value as the framework wrote it (an integer's digits, or a
// float's); one of another symbol, or no number, is passed over.
void takeParameter(EarlierState &state, const char *symbol, size_t size, const char *value) {
    char *end = nullptr;
    double v = std::strtod(value, &end);
    if (end == value || *end != '\0') return;
    for (int i = 0; i < kPluginControls; ++i)
        if (is(symbol, size, kPluginParameterInfo[i].symbol)) {
            state.values[i] = v;
            state.given[i] = true;
        }
}

// The pairs of one section, up to its end marker.
bool readSection(Strings &s, EarlierState &state, const char *endMarker, bool parameters) {
    for (;;) {
        const char *key, *value;
        size_t keySize, valueSize;
        if (!next(s, key, keySize)) return false;
        if (is(key, keySize, endMarker)) return true;
        if (!next(s, value, valueSize)) return false;
        if (parameters) {
            takeParameter(state, key, keySize, value);
        } else if (is(key, keySize, kUserMapKey)) {
            state.userMap = value;
            state.userMapLength = valueSize;
        }
    }
}

} // namespace

bool parseEarlierState(const char *bytes, size_t length, EarlierState &state) {
    state.userMap = nullptr;
    state.userMapLength = 0;
    for (int i = 0; i < kPluginControls; ++i) {
        state.values[i] = 0;
        state.given[i] = false;
    }
    Strings s = {bytes, length, 0};
    bool stateSeen = false, parametersSeen = false, first = true;
    for (;; first = false) {
        const char *text;
        size_t size;
        if (!next(s, text, size)) return false;
        if (size >= 1 && static_cast<unsigned char>(text[0]) == kEnd)
            return !first; // an end alone is no state of the plugin's
        if (first && is(text, size, kProgram)) {
            if (!next(s, text, size)) return false; // the program: the plugin had none
        } else if (!stateSeen && is(text, size, kStateBegin)) {
            stateSeen = true;
            if (!readSection(s, state, kStateEnd, false)) return false;
        } else if (!parametersSeen && is(text, size, kParametersBegin)) {
            parametersSeen = true;
            if (!readSection(s, state, kParametersEnd, true)) return false;
        } else {
            return false;
        }
    }
}
