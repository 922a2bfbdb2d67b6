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

// Ten notes held, then a cycle of 520 controllers with their ten note-offs
// among the last: every event out, in order. Then the same with room for 50
// events: where the output tells its room, the note-offs go first.
void denseCycles(std::vector<Cycle> &cycles) {
    const int keys[10] = {36, 40, 43, 48, 52, 55, 60, 64, 67, 72};
    Cycle held{"ten notes held", {}, {}, {}};
    for (int key : keys) {
        held.in.push_back({0, bytes3(0x90, key, 90)});
        held.out.push_back({0, bytes3(0x90, 127 - key, 90)});
    }
    cycles.push_back(held);
    Cycle dense{"520 controllers and the ten note-offs: all out", {}, {}, {}};
    for (uint32_t i = 0; i < 520; ++i) {
        uint32_t frame = i * kCycleFrames / 530;
        Bytes cc = bytes3(0xB0 | (i % 16), 1 + i % 31, i % 128);
        dense.in.push_back({frame, cc});
        dense.out.push_back({frame, cc});
    }
    for (int key : keys) {
        dense.in.push_back({kCycleFrames - 1, bytes3(0x80, key, 64)});
        dense.out.push_back({kCycleFrames - 1, bytes3(0x80, 127 - key, 64)});
    }
    dense.lost = 0;
    dense.lostRoomUntold = 0;
    cycles.push_back(dense);

    cycles.push_back(held);
    Cycle shortRoom{"room for 50 events: the note-offs first", {}, {}, {}};
    shortRoom.room = 50;
    shortRoom.roomMatters = true;
    for (uint32_t i = 0; i < 110; ++i) {
        bool noteOff = i >= 100;
        Bytes b = noteOff ? bytes3(0x80, keys[i - 100], 64) : bytes3(0xB1, 7, i);
        Bytes sent = noteOff ? bytes3(0x80, 127 - keys[i - 100], 64) : b;
        shortRoom.in.push_back({i, b});
        if (noteOff || i < 40) shortRoom.out.push_back({i, sent});
        if (i < 50) shortRoom.outRoomUntold.push_back({i, sent});
    }
    shortRoom.lost = 60;
    shortRoom.lostRoomUntold = 60;
    cycles.push_back(shortRoom);
    // Where the note-offs were lost, the notes are ended by an All Notes Off.
    Cycle mended{
        "All Notes Off after the short room", {}, {{0, hex("B0 7B 00")}}, {{0, hex("B0 7B 00")}}};
    cycles.push_back(mended);
}

// Kinds given mixed in one cycle come out in time order with their values
// exact: program change, both pressures, controllers at 0, 64 and 127.
void exactValues(std::vector<Cycle> &cycles) {
    cycles.push_back({"kinds mixed in one cycle, out in time order with their values",
                      {},
                      {{0, hex("90 3C 64")},
                       {10, hex("C0 05")},
                       {20, hex("90 3E 64")},
                       {30, hex("B0 40 40")},
                       {40, hex("D0 45")},
                       {50, hex("A0 3C 50")},
                       {60, hex("B0 07 7F")},
                       {65, hex("B0 07 00")},
                       {70, hex("80 3C 40")},
                       {71, hex("80 3E 40")},
                       {72, hex("CF 7F")},
                       {73, hex("B0 40 00")}},
                      {{0, hex("90 43 64")},
                       {10, hex("C0 05")},
                       {20, hex("90 41 64")},
                       {30, hex("B0 40 40")},
                       {40, hex("D0 45")},
                       {50, hex("A0 43 50")},
                       {60, hex("B0 07 7F")},
                       {65, hex("B0 07 00")},
                       {70, hex("80 43 40")},
                       {71, hex("80 41 40")},
                       {72, hex("CF 7F")},
                       {73, hex("B0 40 00")}}});
}

// A note held when the bypass goes on ends on the key it sounded on; while
// bypassed the events pass as they came; the bypass off, it flips again.
void bypassCycles(std::vector<Cycle> &cycles) {
    cycles.push_back(
        {"a note held before the bypass", {}, {{0, hex("90 3C 64")}}, {{0, hex("90 43 64")}}});
    cycles.push_back({"bypassed: the held note ends on its key, the rest pass",
                      {{ParameterBypass, 1}},
                      {{0, hex("80 3C 40")}, {1, hex("90 3C 64")}, {2, hex("E0 00 00")}},
                      {{0, hex("80 43 40")}, {1, hex("90 3C 64")}, {2, hex("E0 00 00")}}});
    cycles.push_back({"the bypass off: the bypassed note ends on its key",
                      {{ParameterBypass, 0}},
                      {{0, hex("80 3C 40")}, {1, hex("90 3C 64")}, {2, hex("80 3C 40")}},
                      {{0, hex("80 3C 40")}, {1, hex("90 43 64")}, {2, hex("80 43 40")}}});
}

