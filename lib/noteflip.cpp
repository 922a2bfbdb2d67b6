// The C interface on the core: one FlipContext per noteflip_context, the
// song flipped where the core holds it and copied out once, and every line
// in the core's own words.
#include "lib/noteflip.h"
#include "lib/noteflip_context.h"

#include "job/job_lines.h"
#include "job/job_texts.h"
#include "job/shown_name.h"
#include "job/song_name.h"
#include "maps/map_file.h"
#include "noteflip_version.h"
#include "replace/file_open.h"
#include "smf/song_save.h"
#include "texts/languages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A library flip asks nothing, opens nothing and finds no NOTEMAP.DAT: the
// caller hands in every byte it uses.
bool noDialog(char *, int) {
    return false;
}
bool answerYes(void *, const char *, const char *, int) {
    return true;
}
void noReadme() {}
int english() {
    return kLanguageEnglish;
}
bool noFolder(char *, int) {
    return false;
}
const JobPlatform kLibraryPlatform = {noDialog, answerYes, noReadme, english, noFolder};

// A file job's question goes to the caller of noteflip_flip_file.
struct FileQuestion {
    noteflip_context *ctx;
    bool replace; // the options' replace: Yes without asking
    noteflip_question ask;
    void *user;
    bool asked; // the caller was asked
};

bool askCaller(void *user, const char *output, const char *message, int) {
    FileQuestion &question = *static_cast<FileQuestion *>(user);
    if (question.replace) return true;
    if (!question.ask) return false;
    question.asked = true;
    noteflip_context &ctx = *question.ctx;
    char text[shownRoom(kMaxPath)];
    formatShownName(output, ShownUtf8, text, sizeof text);
    // As the command line asks: a link at the output's name is what goes.
    const char *note = isSymbolicLink(output) ? linkNote(ctx.language) : "";
    std::snprintf(ctx.question, sizeof ctx.question, "%s%s%s", text, note, message);
    return question.ask(question.user, output, ctx.question) != 0;
}
const JobPlatform kFilePlatform = {noDialog, askCaller, noReadme, english, noFolder};

constexpr char kUnnamedSong[] = "standard input";
constexpr char kUnnamedOutput[] = "standard output";
constexpr char kUnnamedMap[] = "note map";
constexpr char kCommandLineRemedy[] = "-a mirrors them";
// Why a file job passed a name over or kept an output, where the command
// line's words name its own options.
constexpr char kSkippedNoExtension[] = "no three-letter extension such as .mid";
constexpr char kSkippedOwnOutput[] = "its output would be the song itself";
constexpr char kKeptUnasked[] = "not replaced without a yes";

} // namespace

extern "C" {

const char *noteflip_version(void) {
    return NOTEFLIP_VERSION_TEXT;
}

noteflip_context *noteflip_new(void) {
    // The store is aligned to its own size where the build says so, which
    // calloc does not promise: new does. The large tables are left as the
    // system hands them in, untouched until a song needs them; the context's
    // start sets everything a flip reads before it writes.
    noteflip_context *ctx = new (std::nothrow) noteflip_context;
    if (!ctx) return nullptr;
    ctx->mapRead = false;
    ctx->language = kLanguageEnglish;
    ctx->line[0] = '\0';
    ctx->flip.report = JobReport{};
    startFlipContext(ctx->flip);
    setJobPlatform(ctx->flip, &kLibraryPlatform);
    return ctx;
}

void noteflip_free(noteflip_context *ctx) {
    delete ctx;
}

// The core's choices are scoped enums; the interface's plain ints number
// them alike and are converted here, at the boundary.
static_assert(NOTEFLIP_BENDS_MIRROR == static_cast<int>(BendsChoice::Mirror) &&
                  NOTEFLIP_BENDS_KEEP == static_cast<int>(BendsChoice::Keep) &&
                  NOTEFLIP_BENDS_FOLLOW == static_cast<int>(BendsChoice::Follow),
              "the interface numbers the bends choices as the core does");
static_assert(NOTEFLIP_MPE_AUTO == static_cast<int>(MpeChoice::Auto) &&
                  NOTEFLIP_MPE_OFF == static_cast<int>(MpeChoice::Off) &&
                  NOTEFLIP_MPE_LOWER == static_cast<int>(MpeChoice::Lower) &&
                  NOTEFLIP_MPE_UPPER == static_cast<int>(MpeChoice::Upper),
              "the interface numbers the MPE choices as the core does");
static_assert(NOTEFLIP_ENGLISH == kLanguageEnglish && NOTEFLIP_JAPANESE == kLanguageJapanese,
              "the interface numbers the languages as the core does");

void noteflip_set_language(noteflip_context *ctx, int language) {
    if (ctx) ctx->language = language == NOTEFLIP_JAPANESE ? kLanguageJapanese : kLanguageEnglish;
}

void noteflip_options_init(noteflip_options *options) {
    if (!options) return;
    std::memset(options, 0, sizeof *options);
    options->size = sizeof *options;
    options->bends = NOTEFLIP_BENDS_MAP;
    options->mpe = NOTEFLIP_MPE_MAP;
}

} // extern "C"

