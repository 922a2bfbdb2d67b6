#include "plugin_cycles.h"

#include "testing/built_in_map.h"

namespace {

Bytes bytes3(int a, int b, int c) {
    return {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
            static_cast<unsigned char>(c)};
}

// Every channel, keys from both ends and the middle, each struck and released.
Cycle everyChannelGroup() {
    Cycle c{"every channel group of the built-in map", {}, {}, {}};
    uint32_t frame = 0; // 80 keys, 3 frames apart: the cycle holds them all
    const int keys[] = {0, 60, 119, 120, 127};
    for (int channel = 0; channel < 16; ++channel)
        for (int key : keys) {
            int to = builtInKey(channel, key);
            c.in.push_back({frame, bytes3(0x90 | channel, key, 100)});
            c.out.push_back({frame, bytes3(0x90 | channel, to, 100)});
            c.in.push_back({frame + 1, bytes3(0x80 | channel, key, 64)});
            c.out.push_back({frame + 1, bytes3(0x80 | channel, to, 64)});
            frame += 3;
        }
    return c;
}

} // namespace

Bytes longSysex() {
    Bytes s = {0xF0};
    for (int i = 0; i < 700; ++i)
        s.push_back(static_cast<unsigned char>(i % 128));
    s.push_back(0xF7);
    return s;
}

std::vector<Cycle> pluginCycles(bool sysexPasses) {
    std::vector<Cycle> cycles;
    cycles.push_back(everyChannelGroup());
    cycles.push_back(
        {"bends at both ends, and the centre",
         {},
         {{0, hex("E0 00 00")}, {1, hex("E0 7F 7F")}, {2, hex("E0 00 40")}, {255, hex("E9 00 00")}},
         {{0, hex("E0 7F 7F")},
          {1, hex("E0 01 00")},
          {2, hex("E0 00 40")},
          {255, hex("E9 7F 7F")}}});
    cycles.push_back(
        {"bends kept", {{ParameterBends, 1}}, {{7, hex("E0 00 00")}}, {{7, hex("E0 00 00")}}});
    Cycle sysex{"a 700-byte sysex passed whole between notes",
                {{ParameterBends, 0}},
                {{3, hex("90 3C 64")}, {3, longSysex()}, {4, hex("80 3C 40")}},
                {{3, hex("90 43 64")}, {3, longSysex()}, {4, hex("80 43 40")}}};
    if (!sysexPasses) sysex.out.erase(sysex.out.begin() + 1);
    cycles.push_back(sysex);
    cycles.push_back({"notes held before a map change",
                      {},
                      {{10, hex("90 3C 64")}, {11, hex("96 3C 64")}},
                      {{10, hex("90 43 64")}, {11, hex("96 47 64")}}});
    cycles.push_back({"a map change: held notes end on their old keys",
                      {{ParameterMap, MapMirrorMiddleC}},
                      {{0, hex("80 3C 40")}, {0, hex("86 3C 40")}, {5, hex("90 3E 64")}},
                      {{0, hex("80 43 40")}, {0, hex("86 47 40")}, {5, hex("90 3A 64")}}});
    cycles.push_back({"the new map's note ends on its key",
                      {},
                      {{0, hex("80 3E 40")}, {0, hex("99 24 64")}, {1, hex("89 24 40")}},
                      {{0, hex("80 3A 40")}, {0, hex("99 24 64")}, {1, hex("89 24 40")}}});
    cycles.push_back({"the key moves the mirror: around D4",
                      {{ParameterKey, KeyD}},
                      {{0, hex("90 3C 64")}, {1, hex("80 3C 40")}},
                      {{0, hex("90 40 64")}, {1, hex("80 40 40")}}});
    cycles.push_back({"held under the built-in map, then All Notes Off",
                      {{ParameterMap, MapBuiltIn}, {ParameterKey, KeyOfTheMap}},
                      {{0, hex("91 3C 64")}, {9, hex("B1 7B 00")}},
                      {{0, hex("91 43 64")}, {9, hex("B1 7B 00")}}});
    cycles.push_back({"after All Notes Off the key is forgotten: the new map plays it",
                      {{ParameterMap, MapMirrorMiddleC}},
                      {{0, hex("81 3C 40")}},
                      {{0, hex("81 3C 40")}}});
    Cycle full{
        "an output with less room than the input keeps the first", {{ParameterMap, 0}}, {}, {}};
    for (uint32_t i = 0; i < 8; ++i) {
        full.in.push_back({i, bytes3(0xB0, 7, 10 + i)});
        if (i < 5) full.out.push_back({i, bytes3(0xB0, 7, 10 + i)});
    }
    full.room = 5;
    cycles.push_back(full);
    cycles.push_back({"a pedal and a note held before the plugin stops",
                      {},
                      {{0, hex("B0 40 7F")}, {1, hex("9F 24 64")}},
                      {{0, hex("B0 40 7F")}, {1, hex("9F 24 64")}}});
    Cycle again{"deactivated and activated: the pedal up, the note ended", {}, {}, {}};
    again.out = {{0, hex("B0 40 00")}, {0, hex("8F 24 40")}};
    again.reactivated = true;
    cycles.push_back(again);
    return cycles;
}