// At a transport stop the plugin ends the notes held, and the note-offs
// the host sends for them itself, then or later, go nowhere: one each.
void stopCycles(std::vector<Cycle> &cycles) {
    Cycle playing{"two notes held while playing",
                  {},
                  {{0, hex("90 3C 64")}, {1, hex("90 3E 64")}},
                  {{0, hex("90 43 64")}, {1, hex("90 41 64")}}};
    playing.transport = 1;
    cycles.push_back(playing);
    Cycle stop{"the transport stops: one note-off each",
               {},
               {{0, hex("80 3C 40")}},
               {{0, hex("80 43 40")}, {0, hex("80 41 40")}}};
    stop.transport = 0;
    cycles.push_back(stop);
    Cycle late{"the host's late note-off goes nowhere; a new note plays",
               {},
               {{0, hex("80 3E 40")}, {1, hex("90 3E 64")}, {2, hex("80 3E 40")}},
               {{1, hex("90 41 64")}, {2, hex("80 41 40")}}};
    late.transport = 0;
    cycles.push_back(late);
}

// A note ends once, however many note-offs follow it before its key plays
// again: at a stop Ardour sends All Notes Off and a note-off of its own for
// each note held, and the player's release comes after them.
void repeatedNoteOffCycles(std::vector<Cycle> &cycles) {
    cycles.push_back({"a note held, and one ended by its note-off",
                      {},
                      {{0, hex("90 3C 64")}, {1, hex("91 3C 64")}, {2, hex("81 3C 40")}},
                      {{0, hex("90 43 64")}, {1, hex("91 43 64")}, {2, hex("81 43 40")}}});
    cycles.push_back({"All Notes Off, then a note-off for the note it ended",
                      {},
                      {{0, hex("B0 7B 00")}, {1, hex("80 3C 40")}, {2, hex("81 3C 40")}},
                      {{0, hex("B0 7B 00")}, {1, hex("80 43 40")}}});
    cycles.push_back({"the release after: nothing; the key played again ends again",
                      {},
                      {{0, hex("80 3C 40")},
                       {1, hex("90 3C 00")},
                       {2, hex("90 3C 64")},
                       {3, hex("90 3C 00")},
                       {4, hex("80 3C 40")}},
                      {{2, hex("90 43 64")}, {3, hex("90 43 00")}}});
}

// An MPE Configuration Message at frame: RPN 0/6 on the master channel
// (0 for channel 1, 15 for channel 16), then data entry 6 = members. The
// controllers pass as they came, into in and out alike.
void zoneMessage(Cycle &c, uint32_t frame, int master, int members) {
    for (Bytes cc : {bytes3(0xB0 | master, 101, 0), bytes3(0xB0 | master, 100, 6),
                     bytes3(0xB0 | master, 6, members)}) {
        c.in.push_back({frame, cc});
        c.out.push_back({frame, cc});
    }
}

