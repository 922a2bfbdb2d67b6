// The names and texts the JavaScript reads from the module: the job's
// numbers by name, the rules of a song's name, and npx's lines in the
// command line's words.
#include "wasm/wasm_shared.h"

#include "job/job_texts.h"
#include "job/shown_name.h"
#include "job/song_name.h"
#include "maps/map_notes.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "replace/file_replace.h"
#include "shell/shell_lines.h"
#include "shell/shell_rules.h"
#include "shell/shell_words.h"
#include "smf/song_load.h"

#include <cstdio>
#include <cstring>

namespace {

// The command line's help and options, as getopt_long is given them: each
// long option's name, whether it takes a value (0 no, 1 always, 2 glued
// only) and its short letter ("" for a long-only one).
void commandLineOptions() {
    jsonText("help", kCliUsage);
    jsonText("shortOptions", kCliShortOptions);
    jsonKey("longOptions");
    jsonPut('[');
    for (const option *o = kCliLongOptions; o->name; ++o) {
        if (o != kCliLongOptions) jsonPut(',');
        jsonOpen(nullptr);
        jsonText("name", o->name);
        jsonNumber("argument", o->has_arg);
        char letter[2] = {static_cast<char>(o->val < 256 ? o->val : 0), '\0'};
        jsonText("short", letter);
        jsonClose();
    }
    jsonPut(']');
}

} // namespace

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
    jsonText("folder", kSkippedFolder);
    jsonText("ownOutput", kSkippedOwnOutput);
    jsonClose();
    jsonOpen("bends");
    for (int choice = 0; choice < kBendsChoiceCount; ++choice)
        jsonNumber(bendsChoiceName(choice), choice);
    jsonClose();
    jsonOpen("mpe");
    for (int choice = 0; choice < kMpeChoiceCount; ++choice)
        jsonNumber(mpeChoiceName(choice), choice);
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
    jsonText("bendsTakes", kBendsTakes);
    jsonText("mpeTakes", kMpeTakes);
    jsonText("jobsTakes", kJobsTakes);
    jsonText("yesAndNo", kYesAndNo);
    jsonText("folderNeedsFiles", kFolderNeedsFiles);
    jsonText("stdinHoldsSong", kStdinHoldsSong);
    jsonText("pathTooLong", kPathTooLong);
    jsonClose();
    commandLineOptions();
    jsonNumber("maxPath", kMaxPath);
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
    // The page read the file itself: no detail but the platform's words.
    const LoadDetail detail = {0, -1, 0, 0, 0, 0, ""};
    formatLoadFailureLine(name, readFailed ? LoadReadFailed : LoadCannotOpen, detail, errorText,
                          message, sizeof message);
    showInPlace(message, sizeof message);
    return message;
}
// how: 0 the map could not be opened, 1 not read, 2 it is a folder, 3 it is
// no regular file (a FIFO, a device); the last two say no system text.
const char *nf_map_failure_line(const char *mapName, int how, const char *errorText) {
    const int errors[] = {MapCannotOpen, MapReadFailed, MapIsFolder, MapNotRegularFile};
    int error = how >= 0 && how < 4 ? errors[how] : MapCannotOpen;
    formatMapFileFailureLine(mapName, error,
                             error == MapCannotOpen || error == MapReadFailed ? errorText : nullptr,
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

// --- npx's rules -------------------------------------------------------------

namespace {

// -v's line, "noteflip: note map: ...": mapPath and bends null when not given.
void formatMapInUseLine(const char *mapPath, const char *bends) {
    char line[sizeof message];
    formatMapInUse(mapPath, bends, line, sizeof line);
    std::snprintf(message, sizeof message, "noteflip: %s", line);
}

} // namespace

// The command line's texts that npx says, by number, in one call (each call
// the module exports weighs on the page); a and b are null where not given.
// 0 "A: kept (--no-clobber)"; 1 "A: skipped (a folder; -r flips the .mid
// files below it)"; 2 the usage error "noteflip: A 'B'"; 3 -v's line for the
// map A (null: the built-in one) and the --bends choice B (null: none); 4 and
// 5 the question and the link's note in Japanese, as the job keeps them
// (UTF-8); 6 makes a map's problems end from now on by saying where
// all of them are listed, as noteflip's do, and gives ""; 7 "A: skipped (its
// output would be the song itself; -o names another file)". Each line is shown
// as the programs show names.
const char *nf_command_line_text(int which, const char *a, const char *b) {
    message[0] = '\0';
    switch (which) {
    case 0: formatKept(a, kKeptNoClobber, message, sizeof message); break;
    case 1: formatSkipped(a, kSkippedFolder, message, sizeof message); break;
    case 2: formatUsageLine("noteflip", a, b, message, sizeof message); break;
    case 3: formatMapInUseLine(a, b); break;
    case 4: return replaceMessage(kLanguageJapanese);
    case 5: return kLinkNoteJapanese;
    case 6: problemsListed = kNotemapListsProblems; break;
    case 7: formatSkipped(a, kSkippedOwnOutput, message, sizeof message); break;
    default: break;
    }
    showInPlace(message, sizeof message);
    return message;
}
// The command line's rules on a text, by number, in one call (each call the
// module exports weighs on the page): 0 whether a line read for a path holds
// a song's first bytes instead (1 or 0), 1 -j's number (1 to 64, or -1), 2
// whether -j takes the word as its number (1 or 0), 3 whether the answer to
// the question is Yes (1 or 0), 4 whether a locale's name asks for Japanese
// (1 or 0); 5 and 6 where the name a FILE gives the job starts in it and how
// long it is (the job drops the quotes around a quoted one).
int nf_command_line_rule(int rule, const char *text) {
    switch (rule) {
    case 0: return looksLikeSong(text) ? 1 : 0;
    case 1: return chooseWorkers(text);
    case 2: return isNumber(text) ? 1 : 0;
    case 3: return isYesAnswer(text) ? 1 : 0;
    case 4: return namesJapanese(text) ? 1 : 0;
    case 5:
    case 6: {
        size_t length = std::strlen(text);
        const char *name = unquotedName(text, length);
        return rule == 5 ? static_cast<int>(name - text) : static_cast<int>(length);
    }
    default: return -1;
    }
}
} // extern "C"