namespace {

// The line as a reader of UTF-8 is shown it: control bytes and bytes that
// are no UTF-8 escaped, as the programs show names.
const char *shownUtf8(char *shown, int room, const char *line) {
    formatShownName(line, ShownUtf8, shown, room);
    return shown;
}

// The options a caller built against this header or an older one passed:
// members past its size are the defaults.
bool takeOptions(const noteflip_options *given, noteflip_options &options) {
    noteflip_options_init(&options);
    if (!given) return true;
    // The first version's members are the least a caller passes.
    if (given->size < offsetof(noteflip_options, problems_listed) + sizeof(const char *) ||
        given->size > sizeof options)
        return false;
    std::memcpy(&options, given, given->size);
    return true;
}

void setJobOptions(FlipContext &flip, const noteflip_options &options) {
    JobOptions &job = flip.options;
    job = JobOptions{};
    job.allTracks = options.all_tracks != 0;
    // A choice not given leaves it to a text map's own "bends:" line.
    job.bendsGiven = options.bends >= 0 && options.bends < kBendsChoiceCount;
    job.bends = job.bendsGiven ? static_cast<BendsChoice>(options.bends) : BendsChoice::Mirror;
    job.mpeGiven = options.mpe >= 0 && options.mpe < kMpeChoiceCount;
    job.mpe = job.mpeGiven ? static_cast<MpeChoice>(options.mpe) : MpeChoice::Auto;
    job.mapPath = options.map_name ? options.map_name : kUnnamedMap;
    job.mapProblemsListed = options.problems_listed;
    // A song without a name came from a stream and goes to one.
    job.outputPath =
        options.output_name ? options.output_name : (options.name ? nullptr : kUnnamedOutput);
}

int outcomeOf(const JobReport &report) {
    switch (report.outcome) {
    case JobOutcome::Written: return NOTEFLIP_OK;
    case JobOutcome::MapFailed: return NOTEFLIP_BAD_MAP;
    case JobOutcome::PathTooLong: return NOTEFLIP_BAD_ARGUMENT;
    default: return NOTEFLIP_BAD_SONG;
    }
}

void fillResult(noteflip_context &ctx, const JobReport &report, const char *remedy,
                noteflip_result &result) {
    result.outcome = outcomeOf(report);
    result.tracks = report.tracks;
    result.tracks_flipped = report.tracksMirrored;
    result.notes = report.notes;
    result.bends = report.bends;
    result.other_note_tracks = report.otherNoteTracks;
    result.other_notes = report.otherNotes;
    result.short_tracks = report.shortTracks;
    result.short_track = report.shortTrack;
    result.read_up_to = report.readUpTo;
    result.short_length = report.shortLength;
    if (!formatJobFailure(report, ctx.line, sizeof ctx.line))
        formatJobDone(report, ctx.language, report.inputPath, report.outputPath,
                      remedy ? remedy : kCommandLineRemedy, ctx.line, sizeof ctx.line);
    result.line = shownUtf8(ctx.shownLine, sizeof ctx.shownLine, ctx.line);
}

int badArgument(noteflip_result *result) {
    if (result) {
        std::memset(result, 0, sizeof *result);
        result->outcome = NOTEFLIP_BAD_ARGUMENT;
        result->line = "";
    }
    return NOTEFLIP_BAD_ARGUMENT;
}

} // namespace