// C4 (60) on MPE members: under the built-in map 43 on channels 1-5, 47 on
// 6-9, 3C on 10-16 by their own rows; as members of a lower zone all 43,
// of an upper zone all 3C. A note held while the zone or the MPE parameter
// changes ends on the key it sounded on.
void mpeCycles(std::vector<Cycle> &cycles) {
    Cycle lower{"an MPE lower zone: members 2, 9 and 12 play channel 1's row", {}, {}, {}};
    zoneMessage(lower, 0, 0, 15);
    lower.in.insert(lower.in.end(),
                    {{1, hex("91 3C 64")}, {2, hex("98 3C 64")}, {3, hex("9B 3C 64")}});
    lower.out.insert(lower.out.end(),
                     {{1, hex("91 43 64")}, {2, hex("98 43 64")}, {3, hex("9B 43 64")}});
    cycles.push_back(lower);
    cycles.push_back({"MPE Off: each its own row; the held notes end on their keys",
                      {{ParameterMpe, 1}},
                      {{0, hex("81 3C 40")},
                       {1, hex("88 3C 40")},
                       {1, hex("8B 3C 40")},
                       {2, hex("98 3C 64")},
                       {3, hex("9B 3C 64")}},
                      {{0, hex("81 43 40")},
                       {1, hex("88 43 40")},
                       {1, hex("8B 43 40")},
                       {2, hex("98 47 64")},
                       {3, hex("9B 3C 64")}}});
    cycles.push_back(
        {"MPE Auto again: the zone seen before plays",
         {{ParameterMpe, 0}},
         {{0, hex("88 3C 40")}, {1, hex("8B 3C 40")}, {2, hex("9B 3C 64")}, {3, hex("8B 3C 40")}},
         {{0, hex("88 47 40")}, {1, hex("8B 3C 40")}, {2, hex("9B 43 64")}, {3, hex("8B 43 40")}}});
    Cycle off{"a zone of no members: channel 9 its own row again", {}, {}, {}};
    off.in.push_back({0, hex("98 3C 64")});
    off.out.push_back({0, hex("98 43 64")});
    zoneMessage(off, 1, 0, 0);
    off.in.insert(off.in.end(), {{2, hex("88 3C 40")}, {3, hex("98 3C 64")}, {4, hex("88 3C 40")}});
    off.out.insert(off.out.end(),
                   {{2, hex("88 43 40")}, {3, hex("98 47 64")}, {4, hex("88 47 40")}});
    cycles.push_back(off);
    Cycle upper{"an MPE upper zone: channels 1 and 9 play channel 16's row", {}, {}, {}};
    zoneMessage(upper, 0, 15, 15);
    upper.in.insert(
        upper.in.end(),
        {{1, hex("90 3C 64")}, {2, hex("80 3C 40")}, {3, hex("98 3C 64")}, {4, hex("88 3C 40")}});
    upper.out.insert(
        upper.out.end(),
        {{1, hex("90 3C 64")}, {2, hex("80 3C 40")}, {3, hex("98 3C 64")}, {4, hex("88 3C 40")}});
    cycles.push_back(upper);
    Cycle forced{"Lower zone chosen: 15 members until a message says otherwise",
                 {{ParameterMpe, 2}},
                 {},
                 {}};
    forced.in = {{0, hex("90 3C 64")}, {1, hex("98 3C 64")}};
    forced.out = {{0, hex("90 43 64")}, {1, hex("98 43 64")}};
    zoneMessage(forced, 2, 0, 0);
    forced.in.insert(
        forced.in.end(),
        {{3, hex("80 3C 40")}, {4, hex("88 3C 40")}, {5, hex("98 3C 64")}, {6, hex("88 3C 40")}});
    forced.out.insert(
        forced.out.end(),
        {{3, hex("80 43 40")}, {4, hex("88 43 40")}, {5, hex("98 47 64")}, {6, hex("88 47 40")}});
    cycles.push_back(forced);
    cycles.push_back({"Upper zone chosen: channel 2 plays channel 16's row",
                      {{ParameterMpe, 3}},
                      {{0, hex("91 3C 64")}, {1, hex("81 3C 40")}},
                      {{0, hex("91 3C 64")}, {1, hex("81 3C 40")}}});
    Cycle back{"MPE Auto, the zone ended: channel 2 its own row", {{ParameterMpe, 0}}, {}, {}};
    zoneMessage(back, 0, 15, 0);
    back.in.push_back({1, hex("91 3C 64")});
    back.out.push_back({1, hex("91 43 64")});
    back.in.push_back({2, hex("81 3C 40")});
    back.out.push_back({2, hex("81 43 40")});
    cycles.push_back(back);
}

} // namespace

Bytes sysexOf(size_t length) {
    Bytes s = {0xF0};
    for (size_t i = 0; i + 2 < length; ++i)
        s.push_back(static_cast<unsigned char>(i % 128));
    s.push_back(0xF7);
    return s;
}

std::vector<Cycle> pluginCycles() {
    std::vector<Cycle> cycles;
    cycles.push_back(everyChannelGroup());
    denseCycles(cycles);
    exactValues(cycles);
    bypassCycles(cycles);
    stopCycles(cycles);
    repeatedNoteOffCycles(cycles);
    mpeCycles(cycles);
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
    for (size_t length : {302, 702})
        cycles.push_back({"a sysex passed whole between notes",
                          {{ParameterBends, 0}},
                          {{3, hex("90 3C 64")}, {3, sysexOf(length)}, {4, hex("80 3C 40")}},
                          {{3, hex("90 43 64")}, {3, sysexOf(length)}, {4, hex("80 43 40")}}});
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
    full.lost = 60 + 3; // the short room's cycle's before, and these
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
