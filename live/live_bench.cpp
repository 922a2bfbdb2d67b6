// How fast the live filter is: events per second through the filter, and the
// time of one process cycle of 1,000 events (ports made of arrays, so the
// figure is the filter's own, without libjack's buffer calls).
#include "live/live_filter.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"

#include <benchmark/benchmark.h>

namespace {

constexpr uint32_t kCycleEvents = 1000;

// A played mix: notes struck and ended on several channels, bends, a
// controller, as a keyboard with a wheel sends them.
struct Events {
    unsigned char bytes[kCycleEvents][3];
    uint32_t frames[kCycleEvents];
};

void fillEvents(Events &events) {
    for (uint32_t i = 0; i < kCycleEvents; ++i) {
        unsigned char channel = static_cast<unsigned char>(i % 9);
        unsigned char key = static_cast<unsigned char>(36 + (i / 2) % 48);
        unsigned char *e = events.bytes[i];
        switch (i % 5) {
        case 0: e[0] = 0x90 | channel, e[1] = key, e[2] = 100; break;
        case 1: e[0] = 0x80 | channel, e[1] = key, e[2] = 64; break;
        case 2: e[0] = 0xE0 | channel, e[1] = 0, e[2] = static_cast<unsigned char>(i % 128); break;
        case 3: e[0] = 0xA0 | channel, e[1] = key, e[2] = 30; break;
        default: e[0] = 0xB0 | channel, e[1] = 1, e[2] = 20; break;
        }
        events.frames[i] = i; // one event a frame of a 1,024-frame cycle
    }
}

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
    prepareLiveMap(map, image, BendsMirror);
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
    startLiveState(live, image, BendsFollow);
    for (auto _ : state) {
        runLiveCycle(live, kPorts, nullptr, nullptr, 1024);
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kCycleEvents);
}
BENCHMARK(cycleOf1000Events);

} // namespace

BENCHMARK_MAIN();
