// The core as a WebAssembly module: the job's own path, through files in the
// module's in-memory file system, for the page and the npm package. Songs go
// in by name so that every message names the file as the command line does.
//
// JavaScript hands strings and bytes in through memory it takes with malloc;
// the results lie in this file's fixed tables until the next call.
#include "cli/cli_words.h"
#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "job/shown_name.h"
#include "job/song_name.h"
#include "maps/map_notes.h"
#include "maps/map_text.h"
#include "mirror/note_map.h"
#include "noteflip_version.h"
#include "replace/file_replace.h"
#include "smf/song_load.h"
#include "smf/song_notes.h"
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
int lastLoadResult; // of the last nf_read_notes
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

static_assert(sizeof(MeterChange) == 8, "JavaScript reads the time signatures as 8-byte records");
static_assert(sizeof(SongNote) == 12, "JavaScript reads the notes as 12-byte records");
static_assert(sizeof(TempoChange) == 8, "JavaScript reads the tempo changes as 8-byte records");

// --- Records for the JavaScript -----------------------------------------

// A JSON record built in one fixed buffer: what the JavaScript reads by name.
// A record too long for the buffer is cut short, never written past it.
char json[16384];
size_t jsonAt;
bool jsonFirst; // no comma before the next key

void jsonPut(char c) {
    if (jsonAt + 1 < sizeof json) json[jsonAt++] = c;
    json[jsonAt] = '\0';
}
void jsonPuts(const char *text) {
    while (*text)
        jsonPut(*text++);
}
// Quotes, backslashes and control characters escaped; other bytes as they are.
void jsonString(const char *text) {
    jsonPut('"');
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        if (*c == '"' || *c == '\\') {
            jsonPut('\\');
            jsonPut(static_cast<char>(*c));
        } else if (*c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *c);
            jsonPuts(escaped);
        } else {
            jsonPut(static_cast<char>(*c));
        }
    }
    jsonPut('"');
}
void jsonKey(const char *key) {
    if (!jsonFirst) jsonPut(',');
    jsonFirst = false;
    jsonString(key);
    jsonPut(':');
}
void jsonOpen(const char *key) {
    if (key) jsonKey(key);
    jsonPut('{');
    jsonFirst = true;
}
void jsonClose() {
    jsonPut('}');
    jsonFirst = false;
}
void jsonNumber(const char *key, long long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value);
    jsonKey(key);
    jsonPuts(digits);
}
void jsonText(const char *key, const char *text) {
    jsonKey(key);
    jsonString(text);
}
void jsonStart() {
    jsonAt = 0;
    jsonOpen(nullptr);
}

// A line as the programs show the names in it, for a reader of UTF-8 (what
// Node writes, whatever the locale, and what a page shows): control
// characters and bytes that are no UTF-8 escaped, into the line's place.
char shownText[shownRoom(kJobMessageMax)];
const char *shownUtf8(const char *text) {
    formatShownName(text, ShownUtf8, shownText, sizeof shownText);
    return shownText;
}
void showInPlace(char *line, int size) {
    std::snprintf(line, static_cast<size_t>(size), "%s", shownUtf8(line));
}

} // namespace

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
// it, and its shape is not checked. Returns the JobOutcome; the flipped bytes
// are at nf_output() when it is JobWritten, the failure line at nf_message()
// otherwise.
int nf_flip(const char *name, const unsigned char *song, int size, int allTracks,
            const char *mapName, const unsigned char *map, int mapSize, int bends, int fromStream) {
    startJob();
    outputSize = 0;
    message[0] = '\0';
    jobOptions.allTracks = allTracks != 0;
    // A choice not given (-1) leaves it to a text map's own "bends:" line.
    jobOptions.bendsGiven = bends >= 0 && bends < kBendsChoiceCount;
    jobOptions.bends = jobOptions.bendsGiven ? bends : BendsMirror;
    if (mapSize >= 0) writeWhole(mapName, map, mapSize);
    if (mapSize >= 0 || mapSize == kMapUnreadable) jobOptions.mapPath = mapName;
    // A song from a stream is read from a file of the module's own, and name
    // only tells it, as the command line takes standard input.
    const char *songPath = fromStream ? kStreamSong : name;
    if (fromStream) {
        jobOptions.songPath = kStreamSong;
        jobOptions.outputPath = kStreamOutput;
        jobOptions.outputIsStream = true;
    }
    writeWhole(songPath, song, size);
    lastReport = runJob(name);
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
// it tell where a track could not be read to its end.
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
    jsonClose();
    return json;
}

