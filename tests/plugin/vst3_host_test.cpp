// NoteFlip.vst3 through a VST3 host of the project's own: the table of
// cycles every format plays, the state, and the parameters a DAW lists.
#include "plugin/vst3_host.h"
#include "plugin_cycles.h"

#include <gtest/gtest.h>

#include "user_folder.h"

#include "travesty/edit_controller.h"

#include <algorithm>
#include <sstream>

namespace {

std::vector<TimedBytes> played(const Vst3Host &host) {
    std::vector<TimedBytes> got;
    for (const Vst3Midi &m : host.output)
        got.push_back({m.frame, m.bytes});
    return got;
}

// VST3 carries controllers, bends, channel pressure and program changes as
// changes of one parameter each, which keep their order in time but not
// among each other within one frame: at one frame, the events (notes,
// sysex) in their order, then those in the order of their bytes.
std::vector<TimedBytes> inVst3Order(std::vector<TimedBytes> events) {
    auto asParameter = [](const TimedBytes &e) {
        int kind = e.bytes.empty() ? 0 : e.bytes[0] & 0xF0;
        return kind == 0xB0 || kind == 0xC0 || kind == 0xD0 || kind == 0xE0;
    };
    std::stable_sort(events.begin(), events.end(), [&](const TimedBytes &a, const TimedBytes &b) {
        if (a.frame != b.frame) return a.frame < b.frame;
        if (asParameter(a) != asParameter(b)) return !asParameter(a);
        return asParameter(a) && a.bytes < b.bytes;
    });
    return events;
}

class Vst3 : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.open(NOTEFLIP_VST3_PATH)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
    }
    Vst3Host host;
};

// Map, Key, Bends, the bypass and MPE automatable, what the plugin tells
// read only, the Reload map trigger neither, and nothing else: the
// controllers' parameters are the mapping's.
TEST_F(Vst3, TheParametersAreTheEightItNames) {
    std::vector<Vst3Parameter> list = host.parameters();
    ASSERT_EQ(list.size(), 8u);
    const char *titles[] = {"Map", "Key",         "Bends",    "Bypass",
                            "MPE", "Events lost", "Your map", "Reload map"};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].title, titles[i]);
        bool automatable = list[i].flags & V3_PARAM_CAN_AUTOMATE;
        bool readOnly = list[i].flags & V3_PARAM_READ_ONLY;
        EXPECT_EQ(automatable, i < 5) << titles[i];
        EXPECT_EQ(readOnly, i == ParameterLost || i == ParameterUserMap) << titles[i];
    }
    EXPECT_EQ(list[ParameterReload].stepCount, 1); // a trigger: Ready, Reload
    EXPECT_TRUE(list[ParameterBypass].flags & V3_PARAM_IS_BYPASS);
    EXPECT_EQ(list[ParameterMap].stepCount, 5);
    EXPECT_EQ(list[ParameterKey].stepCount, 12);
    EXPECT_EQ(list[ParameterMpe].stepCount, 3);
}

// Each parameter's id is its own: no other parameter's, and none the MIDI
// mapping gives a controller, pressure, bend or program change, whose
// changes would otherwise be taken for the parameter's.
TEST_F(Vst3, EachParameterIdNamesOnlyItsParameter) {
    std::vector<Vst3Parameter> list = host.parameters();
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(list[i].id, list[j].id) << list[i].title << ", " << list[j].title;
    int mapped = 0;
    for (int channel = 0; channel < 16; ++channel)
        for (int number = 0; number <= 130; ++number) {
            uint32_t id = 0;
            if (!host.mappedId(channel, number, id)) continue;
            ++mapped;
            for (const Vst3Parameter &p : list)
                EXPECT_NE(id, p.id) << p.title << " and channel " << channel << ", " << number;
        }
    EXPECT_EQ(mapped, 16 * 131);
}

// The parameters the framework-built module of 0.9.4 listed, as it listed
// them: one hidden parameter a controller of a channel, then Map, Key and
// Bends.
struct EarlierParameter {
    uint32_t id;
    int32_t stepCount, flags;
    std::string title;
};

std::vector<EarlierParameter> earlierParameters() {
    std::vector<EarlierParameter> list;
    std::istringstream lines(kFrameworkVst3Parameters);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        EarlierParameter p;
        fields >> p.id >> p.stepCount >> p.flags >> std::ws;
        std::getline(fields, p.title);
        list.push_back(p);
    }
    return list;
}

