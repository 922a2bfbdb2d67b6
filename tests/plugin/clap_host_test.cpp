// NOTEFLIP.clap through a CLAP host of the project's own.
#include "noteflip_version.h"
#include "plugin/clap_host.h"
#include "plugin/plugin_ids.h"
#include "plugin_cycles.h"

#include <gtest/gtest.h>

#include "user_folder.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Drives the built plugin through a small CLAP host and compares what comes out, frame by frame
// and byte by byte, with what must. A test queues parameters and MIDI on the host, runs process,
// then reads the output through played, which turns the host's events into TimedBytes so that
// whole cycles compare with one EXPECT_EQ. The state tests carry saved bytes from one host to
// another while the user folder changes between them. The reload tests add runMainThread, the step
// in which the plugin reads its map file again. The order open, loadState, activate, process is
// kept wherever a state is restored.
std::vector<TimedBytes> played(const ClapHost &host) {
    std::vector<TimedBytes> got;
    for (const ClapMidi &m : host.output)
        got.push_back({m.frame, m.bytes});
    return got;
}

// Gives each test a host of its own, opened and activated for kCycleFrames. Both steps are
// ASSERTs, so a test body never runs on a plugin that did not load.
class Clap : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
    }
    ClapHost host;
};

TEST_F(Clap, TheDescriptorNamesOneNoteEffectWithItsVersionAndPages) {
    EXPECT_STREQ(host.descriptor->name, "NOTEFLIP");
    bool noteEffect = false;
    // The features list has no count: it ends at a null pointer. The match may stand anywhere in
    // it, so the result is gathered over the whole list.
    for (const char *const *f = host.descriptor->features; *f; ++f)
        noteEffect = noteEffect || std::strcmp(*f, "note-effect") == 0;
    EXPECT_TRUE(noteEffect);
    EXPECT_STREQ(host.descriptor->version, NOTEFLIP_VERSION);
    EXPECT_STRNE(host.descriptor->url, "");
    EXPECT_STRNE(host.descriptor->manual_url, "");
}

// One instance plays the whole table in order, so a row starts with the notes and parameters the
// rows before it left. Moving or removing a row can change what the later ones must give.
TEST_F(Clap, EveryCycleOfTheTableComesOutAsItMust) {
    int index = 0;
    for (const Cycle &c : pluginCycles()) {
        // The same instance is stopped and started again, not opened anew, so what is tested is
        // what the plugin carries over an activation.
        if (c.reactivated) {
            host.deactivate();
            ASSERT_TRUE(host.activate(kCycleFrames));
        }
        // Cleared before the row's own events are queued, so nothing sent for the row before is
        // part of this cycle.
        host.clearInput();
        for (auto [parameter, value] : c.parameters)
            host.addParameter(0, parameter, value);
        for (const TimedBytes &e : c.in)
            host.addMidi(e.frame, e.bytes);
        // Only a transport of 1 plays; whatever else the row holds is passed here as stopped.
        ASSERT_TRUE(host.process(kCycleFrames, c.transport == 1, c.room)) << c.what;
        // CLAP's output tells no room: it refuses an event once full.
        EXPECT_EQ(played(host), c.expected(false)) << "cycle " << index << ": " << c.what;
        double lost = -1;
        ASSERT_TRUE(host.parameter(ParameterLost, lost));
        // A negative expectedLost means the row says nothing of the count, and only the reading of
        // the parameter is checked.
        if (c.expectedLost(false) >= 0) {
            EXPECT_EQ(lost, c.expectedLost(false)) << "cycle " << index << ": " << c.what;
        }
        // Counts rows from 0 and serves the messages only: it finds the row that failed.
        ++index;
    }
}

