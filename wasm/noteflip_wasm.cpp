// The core as a WebAssembly module: the job's own path, through files in the
// module's in-memory file system, for the page and the npm package. Songs go
// in by name so that every message names the file as the command line does.
// This file flips and reads maps; words_wasm.cpp has the names and texts the
// JavaScript reads, notes_wasm.cpp the notes for drawing.
//
// JavaScript hands strings and bytes in through memory it takes with malloc;
// the results lie in fixed tables until the next call.
#include "wasm/wasm_shared.h"

#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "noteflip_version.h"
#include "smf/song_load.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Where a song from a stream and its flipped bytes lie for the job.
constexpr char kStreamSong[] = "/noteflip-stream/in";
constexpr char kStreamOutput[] = "/noteflip-stream/out";

extern "C" {

constexpr int kMapUnreadable = -2;

// --- Flip ---------------------------------------------------------------

// Flips the song of size bytes at song, loaded from the in-memory file at
// name (a name with a three-letter extension, as the command line takes).
// map, when mapSize >= 0, is a note map file's bytes, text or binary, read
// from the in-memory file mapName; a mapSize of -2 names a map file that
// could not be read, for the job to say so in its own words. fromStream: the
// song came from a stream (standard input) and goes to one; name only tells
// it, and its shape is not checked. outputNamed: the caller writes the song
// where the user named it (-o FILE), so the name's shape decides nothing
// either. Returns the JobOutcome; the flipped bytes
// are at nf_output() when it is JobWritten, the failure line at nf_message()
// otherwise.
int nf_flip(const char *name, const unsigned char *song, int size, int allTracks,
            const char *mapName, const unsigned char *map, int mapSize, int bends, int fromStream,
            int outputNamed) {
    startJob();
    outputSize = 0;
    message[0] = '\0';
    flip.options.allTracks = allTracks != 0;
    // A choice not given (-1) leaves it to a text map's own "bends:" line.
    flip.options.bendsGiven = bends >= 0 && bends < kBendsChoiceCount;
    flip.options.bends = flip.options.bendsGiven ? bends : BendsMirror;
    if (mapSize >= 0) writeWhole(mapName, map, mapSize);
    if (mapSize >= 0 || mapSize == kMapUnreadable) flip.options.mapPath = mapName;
    // A song from a stream is read from a file of the module's own, and name
    // only tells it, as the command line takes standard input.
    const char *songPath = fromStream ? kStreamSong : name;
    flip.options.outputNamed = outputNamed != 0;
    if (fromStream) {
        flip.options.songPath = kStreamSong;
        flip.options.outputPath = kStreamOutput;
        flip.options.outputIsStream = true;
    }
    writeWhole(songPath, song, size);
    lastReport = runJob(flip, name);
    if (lastReport.outcome == JobWritten) {
        // The in-memory system has no umask to tell, so a new file is saved
        // with no permission bits; the file is ours, so let it be read.
        chmod(lastReport.outputPath, 0600);
        outputSize = readWhole(lastReport.outputPath, output, kStoreCapacity);
        unlink(lastReport.outputPath);
    } else {
        formatJobFailure(lastReport, message, sizeof message);
        showInPlace(message, sizeof message);
    }
    unlink(songPath);
    if (mapSize >= 0) unlink(mapName);
    return lastReport.outcome;
}

const unsigned char *nf_output() {
    return output;
}
int nf_output_size() {
    return outputSize;
}
const char *nf_message() {
    return message;
}
const char *nf_output_path() {
    return lastReport.outputPath;
}

// What the last flip did, as one JSON record; shortTracks and the three after
// it tell where a track could not be read to its end; endFromCutTrack and
// the three after it, a later track the song's end was taken from though it
// could not be read to its end.
const char *nf_report() {
    jsonStart();
    jsonNumber("tracks", lastReport.tracks);
    jsonNumber("tracksMirrored", lastReport.tracksMirrored);
    jsonNumber("notes", lastReport.notes);
    jsonNumber("bends", lastReport.bends);
    jsonNumber("otherNoteTracks", lastReport.otherNoteTracks);
    jsonNumber("otherNotes", lastReport.otherNotes);
    jsonNumber("shortTracks", lastReport.shortTracks);
    jsonNumber("shortTrack", lastReport.shortTrack);
    jsonNumber("readUpTo", lastReport.readUpTo);
    jsonNumber("shortLength", lastReport.shortLength);
    jsonNumber("endFromCutTrack", lastReport.endFromCutTrack ? 1 : 0);
    jsonNumber("cutTrack", lastReport.cutTrack);
    jsonNumber("cutReadUpTo", lastReport.cutReadUpTo);
    jsonNumber("cutLength", lastReport.cutLength);
    jsonClose();
    return json;
}

// The line for a written song, from input to output, with the counts of a
// report (as nf_report gives them) and the remedy to name when the mirrored
// tracks hold no note, in language (as nf_names' languages number them).
const char *nf_done_line(int tracksMirrored, int notes, int bends, int otherNoteTracks,
                         int otherNotes, int shortTracks, int shortTrack, int readUpTo,
                         int shortLength, int cutTrack, int cutReadUpTo, int cutLength,
                         const char *input, const char *output, const char *remedy, int language) {
    JobReport counts{};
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
char mapText[kMapShowMax];

// The map file of size bytes, text or binary, read as -m reads it, from
// the in-memory file at name. Returns MapOk or its first problem's error.
int nf_load_map(const char *name, const unsigned char *bytes, int size) {
    writeWhole(name, bytes, size);
    int result = loadMapFile(flip.maps, mapImage, name, nullptr);
    unlink(name);
    return result;
}

// Problem index's field: 0 error, 1 line, 2 column; -1 outside the kept ones.
int nf_problem(int index, int field) {
    int kept =
        flip.maps.problems.count < kMaxMapProblems ? flip.maps.problems.count : kMaxMapProblems;
    if (index < 0 || index >= kept) return -1;
    const MapProblem &problem = flip.maps.problems.list[index];
    return field == 0 ? problem.error : field == 1 ? problem.line : problem.column;
}

// The problem's text without its name, line and column, in language (as
// nf_names' languages number them); its word shown as the programs show
// names.
const char *nf_problem_reason(int index, int language) {
    message[0] = '\0';
    if (nf_problem(index, 0) < 0) return message;
    formatMapProblemReason(flip.maps.problems.list[index], language, message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}

int nf_problem_count() {
    return flip.maps.problems.count;
}

// The problem as "NAME:LINE:COLUMN: TEXT "WORD"", shown as the programs
// show names.
const char *nf_problem_text(int index, const char *name) {
    message[0] = '\0';
    if (nf_problem(index, 0) < 0) return message;
    formatMapProblem(flip.maps.problems.list[index], name, message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}

// The map last checked or loaded, described as text map lines.
const char *nf_show_map() {
    if (showMap(flip.maps, mapImage, mapText, sizeof mapText) < 0) mapText[0] = '\0';
    return mapText;
}

const unsigned char *nf_map_image() {
    return mapImage;
}

// The version as every program shows it.
const char *nf_version() {
    return NOTEFLIP_VERSION_TEXT;
}

} // extern "C"