// A project saved with that module automates Map, Key and Bends by the ids
// it gave them: a lane of each, at its last choice, sets the parameter of
// that title, whose steps are those of the lane's. None of today's
// parameters has one of its hidden ones' ids, which lay between the first
// and the last listed.
TEST_F(Vst3, TheEarlierReleasesIdsAutomateMapKeyAndBends) {
    std::vector<EarlierParameter> earlier = earlierParameters();
    ASSERT_EQ(earlier.size(), 5u);
    std::vector<Vst3Parameter> list = host.parameters();
    uint32_t firstHidden = UINT32_MAX, lastHidden = 0;
    int automated = 0;
    for (const EarlierParameter &e : earlier) {
        if (e.flags & V3_PARAM_IS_HIDDEN) {
            firstHidden = std::min(firstHidden, e.id);
            lastHidden = std::max(lastHidden, e.id);
            continue;
        }
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const Vst3Parameter &p) { return p.id == e.id; });
        ASSERT_NE(same, list.end()) << e.title << " at " << e.id;
        EXPECT_EQ(same->title, e.title) << e.id;
        EXPECT_EQ(same->stepCount, e.stepCount) << e.title;
        EXPECT_TRUE(same->flags & V3_PARAM_CAN_AUTOMATE) << e.title;
        host.clearInput();
        host.addLanePoint(0, e.id, 1.0);
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100)) << e.title;
        double got = -1;
        ASSERT_TRUE(host.parameter(static_cast<int>(same - list.begin()), got));
        EXPECT_EQ(got, e.stepCount) << e.title;
        ++automated;
    }
    EXPECT_EQ(automated, 3);
    ASSERT_LT(firstHidden, lastHidden);
    for (const Vst3Parameter &p : list)
        EXPECT_FALSE(p.id >= firstHidden && p.id <= lastHidden) << p.title << " at " << p.id;
}

// The bytes the framework-built module of 0.9.4 gave as its class id, by
// which a host finds the plugin of a project saved with it.
TEST_F(Vst3, TheClassIdIsTheEarlierReleasesOwn) {
    EXPECT_EQ(host.classId, hex("20 46 50 44  73 61 6C 63  70 6C 46 4E  00 00 00 00"));
}

TEST_F(Vst3, EveryCycleOfTheTableComesOutAsItMust) {
    int index = 0;
    for (const Cycle &c : pluginCycles()) {
        if (c.reactivated) {
            host.deactivate();
            ASSERT_TRUE(host.activate(kCycleFrames));
        }
        host.clearInput();
        for (auto [parameter, value] : c.parameters)
            host.addParameter(0, parameter, value);
        for (const TimedBytes &e : c.in)
            host.addMidi(e.frame, e.bytes);
        ASSERT_TRUE(host.process(kCycleFrames, c.transport == 1, c.transport >= 0, c.room))
            << c.what << ": " << host.error;
        // VST3's output list tells no room: it refuses an event once full.
        EXPECT_EQ(inVst3Order(played(host)), inVst3Order(c.expected(false)))
            << "cycle " << index << ": " << c.what;
        double lost = -1;
        ASSERT_TRUE(host.parameter(ParameterLost, lost));
        if (c.expectedLost(false) >= 0) {
            EXPECT_EQ(lost, c.expectedLost(false)) << "cycle " << index << ": " << c.what;
        }
        ++index;
    }
}

// A host's event list out of time order (Ardour 7 puts system exclusive
// after the cycle's other events, at frame 0) still comes out in time order
// and whole: an event earlier than the one before it goes at that one's
// frame.
TEST_F(Vst3, AnEventListOutOfTimeOrderComesOutInTimeOrder) {
    struct Case {
        const char *what;
        std::vector<TimedBytes> in; // in the list's order; controllers as the mapping's
        std::vector<TimedBytes> out;
    };
    const Case cases[] = {
        {"system exclusive at frame 0 after the others",
         {{0, hex("90 3C 64")},
          {10, hex("B0 07 40")},
          {20, hex("91 30 64")},
          {0, hex("F0 7D 01 02 F7")}},
         {{0, hex("90 43 64")},
          {10, hex("B0 07 40")},
          {20, hex("91 4F 64")},
          {20, hex("F0 7D 01 02 F7")}}},
        {"a note-off before its note-on's frame, a controller between",
         {{30, hex("90 3C 64")},
          {5, hex("80 3C 40")},
          {12, hex("B0 40 7F")},
          {40, hex("E0 7F 7F")}},
         {{12, hex("B0 40 7F")},
          {30, hex("90 43 64")},
          {30, hex("80 43 40")},
          {40, hex("E0 01 00")}}},
    };
    for (const Case &c : cases) {
        host.clearInput();
        for (const TimedBytes &e : c.in)
            host.addMidi(e.frame, e.bytes);
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100)) << c.what << ": " << host.error;
        EXPECT_EQ(played(host), c.out) << c.what;
    }
}

