#include "job/job.h"

#include "job/job_texts.h"
#include "job/song_name.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/track_events.h"

#include <cstring>

int uiLanguage;
JobOptions jobOptions;

static JobReport report;
static const JobPlatform *platform;

void setJobPlatform(const JobPlatform *chosen) {
    platform = chosen;
}

const JobPlatform &jobPlatform() {
    return *platform;
}

void resetProcessState() {
    resetSongStore();
    resetTrackEvents();
    resetNoteMap();
    uiLanguage = 0;
}

void prepareJob() {
    raiseStoreLimit();
    uiLanguage = platform->detectUiLanguage();
}

static const JobReport &finish(int outcome) {
    report.outcome = outcome;
    return report;
}

// Takes the input path from the argument, without its quotes; an empty
// argument asks with the open-file dialog. False when the path does not fit.
static bool takeInputPath(const char *argument, bool &cancelled) {
    char *path = report.inputPath;
    path[0] = '\0';
    cancelled = false;
    size_t length = std::strlen(argument);
    if (length == 0) {
        cancelled = !platform->chooseInputFile(path, kMaxPath);
        if (cancelled) path[0] = '\0';
        return true;
    }
    const char *name = unquotedName(argument, length);
    if (length >= static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(path, name, length);
    path[length] = '\0';
    return true;
}

// The output is the input's own output name, unless the options name another.
static bool formOutputPath() {
    const char *chosen = jobOptions.outputPath;
    if (!chosen) return formOutputName(report.inputPath, report.outputPath, kMaxPath);
    if (std::strlen(chosen) >= static_cast<size_t>(kMaxPath)) return false;
    std::strcpy(report.outputPath, chosen);
    return true;
}

// The note map for the job: the chosen map file, text or binary, or else
// NOTEMAP.DAT in the folder the platform names (the current one when it
// names none). False when the chosen file cannot be used; mapProblems says why.
static bool useNoteMap() {
    if (jobOptions.mapPath) return loadMapFile(NoteMap, jobOptions.mapPath, nullptr) == MapOk;
    char folder[kMaxPath];
    char path[kMaxPath + sizeof kNoteMapFileName];
    bool known = platform->noteMapFolder(folder, kMaxPath);
    noteMapPathIn(known ? folder : nullptr, path, sizeof path);
    long length = 0;
    loadNoteMapFile(NoteMap, path, length);
    return true;
}

// Notes in the tracks a plain run leaves alone (in a format 1 song often all
// of them, behind a conductor track) are worth telling the user of.
static void countNotesLeftAlone() {
    report.otherNoteTracks = 0;
    report.otherNotes = 0;
    for (int t = report.tracksMirrored; t < trackCount; ++t) {
        int32_t notes = trackWalks[t].notes; // walked when the song was linked
        report.otherNoteTracks += notes > 0;
        report.otherNotes += notes;
    }
}

// A text map, given for the run or saved as NOTEMAP.DAT, may say what happens
// to bends (a "bends:" line); a choice given for the run (bendsGiven) wins
// over it.
static int chosenBends() {
    return runBends(jobOptions.bends, jobOptions.bendsGiven);
}

static void mirrorSong() {
    bendsChoice = chosenBends();
    if (jobOptions.allTracks)
        mirrorAllTracks();
    else
        mirrorFirstTrack();
    report.tracks = trackCount;
    report.tracksMirrored = jobOptions.allTracks ? trackCount : (trackCount > 0 ? 1 : 0);
    report.notes = mirrorCounts.notes;
    report.bends = mirrorCounts.bends;
    report.shortTracks = mirrorCounts.shortTracks;
    report.shortTrack = mirrorCounts.shortTrack;
    report.readUpTo = mirrorCounts.readUpTo;
    report.shortLength = mirrorCounts.shortLength;
    countNotesLeftAlone();
}

// Asks before what is at the output's name is replaced, then saves the song
// through replacement. Returns the JobOutcome.
static int saveOutput(FileReplacement &replacement) {
    // A folder, device or pipe of the output's name is never replaced, and
    // opening a pipe to see whether it exists would wait for ever.
    // A refused target is something that is there; so is one whose path
    // cannot be resolved, as far as the user can tell.
    report.outputExisted = true;
    if (checkSaveTarget(replacement, report.outputPath) != 0) return JobSaveFailed;
    report.outputExisted = !jobOptions.outputIsStream && replaceTargetExists(report.outputPath);
    if (report.outputExisted &&
        !platform->askYesNo(report.outputPath, replaceMessage(uiLanguage), uiLanguage))
        return JobDeclined;
    return saveSong(replacement, report.outputPath) == 0 ? JobWritten : JobSaveFailed;
}

int loadJobSong(const char *path) {
    initSongs();
    return loadSong(path);
}

const JobReport &runJob(const char *argument) {
    report = JobReport{};

    bool cancelled = false;
    if (!takeInputPath(argument, cancelled)) return finish(JobPathTooLong);
    const char *path = report.inputPath;
    if (!jobOptions.songPath) {
        switch (songNameShape(path, std::strlen(path))) {
        case SongNameTooShort: return finish(cancelled ? JobCancelled : JobNothingToDo);
        case SongNameNoExtension: platform->openReadme(); return finish(JobReadmeOpened);
        case SongNameNotSong: return finish(JobNothingToDo);
        case SongNameSong: break;
        }
    }

    // A song that did not load is never saved: the empty song would replace
    // the output, which is often the input itself.
    report.loadResult = loadJobSong(jobOptions.songPath ? jobOptions.songPath : path);
    if (report.loadResult != LoadLinked) return finish(JobLoadFailed);

    if (!useNoteMap()) return finish(JobMapFailed);
    mirrorSong();
    if (!formOutputPath()) return finish(JobPathTooLong);
    if (jobOptions.replacement) return finish(saveOutput(*jobOptions.replacement));
    FileReplacement plain;
    return finish(saveOutput(plain));
}
