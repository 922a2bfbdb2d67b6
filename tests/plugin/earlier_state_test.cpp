// The reader of the state the framework-built releases saved: the bytes they
// wrote, and the ways such bytes can be other than that.
#include "plugin/earlier_state.h"

#include "framework_state.h"
#include "plugin/plugin_maps.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Strings joined as the framework wrote them: each ended by a NUL.
std::string strings(std::initializer_list<const char *> list) {
    std::string s;
    for (const char *text : list) {
        s += text;
        // Appending text copies only up to its own NUL, so the ending has to be added by hand. An
        // empty string still gives one NUL, which is how an empty value is written: "usermap" and
        // "" make 9 bytes.
        s += '\0';
    }
    return s;
}

// Two bytes, FE and its NUL, which close the layouts built below.
const std::string kEnd = strings({"\xFE"});

std::string frameworkState() {
    Bytes b = hex(kFrameworkStateHex);
    // Built from the range of bytes, since the NULs between the strings would cut short a string
    // made from a plain pointer.
    return std::string(b.begin(), b.end());
}

TEST(EarlierState, TheSavedBytesGiveTheMapAndEveryParameterTheyHeld) {
    std::string saved = frameworkState();
    EarlierState state;
    ASSERT_TRUE(parseEarlierState(saved.data(), saved.size(), state));
    ASSERT_NE(state.userMap, nullptr);
    // The map is given as a pointer with a length, so the comparison takes exactly that many bytes
    // and does not look for a NUL.
    EXPECT_EQ(std::string(state.userMap, state.userMapLength), "1: transpose 12\n");
    // The two last zeros only fill the array: those parameters are not given, so their values are
    // never compared.
    const double values[kPluginControls] = {PluginMapUser, 3, 1, 0, 0}; // Key D, Bends kept
    const bool given[kPluginControls] = {true, true, true, false, false};
    for (int i = 0; i < kPluginControls; ++i) {
        EXPECT_EQ(state.given[i], given[i]) << kPluginParameterInfo[i].symbol;
        if (given[i]) {
            EXPECT_EQ(state.values[i], values[i]) << kPluginParameterInfo[i].symbol;
        }
    }
}

// Layouts that differ from the saved bytes but must still be read, each with the map and the Map
// value expected from it. Unknown keys and a value that is no number are passed over without
// refusing the whole.
TEST(EarlierState, WhatTheLayoutAllowsIsRead) {
    struct Case {
        const char *what;
        std::string bytes;
        // Null and "" are different results: null means that no map was saved, "" that an empty
        // one was.
        const char *map; // null: none
        double mapValue; // -1: Map not given
    };
    const Case cases[] = {
        {"a program first, as the framework writes for plugins with programs",
         strings({"__dpf_program__", "0", "__dpf_parameters_begin__", "map", "2",
                  "__dpf_parameters_end__"}) +
             kEnd,
         nullptr, 2},
        {"a float's text",
         strings({"__dpf_parameters_begin__", "map", "3.000000", "__dpf_parameters_end__"}) + kEnd,
         nullptr, 3},
        {"an empty map, other keys and symbols passed over",
         strings({"__dpf_state_begin__", "other", "x", "usermap", "", "__dpf_state_end__",
                  "__dpf_parameters_begin__", "gain", "7", "map", "1", "__dpf_parameters_end__"}) +
             kEnd,
         "", 1},
        {"the parameters before the state",
         strings({"__dpf_parameters_begin__", "map", "4", "__dpf_parameters_end__",
                  "__dpf_state_begin__", "usermap", "1: keep\n", "__dpf_state_end__"}) +
             kEnd,
         "1: keep\n", 4},
        {"no number: the parameter passed over",
         strings({"__dpf_parameters_begin__", "map", "five", "__dpf_parameters_end__"}) + kEnd,
         nullptr, -1},
    };
    for (const Case &c : cases) {
        // New for each case, so a map or a flag set by one cannot pass for the result of the next.
        EarlierState state;
        ASSERT_TRUE(parseEarlierState(c.bytes.data(), c.bytes.size(), state)) << c.what;
        if (c.map) {
            ASSERT_NE(state.userMap, nullptr) << c.what;
            EXPECT_EQ(std::string(state.userMap, state.userMapLength), c.map) << c.what;
        } else {
            EXPECT_EQ(state.userMap, nullptr) << c.what;
        }
        // Checked both ways: a value that was read must be marked as given, and "five", which is
        // no number, must leave the mark unset.
        EXPECT_EQ(state.given[PluginParameterMap], c.mapValue >= 0) << c.what;
        if (c.mapValue >= 0) {
            EXPECT_EQ(state.values[PluginParameterMap], c.mapValue) << c.what;
        }
    }
}

// Each case breaks one rule of the layout: the end must be there, sections must be closed by their
// own marker and come once at most, and keys must stand inside one. Today's state is among them,
// since the two formats have to be told apart.
TEST(EarlierState, BytesOfAnotherLayoutOrCutShortAreRefused) {
    std::string saved = frameworkState();
    struct Case {
        const char *what;
        std::string bytes;
    };
    // The cut inside the map stops right before "transpose", which leaves the value "1: " without
    // its NUL. The cut before the end takes off two bytes, the length of kEnd.
    const Case cases[] = {
        {"nothing", ""},
        {"today's state", "noteflip-state 1\nmap 3\nusermap\n"},
        {"the end alone", kEnd},
        {"cut short before the end", saved.substr(0, saved.size() - 2)},
        {"cut short inside the map", saved.substr(0, saved.find("transpose"))},
        {"a section never ended", strings({"__dpf_state_begin__", "usermap", "1: keep\n"}) + kEnd},
        {"an end marker of the other section",
         strings({"__dpf_state_begin__", "usermap", "", "__dpf_parameters_end__"}) + kEnd},
        {"a key outside any section", strings({"usermap", "1: keep\n"}) + kEnd},
        {"a section twice", strings({"__dpf_state_begin__", "__dpf_state_end__",
                                     "__dpf_state_begin__", "__dpf_state_end__"}) +
                                kEnd},
        {"the program after a section",
         strings({"__dpf_state_begin__", "__dpf_state_end__", "__dpf_program__", "0"}) + kEnd},
        {"no NUL at all", std::string(40, 'x')},
    };
    for (const Case &c : cases) {
        EarlierState state;
        // Only the refusal is checked. What the state holds after one is left open, so a caller
        // has to go by the result first.
        EXPECT_FALSE(parseEarlierState(c.bytes.data(), c.bytes.size(), state)) << c.what;
    }
}

} // namespace