extern "C" {

int noteflip_flip(noteflip_context *ctx, const void *song, size_t size,
                  const noteflip_options *given, noteflip_result *result) {
    noteflip_options options;
    if (!ctx || !result || (!song && size > 0) || !takeOptions(given, options) ||
        (!options.map && options.map_size > 0))
        return badArgument(result);
    std::memset(result, 0, sizeof *result);
    FlipContext &flip = ctx->flip;
    startFlipContext(flip);
    prepareJob(flip);
    setJobOptions(flip, options);
    // Sizes past what the core counts in are too large for it, as they are.
    int64_t songSize =
        size > static_cast<size_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
    long mapSize = options.map_size > static_cast<size_t>(kMapTextMax)
                       ? kMapTextMax + 1
                       : static_cast<long>(options.map_size);
    const JobReport &report = flipSongBytes(
        flip, options.name ? options.name : kUnnamedSong, static_cast<const unsigned char *>(song),
        songSize, static_cast<const unsigned char *>(options.map), mapSize);
    ctx->mapRead = false;
    fillResult(*ctx, report, options.remedy, *result);
    if (result->outcome == NOTEFLIP_OK) {
        int64_t copied = copySongImage(flip.store, ctx->data, sizeof ctx->data);
        result->data = ctx->data;
        result->data_size = copied < 0 ? 0 : static_cast<size_t>(copied);
    }
    return result->outcome;
}

int noteflip_flip_to(noteflip_context *ctx, const void *song, size_t size, void *out, size_t room,
                     const noteflip_options *options, noteflip_result *result) {
    if (!out && room > 0) return badArgument(result);
    int outcome = noteflip_flip(ctx, song, size, options, result);
    if (outcome != NOTEFLIP_OK) return outcome;
    if (result->data_size > room) return result->outcome = NOTEFLIP_NO_ROOM;
    std::memmove(out, result->data, result->data_size);
    return outcome;
}

} // extern "C"