TEST(Vst3State, EveryParameterAndTheUsersMapRestore) {
    UserFolder folder(kSavedUserMap);
    std::string state;
    {
        Vst3Host made;
        ASSERT_TRUE(made.open(NOTEFLIP_VST3_PATH)) << made.error;
        ASSERT_TRUE(made.activate(kCycleFrames));
        made.addParameter(0, ParameterMap, MapUser);
        made.addParameter(0, ParameterKey, KeyD);
        made.addParameter(0, ParameterBends, 1);
        made.addParameter(0, ParameterMpe, 2);
        ASSERT_TRUE(made.process(kCycleFrames, false, false, 100));
        ASSERT_TRUE(made.saveState(state));
    }
    folder.empty();
    for (const StateCase &c : stateCases()) {
        Vst3Host opened;
        ASSERT_TRUE(opened.open(NOTEFLIP_VST3_PATH)) << opened.error;
        ASSERT_TRUE(opened.loadState(edited(state, c))) << c.what;
        ASSERT_TRUE(opened.activate(kCycleFrames));
        const std::pair<int, int> saved[] = {
            {ParameterMap, MapUser}, {ParameterKey, KeyD}, {ParameterBends, 1}, {ParameterMpe, 2}};
        for (auto [parameter, value] : saved) {
            double got = -1;
            ASSERT_TRUE(opened.parameter(parameter, got));
            EXPECT_EQ(got, value) << c.what << ": parameter " << parameter;
        }
        opened.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(opened.process(kCycleFrames, false, false, 100));
        EXPECT_EQ(played(opened), (std::vector<TimedBytes>{{1, c.played}})) << c.what;
        double status = -1;
        ASSERT_TRUE(opened.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(opened.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << opened.parameterText(ParameterUserMap);
        std::string again;
        ASSERT_TRUE(opened.saveState(again));
        EXPECT_EQ(again, edited(state, c)) << c.what;
    }
}

// A project saved with the framework-built VST3 plugin of 0.9.4 (whose
// class id the host's open checks), opened on a machine without
// NOTEMAP.DAT: its Map, Key, Bends and map as saved (MPE, which it did not
// have, at Auto); saved again, today's state keeps them.
TEST(Vst3State, AProjectOfTheFrameworkBuildReopensAsSaved) {
    UserFolder folder("");
    folder.empty();
    for (const StateCase &c : stateCases()) {
        std::string state = edited(frameworkState(), c);
        for (int round = 0; round < 2; ++round) {
            Vst3Host opened;
            ASSERT_TRUE(opened.open(NOTEFLIP_VST3_PATH)) << opened.error;
            ASSERT_TRUE(opened.loadState(state)) << c.what << ", round " << round;
            ASSERT_TRUE(opened.activate(kCycleFrames));
            const std::pair<int, int> saved[] = {{ParameterMap, MapUser},
                                                 {ParameterKey, KeyD},
                                                 {ParameterBends, 1},
                                                 {ParameterMpe, 0}};
            for (auto [parameter, value] : saved) {
                double got = -1;
                ASSERT_TRUE(opened.parameter(parameter, got));
                EXPECT_EQ(got, value)
                    << c.what << ", round " << round << ": parameter " << parameter;
            }
            opened.addMidi(1, hex("90 3C 64"));
            ASSERT_TRUE(opened.process(kCycleFrames, false, false, 100));
            EXPECT_EQ(played(opened), (std::vector<TimedBytes>{{1, c.played}}))
                << c.what << ", round " << round;
            double status = -1;
            ASSERT_TRUE(opened.parameter(ParameterUserMap, status));
            EXPECT_EQ(status, c.status) << c.what << ", round " << round;
            EXPECT_NE(opened.parameterText(ParameterUserMap).find(c.told), std::string::npos)
                << c.what << ": " << opened.parameterText(ParameterUserMap);
            ASSERT_TRUE(opened.saveState(state));
        }
    }
}

// A NOTEMAP.DAT no program takes plays the built-in map as "Your map", and
// the parameter says why.
TEST(Vst3UserMap, ANoteMapDatRefusedPlaysTheBuiltInMapAndSaysWhy) {
    for (const RefusedMapCase &c : refusedMapCases()) {
        UserFolder folder("");
        if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        Vst3Host host;
        ASSERT_TRUE(host.open(NOTEFLIP_VST3_PATH)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
        host.addParameter(0, ParameterMap, MapUser);
        host.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 43 64")}})) << c.what;
        double status = -1;
        ASSERT_TRUE(host.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, UserMapMistake) << c.what;
        EXPECT_NE(host.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << host.parameterText(ParameterUserMap);
    }
}

// Reload map set in the host's editor: the controller reads NOTEMAP.DAT on
// the main thread it is called on; the held note ends on its key, and the
// host is asked to read the values again (the trigger back at Ready).
TEST(Vst3UserMap, ReloadMapReadsNoteMapDatAgainOnTheMainThread) {
    for (const ReloadCase &c : reloadCases()) {
        UserFolder folder("1: transpose 12\n");
        Vst3Host host;
        ASSERT_TRUE(host.open(NOTEFLIP_VST3_PATH)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
        host.addParameter(0, ParameterMap, MapUser);
        host.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        ASSERT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 48 64")}})) << c.what;
        if (c.gone) {
            folder.empty();
        } else if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        ASSERT_TRUE(host.setParameter(ParameterReload, 1)) << c.what;
        EXPECT_EQ(host.restarts, 1) << c.what;
        double reload = -1;
        ASSERT_TRUE(host.parameter(ParameterReload, reload));
        EXPECT_EQ(reload, 0) << c.what;
        host.clearInput();
        // The same change in the processor's input, as hosts also send it: no second read.
        host.addParameter(0, ParameterReload, 1);
        host.addMidi(2, hex("80 3C 40"));
        host.addMidi(3, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        Bytes struck = {0x90, c.key, 0x64};
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{2, hex("80 48 40")}, {3, struck}}))
            << c.what;
        double status = -1;
        ASSERT_TRUE(host.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(host.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << host.parameterText(ParameterUserMap);
        EXPECT_EQ(host.restarts, 1) << c.what;
    }
}

// Reload map sent to the processor alone: the process call reads no file
// (the cycle's note still plays the map before) but tells Your map again;
// handed to the controller on the main thread, as hosts do, that reads the
// map once, and the held note ends on its key.
TEST(Vst3UserMap, ReloadMapGivenOnlyToTheProcessorIsReadOnTheMainThread) {
    for (const ReloadCase &c : reloadCases()) {
        UserFolder folder("1: transpose 12\n");
        Vst3Host host;
        ASSERT_TRUE(host.open(NOTEFLIP_VST3_PATH)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
        host.addParameter(0, ParameterMap, MapUser);
        host.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        ASSERT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 48 64")}})) << c.what;
        if (c.gone) {
            folder.empty();
        } else if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        host.clearInput();
        host.addParameter(0, ParameterReload, 1);
        host.addMidi(2, hex("90 3E 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{2, hex("90 4A 64")}})) << c.what;
        EXPECT_EQ(host.restarts, 0) << c.what;
        host.forwardOutput();
        EXPECT_EQ(host.restarts, 1) << c.what;
        double reload = -1;
        ASSERT_TRUE(host.parameter(ParameterReload, reload));
        EXPECT_EQ(reload, 0) << c.what;
        host.clearInput();
        host.addMidi(3, hex("80 3C 40"));
        host.addMidi(4, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, false, 100));
        Bytes struck = {0x90, c.key, 0x64};
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{3, hex("80 48 40")}, {4, struck}}))
            << c.what;
        double status = -1;
        ASSERT_TRUE(host.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(host.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << host.parameterText(ParameterUserMap);
        host.forwardOutput(); // Your map's news: no second read
        EXPECT_EQ(host.restarts, 1) << c.what;
    }
}

} // namespace
