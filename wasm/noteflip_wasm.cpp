// The core as a WebAssembly module: the job's own path, through files in the
// module's in-memory file system, for the page and the npm package. Songs go
// in by name so that every message names the file as the command line does.
//
// JavaScript hands strings and bytes in through memory it takes with malloc;
// the results lie in this file's fixed tables until the next call.
#include "job/job.h"
#include "job/job_messages.h"
#include "job/song_name.h"
#include "maps/map_text.h"
#include "mirror/note_map.h"
#include "noteflip_version.h"
#include "smf/song_load.h"
#include "store/song_store.h"
#include "store/track_events.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- The platform: no dialog, no readme, the built-in map -----------------

bool noDialog(char *, int) {
    return false;
}
// The page and the package decide about overwriting before they call: the
// in-memory output is always theirs to replace.
bool answerYes(const char *, const char *) {
    return true;
}
void noReadme() {}
int english() {
    return 0;
}
bool noFolder(char *, int) {
    return false;
}
const JobPlatform kWebPlatform = {noDialog, answerYes, noReadme, english, noFolder};

// --- Files in the in-memory file system ----------------------------------

// The flipped song as the job saved it.
unsigned char output[kStoreCapacity];
int outputSize;

char message[kJobMessageMax];
JobReport lastReport;

// Makes every folder above path, as "mkdir -p" on its parent would.
void makeParents(const char *path) {
    char folder[kMaxPath];
    size_t length = std::strlen(path);
    if (length >= sizeof folder) return;
    for (size_t i = 1; i < length; ++i) {
        if (path[i] != '/') continue;
        std::memcpy(folder, path, i);
        folder[i] = '\0';
        mkdir(folder, 0777);
    }
}

bool writeWhole(const char *path, const unsigned char *bytes, int size) {
    makeParents(path);
    std::FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = size == 0 ||
              std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    return std::fclose(file) == 0 && ok;
}

int readWhole(const char *path, unsigned char *bytes, int room) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return -1;
    size_t got = std::fread(bytes, 1, static_cast<size_t>(room), file);
    bool more = std::fgetc(file) != EOF;
    std::fclose(file);
    return more ? -1 : static_cast<int>(got);
}

void startJob() {
    resetProcessState();
    setJobPlatform(&kWebPlatform);
    jobOptions = JobOptions{};
    jobOptions.bends = BendsMirror;
    prepareJob();
}

// --- Notes for drawing -------------------------------------------------------

// Enough for a song that fills the store with short notes; the rest of a
// larger one is not listed, nor tempo changes past the table's end, and
// notesTruncated says so.
constexpr int kMaxNotes = 262144;
constexpr int kMaxTempos = 4096;

struct DrawnNote {
    int32_t start;  // tick
    int32_t length; // ticks; notes still sounding at the track's end stop there
    unsigned char track, channel, note, velocity;
};
static_assert(sizeof(DrawnNote) == 12, "JavaScript reads the notes as 12-byte records");

struct TempoChange {
    int32_t tick;
    int32_t microsecondsPerQuarter;
};

DrawnNote notes[kMaxNotes];
int noteCount;
bool notesTruncated;
TempoChange tempos[kMaxTempos];
int tempoCount;
int32_t songEndTick;

// For each channel and note, the record of the note sounding there, or -1.
int sounding[16][128];

void closeNote(int channel, int note, int32_t tick) {
    int index = sounding[channel][note];
    if (index < 0) return;
    notes[index].length = tick - notes[index].start;
    sounding[channel][note] = -1;
}

void openNote(int track, int channel, int note, int velocity, int32_t tick) {
    closeNote(channel, note, tick); // a note struck again ends the one before
    if (noteCount >= kMaxNotes) {
        notesTruncated = true;
        return;
    }
    notes[noteCount] = DrawnNote{tick,
                                 0,
                                 static_cast<unsigned char>(track),
                                 static_cast<unsigned char>(channel),
                                 static_cast<unsigned char>(note),
                                 static_cast<unsigned char>(velocity)};
    sounding[channel][note] = noteCount++;
}

void noteTempo(position pos, int32_t length, int32_t tick) {
    const unsigned char *b = songStore.bytes + pos;
    if (length < 6 || b[2] != 3) return;
    if (tempoCount >= kMaxTempos) {
        notesTruncated = true;
        return;
    }
    tempos[tempoCount++] = TempoChange{tick, (b[3] << 16) | (b[4] << 8) | b[5]};
}

