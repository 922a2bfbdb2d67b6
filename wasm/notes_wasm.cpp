// The notes of a song for drawing, listed by the core's walker and read by
// the JavaScript as fixed-size records.
#include "wasm/wasm_shared.h"

#include "smf/song_load.h"
#include "smf/song_notes.h"

#include <unistd.h>

static_assert(sizeof(MeterChange) == 8, "JavaScript reads the time signatures as 8-byte records");
static_assert(sizeof(SongNote) == 12, "JavaScript reads the notes as 12-byte records");
static_assert(sizeof(TempoChange) == 8, "JavaScript reads the tempo changes as 8-byte records");

extern "C" {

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
// language (0 English, 1 Japanese), without the song's name.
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

} // extern "C"