namespace {

// The outcome of a file job as the interface tells it.
int fileOutcomeOf(const JobReport &report) {
    switch (report.outcome) {
    case JobOutcome::Written: return NOTEFLIP_OK;
    case JobOutcome::Declined: return NOTEFLIP_KEPT;
    case JobOutcome::NothingToDo:
    case JobOutcome::Cancelled:
    case JobOutcome::ReadmeOpened: return NOTEFLIP_SKIPPED;
    case JobOutcome::LoadFailed:
        return report.loadResult == LoadCannotOpen || report.loadResult == LoadReadFailed
                   ? NOTEFLIP_NOT_READ
                   : NOTEFLIP_BAD_SONG;
    case JobOutcome::SaveFailed: return NOTEFLIP_NOT_SAVED;
    case JobOutcome::MapFailed: return NOTEFLIP_BAD_MAP;
    default: return NOTEFLIP_BAD_ARGUMENT;
    }
}

// The options of a file job: those of a flip, the map handed in, and the
// output where the caller names one (then the names decide nothing, as
// with -o FILE).
void setFileJobOptions(FlipContext &flip, const noteflip_options &options, const char *output) {
    setJobOptions(flip, options);
    JobOptions &job = flip.options;
    job.outputPath = output;
    job.outputNamed = output != nullptr;
    job.mapInMemory = true;
    job.mapBytes = static_cast<const unsigned char *>(options.map);
    job.mapSize = options.map_size > static_cast<size_t>(kMapTextMax)
                      ? kMapTextMax + 1
                      : static_cast<long>(options.map_size);
}

// Whether the song at path, its output formed by the job's own rule, would
// be replaced by its flip; the report then names both, for the line.
bool passOverOwnOutput(FlipContext &flip, const char *path) {
    size_t length = std::strlen(path);
    const char *name = unquotedName(path, length);
    JobReport &report = flip.report;
    if (length >= static_cast<size_t>(kMaxPath) || songNameShape(name, length) != SongNameSong)
        return false;
    report = JobReport{};
    std::memcpy(report.inputPath, name, length);
    report.inputPath[length] = '\0';
    if (!formOutputName(report.inputPath, report.outputPath, kMaxPath) ||
        !outputIsInput(report.inputPath, report.outputPath))
        return false;
    report.outcome = JobOutcome::NothingToDo;
    return true;
}

// Why a name was passed over: its shape, or its output being itself.
const char *skippedReason(const JobReport &report, bool ownOutput) {
    if (ownOutput) return kSkippedOwnOutput;
    const char *path = report.inputPath;
    return songNameShape(path, std::strlen(path)) == SongNameNoExtension ? kSkippedNoExtension
                                                                         : kSkippedNotSong;
}

// The first line of a file job, as the command line words it.
void formatFileLine(const noteflip_context &ctx, const JobReport &report,
                    const FileReplacement &saved, const FileQuestion &question, const char *remedy,
                    bool ownOutput, char *line, int size) {
    if (formatJobFailure(report, line, size)) return;
    switch (report.outcome) {
    case JobOutcome::Written: {
        formatJobDone(report, ctx.language, report.inputPath, report.outputPath,
                      remedy ? remedy : kCommandLineRemedy, line, size);
        size_t used = std::strlen(line);
        if (saved.replacedLink)
            std::snprintf(line + used, static_cast<size_t>(size) - used, "%s", kLinkReplaced);
        break;
    }
    case JobOutcome::Declined:
        formatKept(report.outputPath, question.asked ? kKeptAnsweredNo : kKeptUnasked, line, size);
        break;
    default: formatSkipped(report.inputPath, skippedReason(report, ownOutput), line, size);
    }
}

// Adds line, shown, and its line end to the file job's lines at used.
void addFileLine(noteflip_context &ctx, size_t &used, const char *line) {
    size_t room = sizeof ctx.fileLines - used;
    if (room < 2) return;
    used += static_cast<size_t>(
        formatShownName(line, ShownUtf8, ctx.fileLines + used, static_cast<int>(room - 1)));
    ctx.fileLines[used++] = '\n';
    ctx.fileLines[used] = '\0';
}

void fillFileResult(noteflip_context &ctx, const FileReplacement &saved,
                    const FileQuestion &question, const char *remedy, bool ownOutput,
                    noteflip_file_result &result) {
    const JobReport &report = ctx.flip.report;
    fillResult(ctx, report, remedy, result.flip);
    result.flip.outcome = fileOutcomeOf(report);
    formatFileLine(ctx, report, saved, question, remedy, ownOutput, ctx.line, sizeof ctx.line);
    result.flip.line = shownUtf8(ctx.shownLine, sizeof ctx.shownLine, ctx.line);
    size_t used = 0;
    ctx.fileLines[0] = '\0';
    addFileLine(ctx, used, ctx.line);
    bool written = report.outcome == JobOutcome::Written;
    if (written && saved.folderSyncError != 0) {
        char notSynced[kJobMessageMax];
        formatFolderNotSynced(report.outputPath, saved.folderSyncError, notSynced,
                              sizeof notSynced);
        addFileLine(ctx, used, notSynced);
    }
    result.output = report.outputPath;
    result.lines = ctx.fileLines;
    result.output_existed = report.outputExisted;
    result.replaced_link = written && saved.replacedLink;
    result.folder_sync_error = written ? saved.folderSyncError : 0;
    if (report.outcome == JobOutcome::LoadFailed) result.system_error = report.load.systemError;
    if (report.outcome == JobOutcome::SaveFailed) result.system_error = report.save.systemError;
}

int badFileArgument(noteflip_file_result *result) {
    if (!result) return NOTEFLIP_BAD_ARGUMENT;
    std::memset(result, 0, sizeof *result);
    badArgument(&result->flip);
    result->output = "";
    result->lines = "";
    return NOTEFLIP_BAD_ARGUMENT;
}

} // namespace

