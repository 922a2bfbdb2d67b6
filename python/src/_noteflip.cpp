// The Python extension: the C library's calls, each on a context of the
// calling thread's own, with the GIL released while the library works (on
// a song large enough to be worth it) so that threads flip at once. Everything Python-shaped (the
// Result, the errors, the bends' names) lives in the package's __init__.py.
#include "lib/noteflip.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace py = pybind11;

namespace {

// A context holds one flip and some 8 MiB of address space: each thread
// keeps one and reuses it, as the library allows, and frees it on exit.
struct ThreadContext {
    noteflip_context *ctx = nullptr;
    ~ThreadContext() { noteflip_free(ctx); }
};

noteflip_context *threadContext() {
    thread_local ThreadContext held;
    if (!held.ctx) held.ctx = noteflip_new();
    if (!held.ctx) throw std::bad_alloc();
    return held.ctx;
}

// The bytes of a Python bytes-like object, kept alive and unmoving while the
// GIL is released.
struct Bytes {
    py::buffer_info info;
    explicit Bytes(const py::buffer &buffer) : info(buffer.request()) {}
    const void *data() const { return info.ptr; }
    size_t size() const { return static_cast<size_t>(info.size * info.itemsize); }
};

const char *orNull(const std::string &text) {
    return text.empty() ? nullptr : text.c_str();
}

py::list problems(noteflip_context *ctx, const std::string &mapName) {
    py::list listed;
    const int count = noteflip_problem_count(ctx);
    for (int i = 0; i < count; ++i) {
        noteflip_problem problem;
        if (noteflip_problem_at(ctx, i, orNull(mapName), &problem) != 0) break;
        listed.append(py::make_tuple(problem.error, problem.line, problem.column,
                                     py::str(problem.text), py::str(problem.reason)));
    }
    return listed;
}

// The songs whose flip releases the GIL. Releasing and taking it back costs
// a hand-over between the waiting threads (a wake-up, a switch), which for a
// small song takes longer than the flip: 15 threads flipping 5 KB songs each
// gave fewer songs a second than one thread. A song of 16 KiB and more is
// flipped for long enough (some 100 us and up) to be worth it; many small
// songs go faster through flip_files, which releases the GIL once for all.
constexpr size_t kReleaseFrom = 16 * 1024;

// One flip: the outcome, the counts, the line, the flipped bytes (None
// unless flipped) and, for a map that failed, its problems.
py::dict flip(const py::buffer &song, py::object map, const std::string &mapName, bool allTracks,
              int bends, int mpe, const std::string &name, int language) {
    Bytes songBytes(song);
    std::unique_ptr<Bytes> mapBytes;
    if (!map.is_none()) mapBytes = std::make_unique<Bytes>(map.cast<py::buffer>());

    noteflip_options options;
    noteflip_options_init(&options);
    options.all_tracks = allTracks ? 1 : 0;
    options.bends = bends;
    options.mpe = mpe;
    if (mapBytes) {
        options.map = mapBytes->data();
        options.map_size = mapBytes->size();
    }
    options.map_name = orNull(mapName);
    options.name = orNull(name);

    noteflip_context *ctx = threadContext();
    noteflip_result result;
    auto run = [&] {
        noteflip_set_language(ctx, language);
        noteflip_flip(ctx, songBytes.data(), songBytes.size(), &options, &result);
    };
    if (songBytes.size() >= kReleaseFrom) {
        py::gil_scoped_release unlocked;
        run();
    } else {
        run();
    }

    py::dict out;
    out["outcome"] = result.outcome;
    out["line"] = py::str(result.line ? result.line : "");
    out["data"] =
        result.data
            ? py::object(py::bytes(reinterpret_cast<const char *>(result.data), result.data_size))
            : py::object(py::none());
    out["tracks"] = result.tracks;
    out["tracks_flipped"] = result.tracks_flipped;
    out["notes"] = result.notes;
    out["bends"] = result.bends;
    out["other_note_tracks"] = result.other_note_tracks;
    out["other_notes"] = result.other_notes;
    out["short_tracks"] = result.short_tracks;
    out["short_track"] = result.short_track;
    out["read_up_to"] = result.read_up_to;
    out["short_length"] = result.short_length;
    const bool badMap = result.outcome == NOTEFLIP_BAD_MAP;
    out["problems"] = badMap ? problems(ctx, mapName) : py::list();
    out["problem_count"] = badMap ? noteflip_problem_count(ctx) : 0;
    return out;
}

// A map's problems as plain strings, taken where no GIL is held (a worker
// of flip_files) and made Python's afterwards.
struct Problem {
    int error, line, column;
    std::string text, reason;
};

// What one file job left: the interface's result copied out of its context,
// which the next job on it overwrites.
struct FileJob {
    int outcome = NOTEFLIP_BAD_ARGUMENT;
    std::string line, lines, output;
    int tracks = 0, tracksFlipped = 0, otherNoteTracks = 0;
    long notes = 0, bends = 0, otherNotes = 0;
    int shortTracks = 0, shortTrack = 0;
    long readUpTo = 0, shortLength = 0;
    int systemError = 0, outputExisted = 0, replacedLink = 0, folderSyncError = 0;
    int problemCount = 0;
    std::vector<Problem> problems;
};

// The choices every file job of a call shares; the bytes stay the caller's.
struct FileChoices {
    noteflip_options options;
    int language;
};

FileChoices fileChoices(const Bytes *map, const std::string &mapName, bool allTracks, int bends,
                        int mpe, bool replace, int language) {
    FileChoices choices;
    noteflip_options_init(&choices.options);
    choices.options.all_tracks = allTracks ? 1 : 0;
    choices.options.bends = bends;
    choices.options.mpe = mpe;
    choices.options.replace = replace ? 1 : 0;
    if (map) {
        choices.options.map = map->data();
        choices.options.map_size = map->size();
    }
    choices.options.map_name = orNull(mapName);
    choices.language = language;
    return choices;
}

// One file job on ctx, with no GIL held: nothing Python is touched. An
// output that is there is replaced only with the choices' replace, as
// there is no one to ask.
void runFileJob(noteflip_context *ctx, const std::string &path, const std::string *out,
                const FileChoices &choices, FileJob &job) {
    noteflip_set_language(ctx, choices.language);
    noteflip_file_result result;
    job.outcome = noteflip_flip_file(ctx, path.c_str(), out ? out->c_str() : nullptr,
                                     &choices.options, nullptr, nullptr, &result);
    const noteflip_result &flip = result.flip;
    job.line = flip.line ? flip.line : "";
    job.lines = result.lines ? result.lines : "";
    job.output = result.output ? result.output : "";
    job.tracks = flip.tracks;
    job.tracksFlipped = flip.tracks_flipped;
    job.notes = flip.notes;
    job.bends = flip.bends;
    job.otherNoteTracks = flip.other_note_tracks;
    job.otherNotes = flip.other_notes;
    job.shortTracks = flip.short_tracks;
    job.shortTrack = flip.short_track;
    job.readUpTo = flip.read_up_to;
    job.shortLength = flip.short_length;
    job.systemError = result.system_error;
    job.outputExisted = result.output_existed;
    job.replacedLink = result.replaced_link;
    job.folderSyncError = result.folder_sync_error;
    if (job.outcome != NOTEFLIP_BAD_MAP) return;
    job.problemCount = noteflip_problem_count(ctx);
    for (int i = 0; i < job.problemCount; ++i) {
        noteflip_problem problem;
        if (noteflip_problem_at(ctx, i, choices.options.map_name, &problem) != 0) break;
        job.problems.push_back(
            {problem.error, problem.line, problem.column, problem.text, problem.reason});
    }
}

py::dict fileJobDict(const FileJob &job) {
    py::dict out;
    out["outcome"] = job.outcome;
    out["line"] = py::str(job.line);
    out["lines"] = py::str(job.lines);
    out["output"] = py::bytes(job.output); // as os.fsencode made the path
    out["tracks"] = job.tracks;
    out["tracks_flipped"] = job.tracksFlipped;
    out["notes"] = job.notes;
    out["bends"] = job.bends;
    out["other_note_tracks"] = job.otherNoteTracks;
    out["other_notes"] = job.otherNotes;
    out["short_tracks"] = job.shortTracks;
    out["short_track"] = job.shortTrack;
    out["read_up_to"] = job.readUpTo;
    out["short_length"] = job.shortLength;
    out["system_error"] = job.systemError;
    out["output_existed"] = job.outputExisted != 0;
    out["replaced_link"] = job.replacedLink != 0;
    out["folder_sync_error"] = job.folderSyncError;
    py::list problems;
    for (const Problem &problem : job.problems)
        problems.append(py::make_tuple(problem.error, problem.line, problem.column,
                                       py::str(problem.text), py::str(problem.reason)));
    out["problems"] = problems;
    out["problem_count"] = job.problemCount;
    return out;
}

py::dict flipFile(const py::bytes &path, py::object out, py::object map, const std::string &mapName,
                  bool allTracks, int bends, int mpe, bool replace, int language) {
    std::unique_ptr<Bytes> mapBytes;
    if (!map.is_none()) mapBytes = std::make_unique<Bytes>(map.cast<py::buffer>());
    FileChoices choices =
        fileChoices(mapBytes.get(), mapName, allTracks, bends, mpe, replace, language);
    std::string songPath = path;
    std::string outPath = out.is_none() ? std::string() : out.cast<std::string>();
    noteflip_context *ctx = threadContext();
    FileJob job;
    {
        py::gil_scoped_release unlocked;
        runFileJob(ctx, songPath, out.is_none() ? nullptr : &outPath, choices, job);
    }
    return fileJobDict(job);
}

// The most file jobs under way at once, as noteflip -j takes: each holds a
// temporary file on the list a signal cleans up, which has room for so many.
constexpr int kMostWorkers = 64;

// A job that could not be run for want of memory: the package raises
// MemoryError for it.
constexpr int kOutOfMemory = -1;

// Many file jobs on worker threads of the extension's own, each with a
// context, taking the next path as they finish: the GIL is released once for
// the whole run, so that no worker waits on Python between songs. Fewer
// workers run where the system gives fewer threads or contexts.
py::list flipFiles(const py::list &paths, int jobs, py::object map, const std::string &mapName,
                   bool allTracks, int bends, int mpe, bool replace, int language) {
    std::unique_ptr<Bytes> mapBytes;
    if (!map.is_none()) mapBytes = std::make_unique<Bytes>(map.cast<py::buffer>());
    FileChoices choices =
        fileChoices(mapBytes.get(), mapName, allTracks, bends, mpe, replace, language);
    std::vector<std::string> songPaths;
    for (py::handle path : paths)
        songPaths.push_back(path.cast<std::string>());
    std::vector<FileJob> done(songPaths.size());
    noteflip_context *own = threadContext();
    {
        py::gil_scoped_release unlocked;
        std::atomic<size_t> next{0};
        auto work = [&](noteflip_context *ctx) {
            for (size_t i; (i = next.fetch_add(1)) < songPaths.size();) {
                try {
                    runFileJob(ctx, songPaths[i], nullptr, choices, done[i]);
                } catch (const std::bad_alloc &) {
                    done[i].outcome = kOutOfMemory;
                }
            }
        };
        size_t workers = std::min({songPaths.size(), static_cast<size_t>(std::max(jobs, 1)),
                                   static_cast<size_t>(kMostWorkers)});
        std::vector<noteflip_context *> contexts;
        std::vector<std::thread> threads;
        try {
            contexts.reserve(workers);
            threads.reserve(workers);
            for (size_t w = 1; w < workers; ++w) {
                noteflip_context *ctx = noteflip_new();
                if (!ctx) break;
                contexts.push_back(ctx);
                threads.emplace_back(work, ctx);
            }
        } catch (const std::exception &) {
            // No more threads: those started and this one do the work.
        }
        work(own);
        for (std::thread &thread : threads)
            thread.join();
        for (noteflip_context *ctx : contexts)
            noteflip_free(ctx);
    }
    py::list results;
    for (const FileJob &job : done)
        results.append(fileJobDict(job));
    return results;
}

// A map file's bytes read as -m reads them: the problems, the image and the
// lines that describe it.
py::tuple mapRead(const py::buffer &bytes, const std::string &mapName, int language) {
    Bytes mapBytes(bytes);
    noteflip_context *ctx = threadContext();
    unsigned char image[NOTEFLIP_MAP_SIZE];
    int count;
    {
        py::gil_scoped_release unlocked;
        noteflip_set_language(ctx, language);
        count = noteflip_map_read(ctx, mapBytes.data(), mapBytes.size(), image);
    }
    if (count != 0) return py::make_tuple(count, problems(ctx, mapName), py::none(), py::none());
    const char *shown = noteflip_map_show(ctx);
    return py::make_tuple(0, py::list(),
                          py::bytes(reinterpret_cast<const char *>(image), sizeof image),
                          py::str(shown ? shown : ""));
}

} // namespace

