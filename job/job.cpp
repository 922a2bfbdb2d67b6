#include "job/job.h"

#include "job/job_texts.h"
#include "job/song_name.h"
#include "maps/map_resolve.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "replace/file_open.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/track_events.h"

#include <cstring>

void setJobPlatform(FlipContext &ctx, const JobPlatform *chosen, void *user) {
    ctx.platform = chosen;
    ctx.platformUser = user;
}

void startFlipContext(FlipContext &ctx) {
    resetSongStore(ctx.store);
    std::memset(ctx.noteMap, 0, sizeof ctx.noteMap);
    startMapContext(ctx.maps);
    ctx.options = JobOptions{};
    ctx.language = kLanguageEnglish;
}

void prepareJob(FlipContext &ctx) {
    raiseStoreLimit(ctx.store);
    ctx.language = ctx.platform->detectUiLanguage();
}

static const JobReport &finish(JobReport &report, JobOutcome outcome) {
    report.outcome = outcome;
    return report;
}

// Takes the input path from the argument, without its quotes; an empty
// argument asks with the open-file dialog. False when the path does not fit.
static bool takeInputPath(FlipContext &ctx, const char *argument, bool &cancelled) {
    char *path = ctx.report.inputPath;
    path[0] = '\0';
    cancelled = false;
    size_t length = std::strlen(argument);
    if (length == 0) {
        cancelled = !ctx.platform->chooseInputFile(path, kMaxPath);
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
static bool formOutputPath(FlipContext &ctx) {
    JobReport &report = ctx.report;
    const char *chosen = ctx.options.outputPath;
    if (!chosen) return formOutputName(report.inputPath, report.outputPath, kMaxPath);
    if (std::strlen(chosen) >= static_cast<size_t>(kMaxPath)) return false;
    std::strcpy(report.outputPath, chosen);
    return true;
}

// The note map for the job: the map the caller holds, or the chosen map
// file, text or binary, or else NOTEMAP.DAT in the folder the platform names
// (the current one when it names none). Not usable when the caller's map,
// the chosen file, or a NOTEMAP.DAT that is there, cannot be used; the map's
// problems say why, and the report names the map.
static ResolvedNoteMap resolveJobNoteMap(FlipContext &ctx) {
    const char *chosen = ctx.options.mapPath;
    char *path = ctx.noteMapFile;
    path[0] = '\0';
    if (ctx.options.mapInMemory) {
        ctx.report.mapPath = chosen;
        return resolveNoteMapBytes(ctx.maps, ctx.noteMap, ctx.options.mapBytes,
                                   ctx.options.mapSize);
    }
    if (!chosen) {
        char folder[kMaxPath];
        bool known = ctx.platform->noteMapFolder(folder, kMaxPath);
        noteMapPathIn(known ? folder : nullptr, path, sizeof ctx.noteMapFile);
    }
    ResolvedNoteMap found = resolveNoteMap(ctx.maps, ctx.noteMap, chosen, chosen ? nullptr : path);
    ctx.report.mapPath = chosen ? chosen : path;
    return found;
}

void resolveRunNoteMap(FlipContext &ctx, RunNoteMap &run) {
    run.found = resolveJobNoteMap(ctx);
    std::memcpy(run.image, ctx.noteMap, sizeof run.image);
    run.problems = ctx.maps.problems;
    run.bends = ctx.maps.bends;
    run.mpe = ctx.maps.mpe;
    std::memcpy(run.noteMapFile, ctx.noteMapFile, sizeof run.noteMapFile);
}

// The run's map when the options hand one over, else the job's own. False
// when it cannot be used.
static bool useNoteMap(FlipContext &ctx) {
    const RunNoteMap *run = ctx.options.runMap;
    if (!run) return resolveJobNoteMap(ctx).usable;
    std::memcpy(ctx.noteMap, run->image, sizeof ctx.noteMap);
    ctx.maps.problems = run->problems;
    ctx.maps.bends = run->bends;
    ctx.maps.mpe = run->mpe;
    std::memcpy(ctx.noteMapFile, run->noteMapFile, sizeof ctx.noteMapFile);
    ctx.report.mapPath = ctx.options.mapPath ? ctx.options.mapPath : ctx.noteMapFile;
    return run->found.usable;
}

// Notes in the tracks a plain run leaves alone (in a format 1 song often all
// of them, behind a conductor track) are worth telling the user of.
static void countNotesLeftAlone(const SongStore &store, JobReport &report) {
    report.otherNoteTracks = 0;
    report.otherNotes = 0;
    for (int t = report.tracksMirrored; t < store.trackCount; ++t) {
        int32_t notes = store.trackWalks[t].notes; // walked when the song was linked
        report.otherNoteTracks += notes > 0;
        report.otherNotes += notes;
    }
}

// The first track after the first that the alignment could not read to its
// end, while it lined the first track up with the others: the song's end was
// then taken from what could be read of it. Walked again to tell how far.
static void findCutTrack(const SongStore &store, JobReport &report) {
    report.endFromCutTrack = false;
    if (store.trackCount < 2 || !store.trackWalks[0].whole) return;
    for (int t = 1; t < store.trackCount; ++t) {
        if (store.trackWalks[t].whole) continue;
        position data = store.slots[store.currentSlot].trackPos[t];
        TrackCursor c = startTrackWalk(store, data);
        walkEvents(c, [](const TrackEvent &) {});
        report.endFromCutTrack = true;
        report.cutTrack = t;
        report.cutReadUpTo = c.pos - data;
        report.cutLength = c.end - data;
        return;
    }
}

// A text map, given for the run or saved as NOTEMAP.DAT, may say what happens
// to bends and MPE zones ("bends:" and "mpe:" lines); a choice given for the
// run (bendsGiven, mpeGiven) wins over it.
static void mirrorSong(FlipContext &ctx) {
    const JobOptions &options = ctx.options;
    JobReport &report = ctx.report;
    SongStore &store = ctx.store;
    startMirrorRun(ctx.mirror, ctx.noteMap, runBends(ctx.maps, options.bends, options.bendsGiven),
                   runMpe(ctx.maps, options.mpe, options.mpeGiven));
    if (options.allTracks)
        mirrorAllTracks(store, ctx.mirror);
    else
        mirrorFirstTrack(store, ctx.mirror);
    const MirrorCounts &counts = ctx.mirror.counts;
    report.tracks = store.trackCount;
    report.tracksMirrored = options.allTracks ? store.trackCount : (store.trackCount > 0 ? 1 : 0);
    report.notes = counts.notes;
    report.bends = counts.bends;
    report.shortTracks = counts.shortTracks;
    report.shortTrack = counts.shortTrack;
    report.readUpTo = counts.readUpTo;
    report.shortLength = counts.shortLength;
    report.mpeLower = counts.mpeLower;
    report.mpeUpper = counts.mpeUpper;
    countNotesLeftAlone(store, report);
    findCutTrack(store, report);
}

// Asks before what is at the output's name is replaced, then saves the song
// through replacement.
static JobOutcome saveOutput(FlipContext &ctx, FileReplacement &replacement) {
    JobReport &report = ctx.report;
    // A folder, device or pipe of the output's name is never replaced, and
    // opening a pipe to see whether it exists would wait for ever.
    // A refused target is something that is there; so is one whose path
    // cannot be resolved, as far as the user can tell.
    report.outputExisted = true;
    if (checkSaveTarget(ctx.saveFailure, replacement, report.outputPath) != 0)
        return JobOutcome::SaveFailed;
    report.outputExisted = !ctx.options.outputIsStream && replacement.targetFound;
    if (report.outputExisted) {
        if (!ctx.platform->askYesNo(ctx.platformUser, report.outputPath,
                                    replaceMessage(ctx.language), ctx.language))
            return JobOutcome::Declined;
        // The answer may have taken a while: the save looks at the target again.
        replacement.targetChecked = false;
    }
    int saved = saveSong(ctx.store, ctx.saveFailure, replacement, report.outputPath);
    return saved == 0 ? JobOutcome::Written : JobOutcome::SaveFailed;
}

bool outputIsInput(const char *input, const char *output) {
    return std::strcmp(input, output) == 0 || sameFile(input, output);
}

int loadJobSong(FlipContext &ctx, const char *path) {
    initSongs(ctx.store);
    return loadSong(ctx.store, ctx.loadDetail, path);
}

// The job's end: the report takes what its lines tell.
static const JobReport &finishJob(FlipContext &ctx, JobOutcome outcome) {
    JobReport &report = ctx.report;
    report.load = ctx.loadDetail;
    report.save = ctx.saveFailure;
    // A refused NOTEMAP.DAT was named by useNoteMap; any other map is the chosen one.
    if (outcome != JobOutcome::MapFailed || !report.mapPath) report.mapPath = ctx.options.mapPath;
    report.problemsListed = ctx.options.mapProblemsListed;
    report.mapProblemCount = outcome == JobOutcome::MapFailed ? ctx.maps.problems.count : 0;
    if (report.mapProblemCount > 0) report.mapProblem = ctx.maps.problems.list[0];
    return finish(report, outcome);
}

// Every job starts from an empty report and no failure.
static void startReport(FlipContext &ctx) {
    ctx.report = JobReport{};
    ctx.loadDetail = LoadDetail{0, -1, 0, 0, 0, 0, ""};
    ctx.saveFailure = SaveFailure{};
}

// Keeps name in one of the report's paths; false when it does not fit.
static bool keepName(char *path, const char *name) {
    if (std::strlen(name) >= static_cast<size_t>(kMaxPath)) return false;
    std::strcpy(path, name);
    return true;
}

const JobReport &flipSongBytes(FlipContext &ctx, const char *name, const unsigned char *song,
                               int64_t size, const unsigned char *map, long mapSize) {
    JobReport &report = ctx.report;
    startReport(ctx);
    if (!keepName(report.inputPath, name)) return finishJob(ctx, JobOutcome::PathTooLong);
    const char *output = ctx.options.outputPath;
    bool named = output ? keepName(report.outputPath, output)
                        : formOutputName(name, report.outputPath, kMaxPath);
    if (!named) return finishJob(ctx, JobOutcome::PathTooLong);
    initSongs(ctx.store);
    report.loadResult = loadSongBytes(ctx.store, ctx.loadDetail, song, size);
    if (report.loadResult != LoadLinked) return finishJob(ctx, JobOutcome::LoadFailed);
    if (!resolveNoteMapBytes(ctx.maps, ctx.noteMap, map, mapSize).usable)
        return finishJob(ctx, JobOutcome::MapFailed);
    mirrorSong(ctx);
    return finishJob(ctx, JobOutcome::Written);
}

const JobReport &runJob(FlipContext &ctx, const char *argument) {
    JobReport &report = ctx.report;
    startReport(ctx);

    bool cancelled = false;
    if (!takeInputPath(ctx, argument, cancelled)) return finishJob(ctx, JobOutcome::PathTooLong);
    const char *path = report.inputPath;
    const JobOptions &options = ctx.options;
    bool named = options.outputNamed && path[0] != '\0';
    if (!options.songPath && !named) {
        switch (songNameShape(path, std::strlen(path))) {
        case SongNameTooShort:
            return finishJob(ctx, cancelled ? JobOutcome::Cancelled : JobOutcome::NothingToDo);
        case SongNameNoExtension:
            ctx.platform->openReadme();
            return finishJob(ctx, JobOutcome::ReadmeOpened);
        case SongNameNotSong: return finishJob(ctx, JobOutcome::NothingToDo);
        case SongNameSong: break;
        }
    }

    // A song that did not load is never saved: the empty song would replace
    // the output, which is often the input itself.
    report.loadResult = loadJobSong(ctx, options.songPath ? options.songPath : path);
    if (report.loadResult != LoadLinked) return finishJob(ctx, JobOutcome::LoadFailed);

    if (!useNoteMap(ctx)) return finishJob(ctx, JobOutcome::MapFailed);
    mirrorSong(ctx);
    if (!formOutputPath(ctx)) return finishJob(ctx, JobOutcome::PathTooLong);
    if (options.replacement) return finishJob(ctx, saveOutput(ctx, *options.replacement));
    FileReplacement plain;
    return finishJob(ctx, saveOutput(ctx, plain));
}