TEST_F(Clap, ATransportStopEndsTheHeldNotesAtItsFirstFrame) {
    // Key 3C (60) sounds as 43 (67) under the built-in map. The note-off awaited below must
    // therefore name 43, the key that was sent, not 3C, the key that was played.
    host.addMidi(4, hex("90 3C 64"));
    ASSERT_TRUE(host.process(kCycleFrames, true, 100));
    host.clearInput();
    ASSERT_TRUE(host.process(kCycleFrames, true, 100)); // still playing: nothing
    EXPECT_TRUE(host.output.empty());
    // The change from playing to stopped is what ends the note. Nothing is queued as input, so the
    // note-off at frame 0 comes from the plugin itself.
    ASSERT_TRUE(host.process(kCycleFrames, false, 100));
    EXPECT_EQ(played(host), (std::vector<TimedBytes>{{0, hex("80 43 40")}}));
    // Stopped a second time in a row: the note has ended already and must not be ended again.
    ASSERT_TRUE(host.process(kCycleFrames, false, 100));
    EXPECT_TRUE(host.output.empty());
}

// A project made where the user's NOTEMAP.DAT says "1: transpose 12", opened
// on a machine without one.
TEST(ClapState, AProjectPlaysTheUsersMapOnAMachineWithoutIt) {
    UserFolder folder("1: transpose 12\n");
    std::string state;
    {
        // The block destroys this host before the file is taken away, so the state string is all
        // that passes from it to the hosts below.
        ClapHost made;
        ASSERT_TRUE(made.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << made.error;
        ASSERT_TRUE(made.activate(kCycleFrames));
        made.addParameter(0, ParameterMap, MapUser);
        made.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(made.process(kCycleFrames, false, 100));
        // 3C is 60, and 60 + 12 = 72, which is 48 in hex.
        EXPECT_EQ(played(made), (std::vector<TimedBytes>{{1, hex("90 48 64")}}));
        ASSERT_TRUE(made.saveState(state));
    }
    // Called for its effect on the folder, not as a question: from here on there is no NOTEMAP.DAT
    // to read.
    folder.empty();
    // The second round is the control. It shows that without the state the same note gives 43, so
    // the 48 of the first round can only come from the saved map.
    for (bool restored : {true, false}) {
        ClapHost opened;
        ASSERT_TRUE(opened.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << opened.error;
        if (restored) {
            ASSERT_TRUE(opened.loadState(state));
        }
        ASSERT_TRUE(opened.activate(kCycleFrames));
        // The restored host is not told which map to play: its 48 also proves that the choice of
        // the user's map came back with the state.
        if (!restored) opened.addParameter(0, ParameterMap, MapUser);
        opened.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(opened.process(kCycleFrames, false, 100));
        // Without the project's state the user's map is the built-in rows.
        EXPECT_EQ(played(opened),
                  (std::vector<TimedBytes>{{1, hex(restored ? "90 48 64" : "90 43 64")}}))
            << (restored ? "restored" : "new");
    }
}

} // namespace

namespace {

// Saves one project with four parameters set, then reopens it once for each state case, with the
// saved text changed by edited as the case says. Each case has a new host, so none can lean on
// what another restored.
TEST(ClapState, EveryParameterAndTheUsersMapRestore) {
    UserFolder folder(kSavedUserMap);
    std::string state;
    {
        ClapHost made;
        ASSERT_TRUE(made.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << made.error;
        ASSERT_TRUE(made.activate(kCycleFrames));
        made.addParameter(0, ParameterMap, MapUser);
        made.addParameter(0, ParameterKey, KeyD);
        made.addParameter(0, ParameterBends, 1);
        made.addParameter(0, ParameterMpe, 2);
        // The parameters are only queued until a cycle runs. Saving before this process would keep
        // the values the plugin started with.
        ASSERT_TRUE(made.process(kCycleFrames, false, 100));
        ASSERT_TRUE(made.saveState(state));
    }
    folder.empty();
    for (const StateCase &c : stateCases()) {
        ClapHost opened;
        ASSERT_TRUE(opened.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << opened.error;
        ASSERT_TRUE(opened.loadState(edited(state, c))) << c.what;
        ASSERT_TRUE(opened.activate(kCycleFrames));
        const std::pair<int, int> saved[] = {
            {ParameterMap, MapUser}, {ParameterKey, KeyD}, {ParameterBends, 1}, {ParameterMpe, 2}};
        // Asked before any cycle has run and with no parameter queued, so the values can only come
        // from the loaded state.
        for (auto [parameter, value] : saved) {
            double got = -1;
            ASSERT_TRUE(opened.parameter(parameter, got));
            EXPECT_EQ(got, value) << c.what << ": parameter " << parameter;
        }
        opened.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(opened.process(kCycleFrames, false, 100));
        EXPECT_EQ(played(opened), (std::vector<TimedBytes>{{1, c.played}})) << c.what;
        double status = -1;
        ASSERT_TRUE(opened.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, c.status) << c.what;
        // Only a part of the text is looked for, so the wording around it may change without
        // breaking the case.
        EXPECT_NE(opened.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << opened.parameterText(ParameterUserMap);
        // Saved again, the map is as the user wrote it, mistake and all.
        std::string again;
        ASSERT_TRUE(opened.saveState(again));
        // The whole state is compared, not just the map: loading and saving must give back the
        // same bytes, so the order and the spelling of the values count too.
        EXPECT_EQ(again, edited(state, c)) << c.what;
    }
}

// A project saved with the framework-built CLAP plugin of 0.9.4, opened on a
// machine without NOTEMAP.DAT: its Map, Key, Bends and map as saved (MPE,
// which it did not have, at Auto); saved again, today's state keeps them.
TEST(ClapState, AProjectOfTheFrameworkBuildReopensAsSaved) {
    // Made and then emptied, so that no map file can stand in for the one in the saved bytes.
    UserFolder folder("");
    folder.empty();
    for (const StateCase &c : stateCases()) {
        std::string state = edited(frameworkState(), c);
        // Round 0 loads the framework's bytes and round 1 loads what round 0 saved. Both go
        // through the same checks, so a value lost in the change of format shows in round 1.
        for (int round = 0; round < 2; ++round) {
            ClapHost opened;
            ASSERT_TRUE(opened.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << opened.error;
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
            ASSERT_TRUE(opened.process(kCycleFrames, false, 100));
            EXPECT_EQ(played(opened), (std::vector<TimedBytes>{{1, c.played}}))
                << c.what << ", round " << round;
            double status = -1;
            ASSERT_TRUE(opened.parameter(ParameterUserMap, status));
            EXPECT_EQ(status, c.status) << c.what << ", round " << round;
            EXPECT_NE(opened.parameterText(ParameterUserMap).find(c.told), std::string::npos)
                << c.what << ": " << opened.parameterText(ParameterUserMap);
            // Overwrites the state that was loaded, which is what makes the next round read
            // today's format.
            ASSERT_TRUE(opened.saveState(state));
        }
    }
}

// Three texts that must be refused: nothing, a value without the heading, and the heading with a
// value but no usermap line. The last one starts as a good state does, so a reader that set values
// as it went would already have changed Map before it found the end missing. One host takes all
// three, so a change left by one would also show in the next.
TEST(ClapState, AStateOfAnotherKindChangesNothing) {
    ClapHost opened;
    ASSERT_TRUE(opened.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << opened.error;
    for (const char *state : {"", "map 3\n", "noteflip-state 1\nmap 3\n"}) {
        EXPECT_FALSE(opened.loadState(state)) << state;
        double map = -1;
        ASSERT_TRUE(opened.parameter(ParameterMap, map));
        EXPECT_EQ(map, MapBuiltIn) << state;
    }
}

// A NOTEMAP.DAT no program takes plays the built-in map as "Your map", and
// the parameter says why.
TEST(ClapUserMap, ANoteMapDatRefusedPlaysTheBuiltInMapAndSaysWhy) {
    for (const RefusedMapCase &c : refusedMapCases()) {
        UserFolder folder("");
        // Opening a FIFO to read normally waits until something opens it to write. This case gets
        // past host.open only if the plugin does not wait like that.
        if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        ClapHost host;
        ASSERT_TRUE(host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
        host.addParameter(0, ParameterMap, MapUser);
        host.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, 100));
        // 43 is the built-in map's key for 3C, the same as with no map file at all; the status
        // below is what tells the two apart.
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 43 64")}})) << c.what;
        double status = -1;
        ASSERT_TRUE(host.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, UserMapMistake) << c.what;
        EXPECT_NE(host.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << host.parameterText(ParameterUserMap);
    }
}

// Reload map set by the host: the plugin asks for the main thread and reads
// NOTEMAP.DAT there, never in process; the held note ends on its key, the
// trigger goes back to Ready, and the host hears the project changed.
TEST(ClapUserMap, ReloadMapReadsNoteMapDatAgainOnTheMainThread) {
    for (const ReloadCase &c : reloadCases()) {
        UserFolder folder("1: transpose 12\n");
        ClapHost host;
        ASSERT_TRUE(host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << host.error;
        ASSERT_TRUE(host.activate(kCycleFrames));
        host.addParameter(0, ParameterMap, MapUser);
        host.addMidi(1, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, 100));
        // An ASSERT, since the rest of the case needs this note held on 48 when the map changes.
        ASSERT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 48 64")}})) << c.what;
        if (c.gone) {
            folder.empty();
        } else if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        host.clearInput();
        // The press itself. The file has already changed by now, so the state saved after this
        // cycle shows whether process read it.
        host.addParameter(0, ParameterReload, 1);
        ASSERT_TRUE(host.process(kCycleFrames, false, 100));
        std::string before;
        ASSERT_TRUE(host.saveState(before));
        EXPECT_NE(before.find("usermap\n1: transpose 12\n"), std::string::npos)
            << c.what << ": read in process";
        // Returns true only if the plugin had asked for the main thread, so this both checks the
        // request and carries out the reload.
        ASSERT_TRUE(host.runMainThread()) << c.what << ": no main thread asked for";
        EXPECT_EQ(host.markedDirty, 1) << c.what;
        EXPECT_EQ(host.flushesAsked, 1) << c.what;
        host.clearInput();
        // The release belongs to the note struck under the old map and must leave on 48. The
        // strike one frame later already goes to c.key, the new map's key.
        host.addMidi(2, hex("80 3C 40"));
        host.addMidi(3, hex("90 3C 64"));
        ASSERT_TRUE(host.process(kCycleFrames, false, 100));
        Bytes struck = {0x90, c.key, 0x64};
        EXPECT_EQ(played(host), (std::vector<TimedBytes>{{2, hex("80 48 40")}, {3, struck}}))
            << c.what;
        bool ready = false;
        // The value may be told more than once, so the loop lets the last telling decide.
        for (auto [id, value] : host.told)
            if (id == ParameterReload) ready = value == 0;
        EXPECT_TRUE(ready) << c.what << ": the trigger not told back at Ready";
        double status = -1;
        ASSERT_TRUE(host.parameter(ParameterUserMap, status));
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_NE(host.parameterText(ParameterUserMap).find(c.told), std::string::npos)
            << c.what << ": " << host.parameterText(ParameterUserMap);
        // One press gives one reload: a trigger still seen as set in the cycle above would have
        // asked again.
        EXPECT_FALSE(host.runMainThread()) << c.what << ": asked again";
    }
}

// Outside process (the plugin not active) the host's flush takes the trigger.
TEST(ClapUserMap, ReloadMapSetInAFlushIsReadOnTheMainThreadToo) {
    UserFolder folder("1: transpose 12\n");
    ClapHost host;
    ASSERT_TRUE(host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << host.error;
    // Written after the plugin was opened, so "transpose 5" in the saved state can only have come
    // through the reload.
    folder.write("1: transpose 5\n");
    host.addParameter(0, ParameterReload, 1);
    // The host is never activated here, so flush and not process has to deliver the queued
    // trigger.
    host.flush();
    ASSERT_TRUE(host.runMainThread());
    std::string state;
    ASSERT_TRUE(host.saveState(state));
    EXPECT_NE(state.find("transpose 5"), std::string::npos) << state;
    double reload = -1;
    ASSERT_TRUE(host.parameter(ParameterReload, reload));
    EXPECT_EQ(reload, 0);
}

// Maps reloaded on the main thread again and again while the audio thread
// plays, each note let go a cycle after it was struck: every note-off
// leaves on the key its note-on went to, whichever map came in between, and
// the last map read is the one that plays at the end.
TEST(ClapUserMap, ReloadsWhileTheAudioThreadPlaysKeepEveryNoteOnItsKey) {
    UserFolder folder("1: transpose 12\n");
    ClapHost host;
    ASSERT_TRUE(host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID)) << host.error;
    ASSERT_TRUE(host.activate(kCycleFrames));
    host.addParameter(0, ParameterMap, MapUser);
    ASSERT_TRUE(host.process(kCycleFrames, false, 100));
    // 400 cycles with a reload asked in every 20th, at 0, 20 and so on up to 380, make 20 reloads.
    constexpr int kCycles = 400, kEvery = 20;
    // Raised by the main thread after each read and watched by the audio thread, which holds its
    // next request back until the count has caught up.
    std::atomic<int> reloads{0};
    std::atomic<bool> playing{true};
    // Sized before the thread starts, so the audio thread fills places that never move. The main
    // thread reads them only after join.
    std::vector<std::vector<TimedBytes>> heard(kCycles);
    // Keys run from 48 to 71 and start over: cycle 23 plays 71 and cycle 24 plays 48. Neighbouring
    // cycles never share a key, so a release cannot be taken for that of the note struck beside
    // it.
    auto key = [](int cycle) { return static_cast<unsigned char>(48 + cycle % 24); };
    std::thread audio([&] {
        for (int i = 0; i < kCycles; ++i) {
            if (i % kEvery == 0) {
                // The reload asked last is read before another is asked,
                // while the cycles in between play.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                // At cycle 40 this waits for 2 reloads, those asked at 0 and 20; at cycle 0 it
                // does not wait at all. The deadline keeps a reload that never comes from hanging
                // the test: the count checked after join then fails instead.
                while (reloads.load() < i / kEvery && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::yield();
            }
            host.clearInput();
            if (i % kEvery == 0) host.addParameter(0, ParameterReload, 1);
            // The release at frame 1 comes before the strike at frame 2, so the note of the cycle
            // before is still held when a new map arrives between two cycles. Cycle 0 has nothing
            // to release.
            if (i > 0) host.addMidi(1, {0x80, key(i - 1), 0x40});
            host.addMidi(2, {0x90, key(i), 0x64});
            host.process(kCycleFrames, false, 100);
            for (const ClapMidi &m : host.output)
                heard[i].push_back({m.frame, m.bytes});
        }
        playing.store(false);
    });
    // The first reload reads this map. The audio thread may already have asked, but the file is
    // read only in runMainThread below, on this same thread, so no read can meet a half-written
    // file.
    folder.write("1: transpose 7\n");
    while (playing.load()) {
        if (!host.runMainThread()) {
            std::this_thread::yield();
            continue;
        }
        // Prepares the next reload: the first read 7, the second reads 5, the third 7 again. Each
        // reload thus changes the map, and a note released by the newest map would leave on the
        // wrong key.
        folder.write(++reloads % 2 ? "1: transpose 5\n" : "1: transpose 7\n");
    }
    audio.join();
    if (host.runMainThread()) ++reloads; // the last one asked, when the cycles ended first
    EXPECT_EQ(reloads.load(), kCycles / kEvery);
    ASSERT_EQ(heard[0].size(), 1u);
    for (int i = 1; i < kCycles; ++i) {
        ASSERT_EQ(heard[i].size(), 2u) << "cycle " << i;
        // The last event of a cycle is its note-on, and its second byte is the key it really went
        // to. Comparing with that, not with a key worked out from a map, keeps the check true
        // whenever the reload happened to land.
        const Bytes &struck = heard[i - 1].back().bytes;
        EXPECT_EQ(heard[i][0].bytes, (Bytes{0x80, struck[1], 0x40})) << "cycle " << i;
    }
    // A map not used above, so 3C giving 3E (60 + 2 = 62) at the end can only come from this last
    // reload. The audio thread has been joined, so process runs on this thread from here.
    folder.write("1: transpose 2\n");
    host.clearInput();
    host.addParameter(0, ParameterReload, 1);
    host.addMidi(1, {0x80, key(kCycles - 1), 0x40});
    ASSERT_TRUE(host.process(kCycleFrames, false, 100));
    ASSERT_TRUE(host.runMainThread());
    host.clearInput();
    host.addMidi(1, hex("90 3C 64"));
    ASSERT_TRUE(host.process(kCycleFrames, false, 100));
    EXPECT_EQ(played(host), (std::vector<TimedBytes>{{1, hex("90 3E 64")}}));
}

} // namespace