// The command line's line for a written song, from input to output, with
// the counts of a report (as nf_report gives them) and the remedy to name
// when the mirrored tracks hold no note.
const char *nf_done_line(int tracksMirrored, int notes, int bends, int otherNoteTracks,
                         int otherNotes, int shortTracks, int shortTrack, int readUpTo,
                         int shortLength, const char *input, const char *output,
                         const char *remedy) {
    JobReport counts{};
    counts.shortTracks = shortTracks;
    counts.shortTrack = shortTrack;
    counts.readUpTo = readUpTo;
    counts.shortLength = shortLength;
    counts.tracksMirrored = tracksMirrored;
    counts.notes = notes;
    counts.bends = bends;
    counts.otherNoteTracks = otherNoteTracks;
    counts.otherNotes = otherNotes;
    formatJobDone(counts, input, output, remedy, message, sizeof message);
    return message;
}

// --- Names ------------------------------------------------------------------

// The job's numbers and the texts npx says, by the names the JavaScript
// knows them by, as one JSON record read once when the module starts.
const char *nf_names() {
    jsonStart();
    jsonOpen("outcomes");
    jsonNumber("nothingToDo", JobNothingToDo);
    jsonNumber("cancelled", JobCancelled);
    jsonNumber("readmeOpened", JobReadmeOpened);
    jsonNumber("declined", JobDeclined);
    jsonNumber("written", JobWritten);
    jsonNumber("pathTooLong", JobPathTooLong);
    jsonNumber("loadFailed", JobLoadFailed);
    jsonNumber("saveFailed", JobSaveFailed);
    jsonNumber("mapFailed", JobMapFailed);
    jsonClose();
    jsonOpen("shapes");
    jsonNumber("tooShort", SongNameTooShort);
    jsonNumber("noExtension", SongNameNoExtension);
    jsonNumber("notSong", SongNameNotSong);
    jsonNumber("song", SongNameSong);
    jsonClose();
    jsonOpen("skipReasons");
    jsonText("tooShort", skipReason(SongNameTooShort));
    jsonText("noExtension", skipReason(SongNameNoExtension));
    jsonText("notSong", skipReason(SongNameNotSong));
    jsonClose();
    jsonOpen("bends");
    for (int choice = 0; choice < kBendsChoiceCount; ++choice)
        jsonNumber(bendsChoiceName(choice), choice);
    jsonClose();
    jsonOpen("saveSteps");
    const struct {
        const char *name;
        int step;
    } steps[] = {{"resolve", ReplaceResolve}, {"notRegular", ReplaceNotRegular},
                 {"create", ReplaceCreate},   {"write", ReplaceWrite},
                 {"flush", ReplaceFlush},     {"close", ReplaceClose},
                 {"rename", ReplaceRename},   {"mode", ReplaceMode}};
    for (const auto &step : steps)
        jsonText(step.name, saveStepWords(step.step));
    jsonClose();
    jsonOpen("replaceSteps");
    for (const auto &step : steps)
        jsonNumber(step.name, step.step);
    jsonClose();
    jsonText("question", kReplaceMessageEnglish);
    jsonText("answerHint", kAnswerHint);
    jsonOpen("usage");
    jsonText("streamTakesOneFile", kStreamTakesOneFile);
    jsonText("fileTakesOneFile", kFileTakesOneFile);
    jsonText("stdinNotToFolder", kStdinNotToFolder);
    jsonText("stdinIsTerminal", kStdinIsTerminal);
    jsonText("stdoutIsTerminal", kStdoutIsTerminal);
    jsonClose();
    jsonNumber("loadLinked", LoadLinked);
    // The note names a text map uses (C4 = 60), for the piano roll's axis.
    jsonKey("noteNames");
    jsonPut('[');
    for (int note = 0; note < 128; ++note) {
        char name[kNoteNameSize];
        noteName(note, name);
        if (note > 0) jsonPut(',');
        jsonString(name);
    }
    jsonPut(']');
    jsonClose();
    return json;
}

