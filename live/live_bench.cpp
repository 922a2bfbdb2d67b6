// How fast the live filter is: events per second through the filter, and the
// time of one process cycle of 1,000 events, first with ports made of arrays
// (the filter's own time), then in a JACK server's process thread with
// libjack's buffer calls (the callback's whole time; needs a running server,
// JACK_DEFAULT_SERVER names it, with a period of 1,024 frames or more).
#include "live/live_bench_events.h"
#include "live/live_jack.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/stream_flip.h"

#include <benchmark/benchmark.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <ctime>

namespace {

Events played;
uint32_t written;

uint32_t countOf(void *) {
    return kCycleEvents;
}

bool readOf(void *, uint32_t index, LiveEvent &event) {
    event = {played.frames[index], played.bytes[index], 3};
    return true;
}

bool writeTo(void *, uint32_t, const unsigned char *bytes, size_t) {
    written += bytes[1];
    return true;
}

const LivePorts kPorts = {countOf, readOf, writeTo};

void startImage(unsigned char *image) {
    startMapImage(image);
    fillEvents(played);
}

void eventsThroughTheFilter(benchmark::State &state) {
    unsigned char image[kNoteMapSize];
    startImage(image);
    static LiveMap map;
    prepareLiveMap(map, image, BendsChoice::Mirror);
    static SoundingNotes notes;
    clearSoundingNotes(notes);
    unsigned char out[kChannelMessageMax];
    uint32_t i = 0;
    for (auto _ : state) {
        const unsigned char *got = filterEvent(map, notes, played.bytes[i], 3, out);
        benchmark::DoNotOptimize(got);
        i = i + 1 < kCycleEvents ? i + 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(eventsThroughTheFilter);

void cycleOf1000Events(benchmark::State &state) {
    unsigned char image[kNoteMapSize];
    startImage(image);
    static LiveState live;
    startLiveState(live, image, BendsChoice::Follow);
    for (auto _ : state) {
        runLiveCycle(live, kPorts, nullptr, nullptr, 1024);
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kCycleEvents);
}
BENCHMARK(cycleOf1000Events);

// --- The callback in a JACK server -----------------------------------------

// A feeder client plays the 1,000 events into a filter client every cycle;
// the filter's callback is the program's, timed from its first call to its
// last (clock_gettime is the benchmark's, never the program's).
struct JackRig {
    jack_client_t *feeder;
    jack_client_t *filter;
    jack_port_t *feed;
    jack_port_t *in;
    jack_port_t *out;
    std::atomic<uint32_t> cycles;
    std::atomic<int64_t> nanoseconds;
    std::atomic<uint32_t> eventsOut;
};
JackRig rig;
LiveState timedState;

int64_t nanosecondsNow() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int feedCycle(jack_nframes_t frames, void *) {
    void *buffer = jack_port_get_buffer(rig.feed, frames);
    jack_midi_clear_buffer(buffer);
    for (uint32_t i = 0; i < kCycleEvents && i < frames; ++i)
        jack_midi_event_write(buffer, played.frames[i], played.bytes[i], 3);
    return 0;
}

int timedCycle(jack_nframes_t frames, void *) {
    int64_t start = nanosecondsNow();
    void *input = jack_port_get_buffer(rig.in, frames);
    void *output = jack_port_get_buffer(rig.out, frames);
    jack_midi_clear_buffer(output);
    runLiveCycle(timedState, kJackPorts, input, output, frames);
    rig.nanoseconds.store(nanosecondsNow() - start);
    rig.eventsOut.store(jack_midi_get_event_count(output));
    rig.cycles.fetch_add(1);
    return 0;
}

void sleepAMillisecond() {
    timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
}

// The next cycle's time, or -1 when none came within a second.
int64_t nextCycle() {
    uint32_t seen = rig.cycles.load();
    for (int waited = 0; rig.cycles.load() == seen; ++waited) {
        if (waited > 1000) return -1;
        sleepAMillisecond();
    }
    return rig.nanoseconds.load();
}

const char *openJackRig() {
    rig.feeder = jack_client_open("noteflip-bench-feed", JackNoStartServer, nullptr);
    rig.filter = jack_client_open("noteflip-bench", JackNoStartServer, nullptr);
    if (!rig.feeder || !rig.filter) return "no JACK server (JACK_DEFAULT_SERVER names one)";
    if (jack_get_buffer_size(rig.filter) < kCycleEvents) return "a period under 1,000 frames";
    rig.feed = jack_port_register(rig.feeder, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    rig.in = jack_port_register(rig.filter, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    rig.out = jack_port_register(rig.filter, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!rig.feed || !rig.in || !rig.out) return "ports refused";
    jack_set_process_callback(rig.feeder, feedCycle, nullptr);
    jack_set_process_callback(rig.filter, timedCycle, nullptr);
    if (jack_activate(rig.feeder) != 0 || jack_activate(rig.filter) != 0) return "not activated";
    if (jack_connect(rig.feeder, jack_port_name(rig.feed), jack_port_name(rig.in)) != 0)
        return "not connected";
    // Until the connection is in the graph and a whole cycle comes through.
    for (int tries = 0; tries < 100; ++tries)
        if (nextCycle() >= 0 && rig.eventsOut.load() == kCycleEvents) return nullptr;
    return "the events did not come through";
}

void closeJackRig() {
    for (jack_client_t *client : {rig.feeder, rig.filter})
        if (client) jack_client_close(client);
    rig.feeder = rig.filter = nullptr;
}

void callbackOf1000EventsInJack(benchmark::State &state) {
    unsigned char image[kNoteMapSize];
    startImage(image);
    startLiveState(timedState, image, BendsChoice::Follow);
    if (const char *failure = openJackRig()) {
        closeJackRig();
        state.SkipWithError(failure);
        return;
    }
    for (auto _ : state) {
        int64_t nanoseconds = nextCycle();
        if (nanoseconds < 0) {
            state.SkipWithError("the server stopped calling");
            break;
        }
        state.SetIterationTime(static_cast<double>(nanoseconds) / 1e9);
    }
    state.counters["events_out"] = rig.eventsOut.load();
    state.SetItemsProcessed(state.iterations() * kCycleEvents);
    closeJackRig();
}
BENCHMARK(callbackOf1000EventsInJack)->UseManualTime()->Iterations(200);

} // namespace

BENCHMARK_MAIN();