void channelEvent(int track, position pos, int32_t tick) {
    unsigned char status = runningStatus;
    if (status < 0x80) return;
    // The data follow the status byte, or stand in its place under running status.
    position data = songStore.bytes[pos] >= 0x80 ? pos + 1 : pos;
    int kind = status & 0xF0;
    if (kind != 0x80 && kind != 0x90) return;
    int channel = status & 0x0F;
    int note = songStore.bytes[data] & 0x7F;
    int velocity = songStore.bytes[data + 1] & 0x7F;
    if (kind == 0x90 && velocity > 0)
        openNote(track, channel, note, velocity, tick);
    else
        closeNote(channel, note, tick);
}

// One walk of the track's chunk, bounded by it as every walk is.
void readTrack(int track) {
    for (auto &row : sounding)
        for (int &index : row)
            index = -1;
    position pos = songSlots[currentSlot].trackPos[track];
    position end = chunkEnd(pos);
    int32_t tick = 0;
    for (;;) {
        int32_t length = scanEvent(pos, tick, end);
        if (length == kNoEvent) break;
        unsigned char first = songStore.bytes[pos];
        if (first == 0xFF && lastMetaType == 0x51) noteTempo(pos, length, tick);
        if (first < 0xF0) channelEvent(track, pos, tick);
        if (first == 0xFF && lastMetaType == kMetaEndOfTrack) break;
        pos += length;
    }
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128; ++note)
            closeNote(channel, note, tick);
    if (tick > songEndTick) songEndTick = tick;
}

} // namespace