extern "C" {

int noteflip_flip_file(noteflip_context *ctx, const char *path, const char *output,
                       const noteflip_options *given, noteflip_question ask, void *user,
                       noteflip_file_result *result) {
    noteflip_options options;
    // An empty path would have the job ask for one.
    if (!ctx || !result || !path || !*path || !takeOptions(given, options) ||
        (!options.map && options.map_size > 0))
        return badFileArgument(result);
    std::memset(result, 0, sizeof *result);
    FlipContext &flip = ctx->flip;
    startFlipContext(flip);
    FileQuestion question = {ctx, options.replace != 0, ask, user, false};
    setJobPlatform(flip, &kFilePlatform, &question);
    prepareJob(flip);
    flip.language = ctx->language;
    setFileJobOptions(flip, options, output);
    ctx->mapRead = false;
    FileReplacement replacement;
    bool ownOutput = !output && passOverOwnOutput(flip, path);
    if (!ownOutput) {
        flip.options.replacement = &replacement;
        runJob(flip, path);
        flip.options.replacement = nullptr;
    }
    setJobPlatform(flip, &kLibraryPlatform);
    fillFileResult(*ctx, replacement, question, options.remedy, ownOutput, *result);
    return result->flip.outcome;
}

int noteflip_map_read(noteflip_context *ctx, const void *bytes, size_t size, unsigned char *image) {
    if (!ctx || (!bytes && size > 0)) return -1;
    long mapSize =
        size > static_cast<size_t>(kMapTextMax) ? kMapTextMax + 1 : static_cast<long>(size);
    loadMapBytes(ctx->flip.maps, ctx->mapImage, static_cast<const unsigned char *>(bytes), mapSize,
                 nullptr);
    ctx->mapRead = true;
    if (image) std::memcpy(image, ctx->mapImage, sizeof ctx->mapImage);
    return ctx->flip.maps.problems.count;
}

int noteflip_problem_count(const noteflip_context *ctx) {
    return ctx ? ctx->flip.maps.problems.count : 0;
}

int noteflip_problem_at(noteflip_context *ctx, int index, const char *name,
                        noteflip_problem *problem) {
    if (!ctx || !problem) return -1;
    const MapProblems &problems = ctx->flip.maps.problems;
    int kept = problems.count < kMaxMapProblems ? problems.count : kMaxMapProblems;
    if (index < 0 || index >= kept) return -1;
    const MapProblem &found = problems.list[index];
    formatMapProblem(found, name ? name : kUnnamedMap, ctx->problemText, sizeof ctx->problemText);
    formatMapProblemReason(found, ctx->language, ctx->problemReason, sizeof ctx->problemReason);
    problem->error = found.error;
    problem->line = found.line;
    problem->column = found.column;
    problem->text = shownUtf8(ctx->shownProblem[0], sizeof ctx->shownProblem[0], ctx->problemText);
    problem->reason =
        shownUtf8(ctx->shownProblem[1], sizeof ctx->shownProblem[1], ctx->problemReason);
    return 0;
}

const char *noteflip_map_show(noteflip_context *ctx) {
    if (!ctx || !ctx->mapRead) return nullptr;
    if (showMap(ctx->flip.maps, ctx->mapImage, ctx->description, sizeof ctx->description) < 0)
        return nullptr;
    return ctx->description;
}

} // extern "C"
