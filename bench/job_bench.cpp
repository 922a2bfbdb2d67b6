// The whole job in process (load, link, align, mirror, save) on a song close
// to the store's free room, against reading and writing as many bytes with
// plain stdio. Run: build/bench/job_bench [--benchmark_min_time=2] [FOLDER];
// build/bench/job_bench --write-song PATH only writes the song.
// FOLDER (default: the system's temporary folder) is where the files go; the
// save syncs its file, so the disk under it matters.
#include "job/job.h"
#include "smf/song_notes.h"
#include "store/midi_status.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string folder = "/tmp";
std::string songPath, outputPath, copyPath;
std::vector<unsigned char> song;

void put32(std::vector<unsigned char> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

// 32 tracks of notes and bends on many channels; the first ends earliest, so
// the job rebuilds it. The whole song is a little short of the 2,092,774
// bytes of free room, leaving space for the rebuilt first track.
void makeSong() {
    const int32_t target = 2092774 - 4096;
    song.clear();
    song.insert(song.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 32, 0, 96});
    for (int t = 0; t < 32; ++t) {
        std::vector<unsigned char> events;
        int32_t budget = t == 0 ? 2048 : (target - 14 - 2048 - 8 * 32) / 31 - 4;
        for (int i = 0; static_cast<int32_t>(events.size()) + 12 <= budget; ++i) {
            unsigned char channel = static_cast<unsigned char>((t + i) & 0x0F);
            if (i % 5 == 4)
                events.insert(events.end(), {0x00, channelStatus(kPitchBend, channel),
                                             static_cast<unsigned char>(i & 0x7F), 0x50});
            else
                events.insert(events.end(), {0x08, channelStatus(kNoteOn, channel),
                                             static_cast<unsigned char>(i % 128), 0x40});
        }
        events.insert(events.end(), {0x00, kMetaStatus, kMetaEndOfTrack, 0x00});
        song.insert(song.end(), {'M', 'T', 'r', 'k'});
        put32(song, static_cast<uint32_t>(events.size()));
        song.insert(song.end(), events.begin(), events.end());
    }
    std::FILE *file = std::fopen(songPath.c_str(), "wb");
    std::fwrite(song.data(), 1, song.size(), file);
    std::fclose(file);
}

bool noFile(char *, int) {
    return false;
}
bool yes(void *, const char *, const char *, int) {
    return true;
}
void nothing() {}
int english() {
    return 0;
}
bool noFolder(char *, int) {
    return false;
}
const JobPlatform kBenchPlatform = {noFile, yes, nothing, english, noFolder};

FlipContext flip;

void wholeJob(benchmark::State &state) {
    setJobPlatform(flip, &kBenchPlatform);
    for (auto _ : state) {
        startFlipContext(flip);
        prepareJob(flip);
        const JobReport &report = runJob(flip, songPath.c_str());
        if (report.outcome != JobOutcome::Written) state.SkipWithError("the job did not write");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(song.size()));
}

void plainStdio(benchmark::State &state) {
    static unsigned char buffer[1 << 21];
    for (auto _ : state) {
        std::FILE *in = std::fopen(songPath.c_str(), "rb");
        size_t n = std::fread(buffer, 1, sizeof buffer, in);
        std::fclose(in);
        std::FILE *out = std::fopen(copyPath.c_str(), "wb");
        std::fwrite(buffer, 1, n, out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(song.size()));
}

// The walks alone, with no file: the song loaded, its tracks aligned and
// mirrored in the store (the first track only, as a plain run does, and
// every track), and its notes listed for drawing.
void flipInMemory(benchmark::State &state) {
    setJobPlatform(flip, &kBenchPlatform);
    for (auto _ : state) {
        startFlipContext(flip);
        prepareJob(flip);
        flip.options.allTracks = state.range(0) != 0;
        const JobReport &report = flipSongBytes(flip, "bench-song.mid", song.data(),
                                                static_cast<int64_t>(song.size()), nullptr, 0);
        if (report.outcome != JobOutcome::Written) state.SkipWithError("the flip failed");
    }
    flip.options.allTracks = false;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(song.size()));
}

SongNotes notes;

void notesForDrawing(benchmark::State &state) {
    setJobPlatform(flip, &kBenchPlatform);
    startFlipContext(flip);
    prepareJob(flip);
    if (flipSongBytes(flip, "bench-song.mid", song.data(), static_cast<int64_t>(song.size()),
                      nullptr, 0)
            .outcome != JobOutcome::Written)
        state.SkipWithError("the song did not load");
    for (auto _ : state) {
        listSongNotes(flip.store, notes);
        benchmark::DoNotOptimize(notes.noteCount);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(song.size()));
}

} // namespace

BENCHMARK(wholeJob)->Unit(benchmark::kMillisecond);
BENCHMARK(plainStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(flipInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(notesForDrawing)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // --write-song PATH: only the song, for the whole program's benchmark.
    if (argc == 3 && std::strcmp(argv[1], "--write-song") == 0) {
        songPath = argv[2];
        makeSong();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (argc > 1) folder = argv[1];
    songPath = folder + "/bench-song.mid";
    outputPath = folder + "/bench-song.MID";
    copyPath = folder + "/bench-copy.mid";
    makeSong();
    std::printf("song: %zu bytes, 32 tracks\n", song.size());
    benchmark::RunSpecifiedBenchmarks();
    std::remove(songPath.c_str());
    std::remove(outputPath.c_str());
    std::remove(copyPath.c_str());
    return 0;
}
