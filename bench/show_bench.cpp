// Describing a note map as rules (notemap show), in process: the built-in
// map, the five example maps, and maps from a fixed seed whose rows are
// random notes, near misses of random rules, or scale mirrors with a few
// exceptions. Run: build/bench/show_bench [--benchmark_min_time=1]
#include "maps/map_text.h"
#include "tests/maps/random_rules.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

#ifndef NOTEFLIP_EXAMPLE_MAPS
#error "the build passes the folder of the example maps"
#endif

namespace {

unsigned char image[kNoteMapSize];
char shown[kMapShowMax];
MapContext maps;

void describe(benchmark::State &state) {
    for (auto _ : state) {
        int length = showMap(maps, image, shown, sizeof shown);
        if (length < 0) state.SkipWithError("the description did not fit");
        benchmark::DoNotOptimize(length);
    }
}

void builtIn(benchmark::State &state) {
    startMapImage(image);
    startMapContext(maps);
    describe(state);
}

void example(benchmark::State &state, const char *file) {
    std::string path = std::string(NOTEFLIP_EXAMPLE_MAPS) + file;
    if (loadMapFile(maps, image, path.c_str(), nullptr) != MapOk) {
        state.SkipWithError("the example map did not load");
        return;
    }
    describe(state);
}

std::mt19937 seeded(20261220);

int pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(seeded);
}

// Each row a different rule with up to twelve notes changed.
void nearMissRows(bool scaleOnly) {
    startMapImage(image);
    startMapContext(maps);
    for (int c = 0; c < kNoteMapChannels; ++c) {
        unsigned char *row = image + c * kNotesPerChannel;
        ruleRow(randomRule(seeded, scaleOnly ? RuleScaleMirror : -1), c, row);
        for (int changes = pick(0, 12); changes > 0; --changes)
            row[pick(0, 127)] = static_cast<unsigned char>(pick(0, 127));
    }
}

void randomNotes(benchmark::State &state) {
    for (int i = 0; i < kNoteMapEntries; ++i)
        image[i] = static_cast<unsigned char>(pick(0, 127));
    describe(state);
}

void nearMisses(benchmark::State &state) {
    nearMissRows(false);
    describe(state);
}

void scaleMirrors(benchmark::State &state) {
    nearMissRows(true);
    describe(state);
}

} // namespace

BENCHMARK(builtIn)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(example, defaults, "defaults.txt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(example, d_dorian, "d-dorian.txt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(example, drum_remap, "drum-remap.txt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(example, mirror_middle_c, "mirror-middle-c.txt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(example, negative_harmony_g, "negative-harmony-g.txt")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(randomNotes)->Unit(benchmark::kMicrosecond);
BENCHMARK(nearMisses)->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleMirrors)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