extern "C" {

constexpr int kMapUnreadable = -2;

// --- Flip ---------------------------------------------------------------

// Flips the song of size bytes at song, loaded from the in-memory file at
// name (a name with a three-letter extension, as the command line takes).
// map, when mapSize >= 0, is a note map file's bytes, text or binary, read
// from the in-memory file mapName; a mapSize of -2 names a map file that
// could not be read, for the job to say so in its own words. Returns the JobOutcome; the flipped
// bytes are at nf_output() when it is JobWritten, the failure line at nf_message() otherwise.
int nf_flip(const char *name, const unsigned char *song, int size, int allTracks,
            const char *mapName, const unsigned char *map, int mapSize, int bends) {
    startJob();
    outputSize = 0;
    message[0] = '\0';
    jobOptions.allTracks = allTracks != 0;
    // A choice not given (-1) leaves it to a text map's own "bends:" line.
    jobOptions.bendsGiven = bends >= 0 && bends < kBendsChoiceCount;
    jobOptions.bends = jobOptions.bendsGiven ? bends : BendsMirror;
    if (mapSize >= 0) writeWhole(mapName, map, mapSize);
    if (mapSize >= 0 || mapSize == kMapUnreadable) jobOptions.mapPath = mapName;
    writeWhole(name, song, size);
    lastReport = runJob(name);
    if (lastReport.outcome == JobWritten) {
        // The in-memory system has no umask to tell, so a new file is saved
        // with no permission bits; the file is ours, so let it be read.
        chmod(lastReport.outputPath, 0600);
        outputSize = readWhole(lastReport.outputPath, output, kStoreCapacity);
        unlink(lastReport.outputPath);
    } else {
        formatJobFailure(lastReport, message, sizeof message);
    }
    unlink(name);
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

// What the last flip did: 0 tracks, 1 tracks mirrored, 2 notes, 3 bends,
// 4 other tracks holding notes, 5 their notes.
int nf_report(int field) {
    switch (field) {
    case 0: return lastReport.tracks;
    case 1: return lastReport.tracksMirrored;
    case 2: return lastReport.notes;
    case 3: return lastReport.bends;
    case 4: return lastReport.otherNoteTracks;
    case 5: return lastReport.otherNotes;
    default: return 0;
    }
}

// The command line's line for a written song, from input to output, with
// the counts of a report (as nf_report gives them) and the remedy to name
// when the mirrored tracks hold no note.
const char *nf_done_line(int tracksMirrored, int notes, int bends, int otherNoteTracks,
                         int otherNotes, const char *input, const char *output,
                         const char *remedy) {
    JobReport counts{};
    counts.tracksMirrored = tracksMirrored;
    counts.notes = notes;
    counts.bends = bends;
    counts.otherNoteTracks = otherNoteTracks;
    counts.otherNotes = otherNotes;
    formatJobDone(counts, input, output, remedy, message, sizeof message);
    return message;
}

// --- Names ------------------------------------------------------------------

// The job's numbers by the names the JavaScript knows them by, as one JSON
// record read once when the module starts.
const char *nf_names() {
    static char names[1024];
    std::snprintf(names, sizeof names,
                  "{\"outcomes\":{\"nothingToDo\":%d,\"cancelled\":%d,\"readmeOpened\":%d,"
                  "\"declined\":%d,\"written\":%d,\"pathTooLong\":%d,\"loadFailed\":%d,"
                  "\"saveFailed\":%d,\"mapFailed\":%d},"
                  "\"shapes\":{\"tooShort\":%d,\"noExtension\":%d,\"notSong\":%d,\"song\":%d},"
                  "\"loadLinked\":%d}",
                  JobNothingToDo, JobCancelled, JobReadmeOpened, JobDeclined, JobWritten,
                  JobPathTooLong, JobLoadFailed, JobSaveFailed, JobMapFailed, SongNameTooShort,
                  SongNameNoExtension, SongNameNotSong, SongNameSong, LoadLinked);
    return names;
}

// The SongNameShape of name, as the job reads it before a load.
int nf_song_name_shape(const char *name) {
    return songNameShape(name, std::strlen(name));
}

// The name the job saves the song of name under.
const char *nf_output_name(const char *name) {
    if (!formOutputName(name, message, sizeof message)) message[0] = '\0';
    return message;
}

// --- Maps ---------------------------------------------------------------

unsigned char mapImage[kNoteMapSize];
char mapText[kMapShowMax];

// The map file of size bytes, text or binary, read as -m reads it, from
// the in-memory file at name. Returns MapOk or its first problem's error.
int nf_load_map(const char *name, const unsigned char *bytes, int size) {
    writeWhole(name, bytes, size);
    int result = loadMapFile(mapImage, name, nullptr);
    unlink(name);
    return result;
}

// Problem index's field: 0 error, 1 line, 2 column; -1 outside the kept ones.
int nf_problem(int index, int field) {
    int kept = mapProblemCount < kMaxMapProblems ? mapProblemCount : kMaxMapProblems;
    if (index < 0 || index >= kept) return -1;
    const MapProblem &problem = mapProblems[index];
    return field == 0 ? problem.error : field == 1 ? problem.line : problem.column;
}

int nf_problem_count() {
    return mapProblemCount;
}

// The problem as "NAME:LINE:COLUMN: TEXT "WORD"".
const char *nf_problem_text(int index, const char *name) {
    message[0] = '\0';
    if (nf_problem(index, 0) < 0) return message;
    formatMapProblem(mapProblems[index], name, message, sizeof message);
    return message;
}

// The map last checked or loaded, described as text map lines.
const char *nf_show_map() {
    if (showMap(mapImage, mapText, sizeof mapText) < 0) mapText[0] = '\0';
    return mapText;
}

const unsigned char *nf_map_image() {
    return mapImage;
}

// --- Notes --------------------------------------------------------------

// Loads the song as the job does and lists its notes and tempo changes.
// Returns the LoadResult; nf_message() says why a load failed.
int nf_read_notes(const char *name, const unsigned char *song, int size) {
    startJob();
    noteCount = 0;
    tempoCount = 0;
    songEndTick = 0;
    notesTruncated = false;
    message[0] = '\0';
    writeWhole(name, song, size);
    initSongs(); // as the job lays the store out before its load
    int result = loadSong(name);
    unlink(name);
    if (result != LoadLinked) {
        formatLoadFailure(result, message, sizeof message);
        return result;
    }
    resetTrackEvents();
    for (int track = 0; track < trackCount; ++track)
        readTrack(track);
    return result;
}

const DrawnNote *nf_notes() {
    return notes;
}
int nf_note_count() {
    return noteCount;
}
int nf_notes_truncated() {
    return notesTruncated ? 1 : 0;
}
const TempoChange *nf_tempos() {
    return tempos;
}
int nf_tempo_count() {
    return tempoCount;
}
int nf_track_count() {
    return trackCount;
}
int nf_end_tick() {
    return songEndTick;
}
// The header's division: ticks per quarter note, or SMPTE when bit 15 is set.
int nf_division() {
    position header = songSlots[currentSlot].headerPos;
    return readBE(header + 4, 2) & 0xFFFF;
}

// The version as every program shows it.
const char *nf_version() {
    return NOTEFLIP_VERSION_TEXT;
}

} // extern "C"