// text as shown in the programs' lines.
const char *nf_shown(const char *text) {
    return shownUtf8(text);
}

// npx's lines for a name passed over and an output kept, for a song or a
// map file it could not open or read itself, and for a save it made that failed
// at step (a ReplaceStep); errorText is the system's words (null: none).
// Each is shown as the programs show names.
const char *nf_skipped_line(const char *name, int shape) {
    formatSkipped(name, skipReason(shape), message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}
const char *nf_kept_line(const char *name) {
    formatKept(name, kKeptAnsweredNo, message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}
const char *nf_open_failure_line(const char *name, int readFailed, const char *errorText) {
    formatLoadFailureLine(name, readFailed ? LoadReadFailed : LoadCannotOpen, errorText, message,
                          sizeof message);
    showInPlace(message, sizeof message);
    return message;
}
const char *nf_map_failure_line(const char *mapName, int readFailed, const char *errorText) {
    formatMapFileFailureLine(mapName, readFailed ? MapReadFailed : MapCannotOpen, errorText,
                             message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}
const char *nf_save_failure_line(const char *output, int step, const char *errorText) {
    formatSaveFailureLine(output, step, errorText ? 1 : 0, errorText, message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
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

// The problem's text without its name, line and column; its word shown as
// the programs show names.
const char *nf_problem_reason(int index) {
    message[0] = '\0';
    if (nf_problem(index, 0) < 0) return message;
    formatMapProblemReason(mapProblems[index], message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}

int nf_problem_count() {
    return mapProblemCount;
}

// The problem as "NAME:LINE:COLUMN: TEXT "WORD"", shown as the programs
// show names.
const char *nf_problem_text(int index, const char *name) {
    message[0] = '\0';
    if (nf_problem(index, 0) < 0) return message;
    formatMapProblem(mapProblems[index], name, message, sizeof message);
    showInPlace(message, sizeof message);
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
    songNoteCount = 0;
    tempoChangeCount = 0;
    meterChangeCount = 0;
    message[0] = '\0';
    writeWhole(name, song, size);
    int result = loadJobSong(name);
    lastLoadResult = result;
    unlink(name);
    if (result != LoadLinked) {
        formatLoadFailure(result, message, sizeof message);
        return result;
    }
    listSongNotes();
    return result;
}

// Why the last nf_read_notes could not load the song, as a sentence in
// language (0 English, 1 Japanese in Shift-JIS), without the song's name.
const char *nf_load_reason(int language) {
    formatLoadReason(lastLoadResult, language, message, sizeof message);
    return message;
}

const MeterChange *nf_meters() {
    return meterChanges;
}
int nf_meter_count() {
    return meterChangeCount;
}

const SongNote *nf_notes() {
    return songNotes;
}
int nf_note_count() {
    return songNoteCount;
}
int nf_notes_truncated() {
    return songNotesTruncated ? 1 : 0;
}
const TempoChange *nf_tempos() {
    return tempoChanges;
}
int nf_tempo_count() {
    return tempoChangeCount;
}
int nf_track_count() {
    return trackCount;
}
int nf_end_tick() {
    return songEndTick;
}
int nf_division() {
    return songDivision();
}

// The version as every program shows it.
const char *nf_version() {
    return NOTEFLIP_VERSION_TEXT;
}

} // extern "C"
