// The Python extension: the C library's calls, each on a context of the
// calling thread's own, with the GIL released while the library works so
// that threads flip at once. Everything Python-shaped (the Result, the
// errors, the bends' names) lives in the package's __init__.py.
#include "lib/noteflip.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <new>
#include <string>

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
    {
        py::gil_scoped_release unlocked;
        noteflip_set_language(ctx, language);
        noteflip_flip(ctx, songBytes.data(), songBytes.size(), &options, &result);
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
    module.def("map_read", &mapRead, py::arg("bytes"), py::arg("map_name"), py::arg("language"));
    module.attr("OK") = static_cast<int>(NOTEFLIP_OK);
    module.attr("BAD_SONG") = static_cast<int>(NOTEFLIP_BAD_SONG);
    module.attr("BAD_MAP") = static_cast<int>(NOTEFLIP_BAD_MAP);
    module.attr("BAD_ARGUMENT") = static_cast<int>(NOTEFLIP_BAD_ARGUMENT);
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
