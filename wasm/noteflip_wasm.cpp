// The core as a WebAssembly module, for the page and the npm package: a
// thin face on the C library (noteflip.h), the song and the map handed in
// as bytes, the flip and its report handed back. Songs are named so that
// every message names the file as the command line does. This file flips
// and reads maps; words_wasm.cpp has the names and texts the JavaScript
// reads, notes_wasm.cpp the notes for drawing.
//
// JavaScript hands strings and bytes in through memory it takes with malloc;
// the results lie in the library's context until the next call.
#include "wasm/wasm_shared.h"

#include "job/song_name.h"
#include "lib/noteflip.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "noteflip_version.h"

#include <cstdio>
#include <cstring>

namespace {

noteflip_result lastResult;

// The name as the job takes an argument: without the quotes around it.
const char *argumentName(const char *name, char *room) {
    size_t length = std::strlen(name);
    const char *unquoted = unquotedName(name, length);
    if (length >= static_cast<size_t>(kMaxPath)) return name; // the library refuses it
    std::memcpy(room, unquoted, length);
    room[length] = '\0';
    return room;
}

} // namespace

extern "C" {

constexpr int kMapUnreadable = -2;

// --- Flip ---------------------------------------------------------------

// Flips the song of size bytes at song, named name (a name with a
// three-letter extension, as the command line takes). map, when mapSize >=
// 0, is a note map file's bytes, text or binary, named mapName; a mapSize
// of -2 names a map file that could not be read, which the caller tells in
// its own words. fromStream: the song came from a stream (standard input)
// and goes to one; name only tells it. mpe is an MpeChoice, or -1 to leave it
// to a text map's "mpe:" line, else auto. Returns the JobOutcome; the flipped
// bytes are at nf_output() when it is Written, the failure line at
// nf_message() otherwise.
int nf_flip(const char *name, const unsigned char *song, int size, int allTracks,
            const char *mapName, const unsigned char *map, int mapSize, int bends, int fromStream,
            int mpe) {
    noteflip_context &ctx = library();
    message[0] = '\0';
    lastResult = noteflip_result{};
    static char unquoted[kMaxPath];
    noteflip_options options;
    noteflip_options_init(&options);
    options.all_tracks = allTracks;
    options.bends = bends >= 0 && bends < kBendsChoiceCount ? bends : NOTEFLIP_BENDS_MAP;
    options.mpe = mpe >= 0 && mpe < kMpeChoiceCount ? mpe : NOTEFLIP_MPE_MAP;
    options.map = mapSize >= 0 ? map : nullptr;
    options.map_size = mapSize > 0 ? static_cast<size_t>(mapSize) : 0;
    options.map_name = mapName;
    options.problems_listed = problemsListed;
    options.name = argumentName(name, unquoted);
    // A stream has no output name; the page and npx tell its line themselves.
    if (fromStream) options.output_name = "standard output";
    int outcome =
        noteflip_flip(&ctx, song, size < 0 ? 0 : static_cast<size_t>(size), &options, &lastResult);
    if (outcome != NOTEFLIP_OK) {
        std::snprintf(message, sizeof message, "%s", lastResult.line);
        return static_cast<int>(ctx.flip.report.outcome);
    }
    // The song loads before the map is read, so its failure is told first.
    if (mapSize == kMapUnreadable) {
        lastResult = noteflip_result{};
        formatMapFileFailureLine(mapName, MapCannotOpen, nullptr, message, sizeof message);
        showInPlace(message, sizeof message);
        return static_cast<int>(JobOutcome::MapFailed);
    }
    return static_cast<int>(ctx.flip.report.outcome);
}

const unsigned char *nf_output() {
    return lastResult.data;
}
int nf_output_size() {
    return static_cast<int>(lastResult.data_size);
}
const char *nf_message() {
    return message;
}
const char *nf_output_path() {
    return library().flip.report.outputPath;
}

// What the last flip did, as one JSON record; shortTracks and the three after
// it tell where a track could not be read to its end; endFromCutTrack and
// the three after it, a later track the song's end was taken from though it
// could not be read to its end; mpeLower and mpeUpper the MPE zones' member
// channels that played their master's row.
const char *nf_report() {
    jsonStart();
    jsonNumber("tracks", lastResult.tracks);
    jsonNumber("tracksMirrored", lastResult.tracks_flipped);
    jsonNumber("notes", lastResult.notes);
    jsonNumber("bends", lastResult.bends);
    jsonNumber("otherNoteTracks", lastResult.other_note_tracks);
    jsonNumber("otherNotes", lastResult.other_notes);
    jsonNumber("shortTracks", lastResult.short_tracks);
    jsonNumber("shortTrack", lastResult.short_track);
    jsonNumber("readUpTo", lastResult.read_up_to);
    jsonNumber("shortLength", lastResult.short_length);
    // The zones and a later track cut short are told by the line; the numbers
    // are the job's own report.
    const JobReport &report = library().flip.report;
    jsonNumber("mpeLower", report.mpeLower);
    jsonNumber("mpeUpper", report.mpeUpper);
    bool cut = lastResult.data != nullptr && report.endFromCutTrack;
    jsonNumber("endFromCutTrack", cut ? 1 : 0);
    jsonNumber("cutTrack", cut ? report.cutTrack : -1);
    jsonNumber("cutReadUpTo", cut ? report.cutReadUpTo : 0);
    jsonNumber("cutLength", cut ? report.cutLength : 0);
    jsonClose();
    return json;
}

// The line for a written song, from input to output, with the counts of a
// report (as nf_report gives them) and the remedy to name when the mirrored
// tracks hold no note, in language (as nf_names' languages number them).
const char *nf_done_line(int tracksMirrored, int notes, int bends, int otherNoteTracks,
                         int otherNotes, int shortTracks, int shortTrack, int readUpTo,
                         int shortLength, int cutTrack, int cutReadUpTo, int cutLength,
                         const char *input, const char *output, const char *remedy, int language,
                         int mpeLower, int mpeUpper) {
    JobReport counts{};
    counts.mpeLower = mpeLower;
    counts.mpeUpper = mpeUpper;
    // cutTrack is -1 where no later track was cut short.
    counts.endFromCutTrack = cutTrack >= 0;
    counts.cutTrack = cutTrack;
    counts.cutReadUpTo = cutReadUpTo;
    counts.cutLength = cutLength;
    counts.shortTracks = shortTracks;
    counts.shortTrack = shortTrack;
    counts.readUpTo = readUpTo;
    counts.shortLength = shortLength;
    counts.tracksMirrored = tracksMirrored;
    counts.notes = notes;
    counts.bends = bends;
    counts.otherNoteTracks = otherNoteTracks;
    counts.otherNotes = otherNotes;
    formatJobDone(counts, language, input, output, remedy, message, sizeof message);
    return message;
}

// --- Maps ---------------------------------------------------------------

unsigned char mapImage[kNoteMapSize];

// The map file of size bytes, text or binary, read as -m reads it; name
// names it in its problems. Returns MapOk or its first problem's error.
int nf_load_map(const char *, const unsigned char *bytes, int size) {
    noteflip_context &ctx = library();
    noteflip_map_read(&ctx, bytes, size < 0 ? 0 : static_cast<size_t>(size), mapImage);
    noteflip_problem problem;
    return noteflip_problem_at(&ctx, 0, nullptr, &problem) == 0 ? problem.error : MapOk;
}

// Problem index's field: 0 error, 1 line, 2 column; -1 outside the kept ones.
int nf_problem(int index, int field) {
    noteflip_problem problem;
    if (noteflip_problem_at(&library(), index, nullptr, &problem) != 0) return -1;
    return field == 0 ? problem.error : field == 1 ? problem.line : problem.column;
}

// The problem's text without its name, line and column, in language (as
// nf_names' languages number them); its word shown as the programs show
// names.
const char *nf_problem_reason(int index, int language) {
    noteflip_context &ctx = library();
    noteflip_set_language(&ctx, language);
    noteflip_problem problem;
    int found = noteflip_problem_at(&ctx, index, nullptr, &problem);
    noteflip_set_language(&ctx, NOTEFLIP_ENGLISH);
    return found == 0 ? problem.reason : "";
}

int nf_problem_count() {
    return noteflip_problem_count(&library());
}

// The problem as "NAME:LINE:COLUMN: TEXT "WORD"", shown as the programs
// show names.
const char *nf_problem_text(int index, const char *name) {
    noteflip_problem problem;
    if (noteflip_problem_at(&library(), index, name, &problem) != 0) return "";
    return problem.text;
}

// The map last checked or loaded, described as text map lines.
const char *nf_show_map() {
    const char *shown = noteflip_map_show(&library());
    return shown ? shown : "";
}

const unsigned char *nf_map_image() {
    return mapImage;
}

// The version as every program shows it.
const char *nf_version() {
    return NOTEFLIP_VERSION_TEXT;
}

} // extern "C"
