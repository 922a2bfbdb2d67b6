// The cycles every host of the tests plays through the plugin, with what must
// come out of each: every event's bytes and frame, in its own cycle.
#pragma once

#include "testing/song_bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The plugin's parameters, by index, as every format numbers them.
enum { ParameterMap, ParameterKey, ParameterBends };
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

struct Cycle {
    const char *what;
    std::vector<std::pair<int, float>> parameters; // set for this cycle
    std::vector<TimedBytes> in;
    std::vector<TimedBytes> out;
    size_t room = 4096;       // events the output takes
    bool reactivated = false; // deactivated and activated again before it
};

constexpr uint32_t kCycleFrames = 256;

// A sysex of 702 bytes: F0, 700 data bytes, F7.
Bytes longSysex();

// The table. sysexPasses: the format carries system exclusive messages
// (the framework's CLAP wrapper in Debian's 1.6 does not, either way).
std::vector<Cycle> pluginCycles(bool sysexPasses);