PYBIND11_MODULE(_noteflip, module) {
    module.doc() = "The NOTEFLIP C library's calls; use the noteflip package instead.";
    module.def("version", [] { return std::string(noteflip_version()); });
    module.def("flip", &flip, py::arg("song"), py::arg("map"), py::arg("map_name"),
               py::arg("all_tracks"), py::arg("bends"), py::arg("mpe"), py::arg("name"),
               py::arg("language"));
    module.def("flip_file", &flipFile, py::arg("path"), py::arg("out"), py::arg("map"),
               py::arg("map_name"), py::arg("all_tracks"), py::arg("bends"), py::arg("mpe"),
               py::arg("replace"), py::arg("language"));
    module.def("flip_files", &flipFiles, py::arg("paths"), py::arg("jobs"), py::arg("map"),
               py::arg("map_name"), py::arg("all_tracks"), py::arg("bends"), py::arg("mpe"),
               py::arg("replace"), py::arg("language"));
    module.def("map_read", &mapRead, py::arg("bytes"), py::arg("map_name"), py::arg("language"));
    module.attr("OK") = static_cast<int>(NOTEFLIP_OK);
    module.attr("BAD_SONG") = static_cast<int>(NOTEFLIP_BAD_SONG);
    module.attr("BAD_MAP") = static_cast<int>(NOTEFLIP_BAD_MAP);
    module.attr("BAD_ARGUMENT") = static_cast<int>(NOTEFLIP_BAD_ARGUMENT);
    module.attr("KEPT") = static_cast<int>(NOTEFLIP_KEPT);
    module.attr("SKIPPED") = static_cast<int>(NOTEFLIP_SKIPPED);
    module.attr("NOT_READ") = static_cast<int>(NOTEFLIP_NOT_READ);
    module.attr("NOT_SAVED") = static_cast<int>(NOTEFLIP_NOT_SAVED);
    module.attr("OUT_OF_MEMORY") = kOutOfMemory;
    module.attr("BENDS_MAP") = static_cast<int>(NOTEFLIP_BENDS_MAP);
    module.attr("BENDS_MIRROR") = static_cast<int>(NOTEFLIP_BENDS_MIRROR);
    module.attr("BENDS_KEEP") = static_cast<int>(NOTEFLIP_BENDS_KEEP);
    module.attr("BENDS_FOLLOW") = static_cast<int>(NOTEFLIP_BENDS_FOLLOW);
    module.attr("MPE_MAP") = static_cast<int>(NOTEFLIP_MPE_MAP);
    module.attr("MPE_AUTO") = static_cast<int>(NOTEFLIP_MPE_AUTO);
    module.attr("MPE_OFF") = static_cast<int>(NOTEFLIP_MPE_OFF);
    module.attr("MPE_LOWER") = static_cast<int>(NOTEFLIP_MPE_LOWER);
    module.attr("MPE_UPPER") = static_cast<int>(NOTEFLIP_MPE_UPPER);
    module.attr("ENGLISH") = static_cast<int>(NOTEFLIP_ENGLISH);
    module.attr("JAPANESE") = static_cast<int>(NOTEFLIP_JAPANESE);
}
