// The names and texts the JavaScript reads from the module: the job's
// numbers by name, the rules of a song's name, and npx's lines in the
// command line's words.
#include "wasm/wasm_shared.h"

#include "cli/cli_words.h"
#include "job/job_texts.h"
#include "job/shown_name.h"
#include "job/song_name.h"
#include "maps/map_notes.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "replace/file_replace.h"
#include "shell/shell_lines.h"
#include "smf/song_load.h"

#include <cstring>

extern "C" {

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
    jsonText("linkNote", kLinkNoteEnglish);
    jsonText("linkReplaced", kLinkReplaced);
    jsonOpen("usage");
    jsonText("streamTakesOneFile", kStreamTakesOneFile);
    jsonText("fileTakesOneFile", kFileTakesOneFile);
    jsonText("stdinNotToFolder", kStdinNotToFolder);
    jsonText("stdinIsTerminal", kStdinIsTerminal);
    jsonText("stdoutIsTerminal", kStdoutIsTerminal);
    jsonClose();
    jsonNumber("loadLinked", LoadLinked);
    // The languages the texts come in, by the page's names for them.
    jsonOpen("languages");
    jsonNumber("en", kLanguageEnglish);
    jsonNumber("ja", kLanguageJapanese);
    jsonClose();
    jsonOpen("exitStatus");
    jsonNumber("ok", kExitOk);
    jsonNumber("failed", kExitFailed);
    jsonNumber("usage", kExitUsage);
    jsonClose();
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

} // extern "C"
