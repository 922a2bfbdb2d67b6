// How fast the plugin is: one CLAP process call of live_bench's cycle (its
// first 500 events, and all 1,000), through the project's CLAP host. Its
// time per event is to be set beside live_bench's cycleOf1000Events, the
// filter's own.
#include "live/live_bench_events.h"
#include "plugin/clap_host.h"
#include "plugin/plugin_ids.h"

#include <benchmark/benchmark.h>

namespace {

Events played;

// Half the cycle, as the figures measured when a cycle took at most 512.
constexpr uint32_t kHalfCycleEvents = 500;

void clapProcessOfEvents(benchmark::State &state) {
    uint32_t count = static_cast<uint32_t>(state.range(0));
    fillEvents(played);
    ClapHost host;
    if (!host.open(NOTEFLIP_CLAP_PATH, NOTEFLIP_CLAP_ID) || !host.activate(1024)) {
        state.SkipWithError(host.error.c_str());
        return;
    }
    host.keepOutput = false;
    for (uint32_t i = 0; i < count; ++i)
        host.addMidi(played.frames[i], {played.bytes[i], played.bytes[i] + 3});
    for (auto _ : state)
        if (!host.process(1024, false, 2 * kCycleEvents)) state.SkipWithError("process failed");
    state.counters["events_out"] = static_cast<double>(host.outputCount);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(clapProcessOfEvents)->Arg(0)->Arg(kHalfCycleEvents)->Arg(kCycleEvents);

} // namespace

BENCHMARK_MAIN();
