// The cycles every host of the tests plays through the plugin, with what must
// come out of each: every event's bytes and frame, in its own cycle.
#pragma once

#include "framework_state.h"
#include "testing/song_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// The plugin's parameters, by index, as every format numbers them.
enum {
    ParameterMap,
    ParameterKey,
    ParameterBends,
    ParameterBypass,
    ParameterMpe,
    ParameterLost,
    ParameterUserMap,
    ParameterReload
};
// What the Your map parameter tells.
enum { UserMapPlays, UserMapMistake, UserMapNoneSaved, UserMapNotReloaded };
// Map choices and keys as the parameters number them.
enum { MapBuiltIn = 0, MapMirrorMiddleC = 1, MapUser = 5 };
enum { KeyOfTheMap = 0, KeyD = 3 };

struct TimedBytes {
    uint32_t frame;
    Bytes bytes;
};

inline bool operator==(const TimedBytes &a, const TimedBytes &b) {
    return a.frame == b.frame && a.bytes == b.bytes;
}

// "12: 90 3C 64", as a failed expectation shows an event.
inline void PrintTo(const TimedBytes &e, std::ostream *os) {
    *os << e.frame << ":";
    char hexByte[4];
    for (unsigned char b : e.bytes) {
        std::snprintf(hexByte, sizeof hexByte, " %02X", b);
        *os << hexByte;
    }
}

struct Cycle {
    const char *what;
    std::vector<std::pair<int, float>> parameters; // set for this cycle
    std::vector<TimedBytes> in;
    std::vector<TimedBytes> out;
    size_t room = 4096;       // events the output takes
    bool reactivated = false; // deactivated and activated again before it
    int transport = -1;       // -1: the host tells none; 0 stopped, 1 playing
    // Where the output does not tell its room ahead (CLAP's refuses an event
    // once full), what comes out instead of out when room is short.
    bool roomMatters = false;
    std::vector<TimedBytes> outRoomUntold = {};
    long lost = -1; // the events lost since the plugin was made, after it; -1 unchecked
    long lostRoomUntold = -1;

    const std::vector<TimedBytes> &expected(bool roomTold) const {
        return roomMatters && !roomTold ? outRoomUntold : out;
    }
    long expectedLost(bool roomTold) const {
        return roomMatters && !roomTold ? lostRoomUntold : lost;
    }
};

constexpr uint32_t kCycleFrames = 256;

// A sysex of length bytes: F0, its data bytes, F7.
Bytes sysexOf(size_t length);

// The table, which every format plays alike.
std::vector<Cycle> pluginCycles();

// A state saved with Map "Your map", Key D, Bends kept and MPE Lower zone
// where the user's map is "1: transpose 12", then edited as the case says before it is
// restored on a machine without a NOTEMAP.DAT: what a C4 struck on channel
// 1 plays, and what the Your map parameter tells.
struct StateCase {
    const char *what;
    const char *from; // replaced by to in the saved state; null: as saved
    const char *to;
    Bytes played;
    int status;
    const char *told; // found in the parameter's text (CLAP), or null
};

constexpr const char *kSavedUserMap = "1: transpose 12\n";

inline std::vector<StateCase> stateCases() {
    return {
        {"as saved", nullptr, nullptr, hex("90 48 64"), UserMapPlays, "Your map plays"},
        {"a mistake in the saved map: the built-in map plays, and why", "transpose 12",
         "transpose 200", hex("90 43 64"), UserMapMistake, "line 1"},
        {"no map saved: the built-in map plays, and says so", "1: transpose 12\n", "",
         hex("90 43 64"), UserMapNoneSaved, "No map saved"},
    };
}

// A NOTEMAP.DAT in the user's folder that no program takes: the built-in
// map plays as "Your map", and the parameter says why in the map's words.
struct RefusedMapCase {
    const char *what;
    std::string map; // the file's bytes
    bool fifo;       // a FIFO in its place instead (POSIX)
    const char *told;
};

inline std::vector<RefusedMapCase> refusedMapCases() {
    std::vector<RefusedMapCase> cases = {
        {"a text with a mistake", "1: transpose 12\nbends: kep\n", false,
         "NOTEMAP.DAT:2:8: not a pitch-bend choice"},
        {"UTF-16 text",
         std::string("\xFF\xFE"
                     "1\0:\0 \0k\0e\0e\0p\0\n\0",
                     18),
         false, "NOTEMAP.DAT: UTF-16 text: save it as UTF-8"},
    };
#if !defined(_WIN32)
    cases.push_back({"a FIFO", "", true, "NOTEMAP.DAT: not a regular file"});
#endif
    return cases;
}

// The state the framework-built releases saved, from the same project as
// stateCases' (Map Your map, Key D, Bends kept, the user's map "1: transpose
// 12"), but without MPE, which they did not have.
inline std::string frameworkState() {
    Bytes b = hex(kFrameworkStateHex);
    return std::string(b.begin(), b.end());
}

// Reload map, where NOTEMAP.DAT said "1: transpose 12" when the plugin was
// made and a C4 struck then still sounds: NOTEMAP.DAT as the case leaves it,
// then the reload, then a cycle of the held C4's note-off and a new C4.
// The note-off always ends the key the C4 sounded on (48); the new C4 plays
// the map the reload leaves.
struct ReloadCase {
    const char *what;
    std::string map;   // NOTEMAP.DAT's bytes
    bool gone;         // no NOTEMAP.DAT at all
    bool fifo;         // a FIFO in its place (POSIX)
    unsigned char key; // where the new C4 goes
    int status;
    const char *told; // found in Your map's text
};

inline std::string binaryMapSending(int note, int to) {
    std::string image(4096, '\0');
    for (int i = 0; i < 4096; ++i)
        image[i] = static_cast<char>(i % 128);
    image[note] = static_cast<char>(to);
    return image;
}

inline std::vector<ReloadCase> reloadCases() {
    std::vector<ReloadCase> cases = {
        {"a new text map", "1: transpose 5\n", false, false, 0x41, UserMapPlays, "Your map plays"},
        {"a binary map", binaryMapSending(60, 36), false, false, 36, UserMapPlays,
         "Your map plays"},
        {"a mistake: the map before plays", "1: transpose 5\nbends: kep\n", false, false, 0x48,
         UserMapNotReloaded, "NOTEMAP.DAT:2:8: not a pitch-bend choice"},
        {"emptied, as an editor leaves it while it saves", "", false, false, 0x48,
         UserMapNotReloaded, "NOTEMAP.DAT is empty"},
        {"gone", "", true, false, 0x48, UserMapNotReloaded, "NOTEMAP.DAT: cannot open"},
    };
#if !defined(_WIN32)
    cases.push_back(
        {"a FIFO", "", false, true, 0x48, UserMapNotReloaded, "NOTEMAP.DAT: not a regular file"});
#endif
    return cases;
}

// text with its first from replaced by to.
inline std::string edited(std::string text, const StateCase &c) {
    if (!c.from) return text;
    size_t at = text.find(c.from);
    if (at != std::string::npos) text.replace(at, std::strlen(c.from), c.to);
    return text;
}
