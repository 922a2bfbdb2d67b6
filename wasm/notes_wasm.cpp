// The notes of a song for drawing, listed by the core's walker and read by
// the JavaScript as fixed-size records.
#include "wasm/wasm_shared.h"

#include "smf/song_load.h"
#include "smf/song_notes.h"

static_assert(sizeof(MeterChange) == 8, "JavaScript reads the time signatures as 8-byte records");
static_assert(sizeof(SongNote) == 12, "JavaScript reads the notes as 12-byte records");
static_assert(sizeof(TempoChange) == 8, "JavaScript reads the tempo changes as 8-byte records");

extern "C" {

// --- Notes --------------------------------------------------------------

// Loads the song as the job does and lists its notes and tempo changes.
// Returns the LoadResult; nf_message() says why a load failed.
int nf_read_notes(const char * /* name */, const unsigned char *song, int size) {
    FlipContext &flip = library().flip;
    startFlipContext(flip);
    prepareJob(flip);
    flip.notes.noteCount = 0;
    flip.notes.tempoChangeCount = 0;
    flip.notes.meterChangeCount = 0;
    message[0] = '\0';
    // The store laid out as the job lays it, the song linked as it loads one.
    initSongs(flip.store);
    int result = loadSongBytes(flip.store, flip.loadDetail, song, size);
    lastLoadResult = result;
    if (result != LoadLinked) {
        formatLoadFailure(result, flip.loadDetail, message, sizeof message);
        return result;
    }
    listSongNotes(flip.store, flip.notes);
    return result;
}

// Why the last nf_read_notes could not load the song, as a sentence in
// language (0 English, 1 Japanese), without the song's name.
const char *nf_load_reason(int language) {
    formatLoadReason(lastLoadResult, library().flip.loadDetail, language, message, sizeof message);
    return message;
}

const MeterChange *nf_meters() {
    return library().flip.notes.meterChanges;
}
int nf_meter_count() {
    return library().flip.notes.meterChangeCount;
}

const SongNote *nf_notes() {
    return library().flip.notes.notes;
}
int nf_note_count() {
    return library().flip.notes.noteCount;
}
int nf_notes_truncated() {
    return library().flip.notes.truncated ? 1 : 0;
}
const TempoChange *nf_tempos() {
    return library().flip.notes.tempoChanges;
}
int nf_tempo_count() {
    return library().flip.notes.tempoChangeCount;
}
int nf_track_count() {
    return library().flip.store.trackCount;
}
int nf_end_tick() {
    return library().flip.notes.endTick;
}
int nf_division() {
    return songDivision(library().flip.store);
}

} // extern "C"
