// The command-line program, for Linux and macOS: each FILE is one job, run as
// if it were the only argument of a fresh process, and told in one line.
#include "cli/cli_batch.h"
#include "cli/cli_files.h"
#include "cli/cli_platform.h"
#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "job/shown_name.h"
#include "job/song_name.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "noteflip_version.h"
#include "place/map_place.h"
#include "replace/file_open.h"
#include "replace/file_replace.h"
#include "replace/file_replace_posix.h"
#include "replace/remove_on_signal.h"
#include "shell/shell_lines.h"
#include "shell/shell_words.h"
#include "shell/shown.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct CliOptions {
    bool quiet;
    bool verbose;
    bool recursive;
    int workers;    // 0 until -j gives a number
    int outputKind; // an OutputKind
    std::string output;
};
CliOptions options = {false, false, false, 0, OutputBeside, std::string()};

// The choices the command line made for every job.
JobOptions jobOptions = {};

// The note map of the run, resolved once: every job plays it, on whichever
// thread it runs.
RunNoteMap runMap;

// The context of the program's own thread: the jobs run on it one after
// another, each started afresh; a batch's worker threads have their own.
FlipContext flip;

// The line for a saved song, with its line end. A symbolic link at the
// output's name was replaced by the song: the line says so, since the file
// the link named is not the one that changed.
std::string writtenLine(const JobReport &report, const FileReplacement &saved) {
    char line[kJobMessageMax];
    formatJobDone(report, kLanguageEnglish, shown(report.inputPath).c_str(),
                  shown(report.outputPath).c_str(), "-a mirrors them", line, sizeof line);
    std::string told = line;
    if (saved.replacedLink) told += kLinkReplaced;
    return told + "\n";
}

// "NAME: skipped (REASON)" or "NAME: kept (REASON)", the name shown.
void tellPassedOver(void (*format)(const char *, const char *, char *, int), const char *name,
                    const char *reason, JobLines &lines) {
    char line[shownRoom(kMaxPath) + 128];
    format(shown(name).c_str(), reason, line, sizeof line);
    lines.messages.append(line).push_back('\n');
}

// A name the job does not take as a song: a folder, or no three-letter
// extension. Where -r would help, say so.
void tellNotASongName(const JobReport &report, JobLines &lines) {
    tellPassedOver(formatSkipped, report.inputPath,
                   isFolder(report.inputPath) ? kSkippedFolder : skipReason(SongNameNoExtension),
                   lines);
}

// Says how the job ended, saved through saved, in lines: one line, the
// failures even with -q.
int tell(const JobReport &report, const FileReplacement &saved, JobLines &lines) {
    char message[kJobMessageMax];
    if (formatJobFailure(report, message, sizeof message)) {
        lines.messages.append("noteflip: ").append(shown(message)).push_back('\n');
        return kExitFailed;
    }
    if (report.outcome == JobOutcome::Written) {
        // A track that could not be read to its end is a failure in part:
        // the song is saved, but the user must hear of it, even with -q. So
        // is a later one the song's end was taken from: that end may be
        // short of the song's own.
        bool inPart = report.shortTracks > 0 || report.endFromCutTrack;
        int status = inPart ? kExitFailed : kExitOk;
        std::string line = options.quiet && !inPart ? std::string() : writtenLine(report, saved);
        // A batch's file is synced and renamed with its group.
        if (saved.options.deferCommit && !saved.options.intoStandardOutput) {
            sendDeferred(saved, report.outputPath, line, lines);
            return status;
        }
        lines.messages += line;
        // A song whose folder could not be synced is in place, but its line
        // cannot say it is on the disk: the run ends in failure.
        std::string notSynced = folderNotSyncedLine(report.outputPath, saved.folderSyncError);
        lines.messages += notSynced;
        return notSynced.empty() ? status : kExitFailed;
    }
    if (options.quiet) return kExitOk;
    switch (report.outcome) {
    case JobOutcome::Declined:
        tellPassedOver(formatKept, report.outputPath,
                       cliAnswer == CliAnswerNo ? kKeptNoClobber : kKeptAnsweredNo, lines);
        break;
    case JobOutcome::NothingToDo:
        if (isFolder(report.inputPath))
            tellNotASongName(report, lines);
        else if (report.inputPath[0] != '\0')
            tellPassedOver(formatSkipped, report.inputPath, skipReason(SongNameNotSong), lines);
        break;
    case JobOutcome::ReadmeOpened: tellNotASongName(report, lines); break;
    default: break;
    }
    return kExitOk;
}

// The folders an output in -o DIR/ needs, made before the job; a failure
// is left for the save to report with its own words.
void makeOutputFolders(const std::string &output) {
    std::string folder = folderOf(output);
    if (!folder.empty() && !isFolder(folder.c_str())) {
        int kept = errno;
        (void)makeFolders(folder.c_str());
        errno = kept;
    }
}

// Whether the output the job's own naming gives (beside the song, or under
// -o DIR/) is the song itself: the same path (UP.MID), or the same file by
// device and inode (a hard link, or a file system that ignores letter case).
// The output is looked at as the save replaces it, a link at its name as
// the link; the song through its links, as it is read. A song is never
// replaced by its own flip unless the user names it with -o FILE.
// input is the song's name, as the job takes it from the argument.
bool outputIsTheSong(const CliJob &job, std::string &input) {
    size_t length = job.argument.size();
    const char *name = unquotedName(job.argument.c_str(), length);
    input.assign(name, length);
    if (job.fromStdin || options.outputKind == OutputFile || options.outputKind == OutputStream)
        return false;
    if (songNameShape(input.c_str(), input.size()) != SongNameSong) return false;
    std::string output = job.output.empty() ? savedPathOf(job.argument) : job.output;
    return outputIsInput(input.c_str(), output.c_str());
}

// Runs one job on ctx in a fresh state and tells how it ended in lines;
// returns its exit status. With deferring, as a job of a batch ahead of its
// turn: its save is left for the group and a question for its turn.
int runOne(FlipContext &ctx, const CliJob &job, bool deferring, JobLines &lines) {
    std::string input;
    if (outputIsTheSong(job, input)) {
        if (!options.quiet) tellPassedOver(formatSkipped, input.c_str(), kSkippedOwnOutput, lines);
        return kExitOk;
    }
    startFlipContext(ctx);
    setJobPlatform(ctx, deferring ? &cliBatchPlatform() : &cliPlatform());
    prepareJob(ctx);
    ctx.options = jobOptions;
    ctx.options.songPath = job.fromStdin ? kStandardInputName : nullptr;
    ctx.options.outputPath = job.output.empty() ? nullptr : job.output.c_str();
    // -o FILE and -o - name the one output: the song's name decides nothing,
    // but a folder is still told as one. -o DIR/ makes each output's name
    // from the song's, so the name rules stand there.
    ctx.options.outputNamed =
        (options.outputKind == OutputFile || options.outputKind == OutputStream) &&
        !job.fromStdin && !isFolder(job.argument.c_str());
    if (options.outputKind == OutputFolder && !job.output.empty()) makeOutputFolders(job.output);
    // The song goes down standard output when the run says so; a batch's
    // save is left for its group.
    FileReplacement replacement;
    replacement.options.intoStandardOutput = jobOptions.outputIsStream;
    replacement.options.deferCommit = deferring;
    ctx.options.replacement = &replacement;
    // A worker's context is left to the system's own choice of pages.
    if (&ctx == &flip) adviseStoreMemory(ctx.store, job.fromStdin ? nullptr : job.argument.c_str());
    const JobReport &report = runJob(ctx, job.argument.c_str());
    ctx.options.replacement = nullptr;
    // The batch's platform answered No to a question no option answers.
    if (deferring && report.outcome == JobOutcome::Declined && cliAnswer == CliAsk) return kExitAsk;
    int status = tell(report, replacement, lines);
    return cliInputHeldSong ? kExitFailed : status;
}

// The note map the jobs use, resolved once for all of them: a NOTEMAP.DAT
// that is neither 4,096 bytes long nor a text map is told, even under -q,
// since it is likely not what its maker meant; -v names the map.
void resolveAndTellNoteMap() {
    flip.options = jobOptions;
    resolveRunNoteMap(flip, runMap);
    jobOptions.runMap = &runMap;
    static char line[shownRoom(kMaxPath) + 96];
    const char *given = jobOptions.bendsGiven ? bendsChoiceName(jobOptions.bends) : nullptr;
    if (jobOptions.mapPath) {
        formatMapInUse(shown(jobOptions.mapPath).c_str(), given, line, sizeof line);
        if (options.verbose) std::fprintf(stderr, "noteflip: %s\n", line);
        return;
    }
    char path[kPlaceMax + sizeof kNoteMapFileName];
    if (!noteMapInUse(path, sizeof path)) {
        formatMapInUse(nullptr, bendsChoiceName(jobOptions.bends), line, sizeof line);
        if (options.verbose) std::fprintf(stderr, "noteflip: %s\n", line);
        return;
    }
    const ResolvedNoteMap &found = runMap.found;
    int kind = found.kind;
    char note[160];
    if (formatNoteMapFileNote(kind, found.length, note, sizeof note))
        std::fprintf(stderr, "noteflip: %s\n", note);
    // A map refused is told by each job, which then writes nothing.
    if (options.verbose && found.usable)
        std::fprintf(stderr, "noteflip: note map: %s at %s%s; bends: %s\n", kNoteMapFileName,
                     shown(path).c_str(), kind == NoteMapText ? " (a text map)" : "",
                     bendsChoiceName(runBends(flip.maps, jobOptions.bends, jobOptions.bendsGiven)));
}

// --readme: the installed documentation sits in share/doc/noteflip beside
// the bin folder that holds the program.
int showReadme() {
    char folder[kMaxPath];
    char doc[kMaxPath + 32];
    char real[PATH_MAX];
    if (programFolder(folder, sizeof folder)) {
        std::snprintf(doc, sizeof doc, "%s../share/doc/noteflip", folder);
        if (realpath(doc, real) && isFolder(real)) {
            std::printf(
                "The documentation is in %s:\n"
                "  %s/README.md         what it does, and where to start\n"
                "  %s/readme.htm        the Windows program's page\n"
                "  %s/docs/             a page for each part: the command line, note maps,\n"
                "                       live, plugins, the desktop, Windows, the web page\n"
                "  %s/examples/maps/    example note maps\n"
                "and in the manual pages: man noteflip, man notemap.\n",
                real, real, real, real, real);
            return printed();
        }
    }
    std::puts("This noteflip is not installed: its documentation is README.md and docs/ in its\n"
              "source folder (cmake --install puts them in PREFIX/share/doc/noteflip).");
    return printed();
}

// One option; -1 to go on, else the exit status.
int takeOption(int option) {
    switch (option) {
    case 'a': jobOptions.allTracks = true; return -1;
    case 'm': jobOptions.mapPath = optarg; return -1;
    case OptBends: {
        std::optional<BendsChoice> choice = parseBendsChoice(optarg);
        if (!choice) return usageError(kBendsTakes, optarg);
        jobOptions.bends = *choice;
        jobOptions.bendsGiven = true;
        return -1;
    }
    case OptMpe: {
        std::optional<MpeChoice> choice = parseMpeChoice(optarg);
        if (!choice) return usageError(kMpeTakes, optarg);
        jobOptions.mpe = *choice;
        jobOptions.mpeGiven = true;
        return -1;
    }
    case 'o': options.output = optarg; return -1;
    case 'r': options.recursive = true; return -1;
    case 'j':
        options.workers = optarg ? chooseWorkers(optarg) : defaultWorkers();
        if (options.workers < 0) return usageError(kJobsTakes, optarg);
        return -1;
    case 'y':
    case 'n':
        if (cliAnswer != CliAsk && cliAnswer != (option == 'y' ? CliAnswerYes : CliAnswerNo))
            return usageError(kYesAndNo, nullptr);
        cliAnswer = option == 'y' ? CliAnswerYes : CliAnswerNo;
        return -1;
    case 'q': options.quiet = true; return -1;
    case 'v': options.verbose = true; return -1;
    case 'h': std::fputs(kCliUsage, stdout); return printed();
    case OptReadme: return showReadme();
    case OptVersion: std::puts("noteflip " NOTEFLIP_VERSION_TEXT); return printed();
    default: // getopt_long has said what was wrong
        std::fputs("Try 'noteflip --help'.\n", stderr);
        return kExitUsage;
    }
}

// Reads the options with getopt_long (bundled short options, --opt=value,
// abbreviations, --, POSIXLY_CORRECT); optind is then the first FILE.
int parseOptions(int argc, char **argv) {
    // getopt_long's own messages name argv[0]: the program's name, not its path.
    static char name[] = "noteflip";
    argv[0] = name;
    int option;
    while ((option = getopt_long(argc, argv, kCliShortOptions, kCliLongOptions, nullptr)) != -1) {
        // -j takes its number glued (-j4, --jobs=4) or, as make does, in the
        // next word when that is a number (-j 4).
        if (option == 'j' && !optarg && optind < argc && isNumber(argv[optind]))
            optarg = argv[optind++];
        int early = takeOption(option);
        if (early >= 0) return early;
    }
    return -1;
}

// A song's bytes are never read from or written to a terminal, where they
// would be typed or would garble the screen. False after saying so.
bool refuseTerminals(bool fromStdin, bool streams) {
    if (fromStdin && isatty(STDIN_FILENO)) {
        std::fprintf(stderr, "noteflip: %s\n", kStdinIsTerminal);
        return false;
    }
    if (streams && options.outputKind != OutputFile && isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "noteflip: %s\n", kStdoutIsTerminal);
        return false;
    }
    return true;
}

// Where the outputs go, from -o and the FILEs. -1 to go on, else the exit status.
int chooseOutput(int fileCount, char *const *files) {
    bool fromStdin = false;
    for (int i = 0; i < fileCount; ++i)
        fromStdin = fromStdin || std::strcmp(files[i], "-") == 0;
    const std::string &output = options.output;
    if (output.empty()) {
        options.outputKind = OutputBeside;
    } else if (output == "-") {
        options.outputKind = OutputStream;
    } else if (output.back() == '/' || isFolder(output.c_str())) {
        options.outputKind = OutputFolder;
    } else {
        options.outputKind = OutputFile;
    }
    bool streams = options.outputKind == OutputStream || (fromStdin && output.empty());
    // No FILE is one job too: the path asked for.
    if ((streams || options.outputKind == OutputFile) && (fileCount > 1 || options.recursive))
        return usageError(streams ? kStreamTakesOneFile : kFileTakesOneFile, nullptr);
    if (options.outputKind == OutputFolder && (fromStdin || fileCount == 0))
        return usageError(fileCount == 0 ? kFolderNeedsFiles : kStdinNotToFolder, nullptr);
    if (options.outputKind == OutputFolder && !isFolder(output.c_str()) &&
        !makeFolders(output.c_str())) {
        std::fprintf(stderr, "noteflip: %s: cannot make the folder: %s\n",
                     shown(output.c_str()).c_str(), std::strerror(errno));
        return kExitFailed;
    }
    if (!refuseTerminals(fromStdin, streams)) return kExitUsage;
    // The song is the only thing on standard output.
    if (streams) jobOptions.outputIsStream = true;
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    shellProgram = "noteflip";
    int early = parseOptions(argc, argv);
    if (early >= 0) return early;
    int fileCount = argc - optind;
    char *const *files = argv + optind;
    early = chooseOutput(fileCount, files);
    if (early >= 0) return early;
    setJobPlatform(flip, &cliPlatform());
    jobOptions.mapProblemsListed = kNotemapListsProblems;
    removeTemporaryFileOnSignals();
    resolveAndTellNoteMap();
    if (fileCount == 0) {
        bool named = options.outputKind == OutputFile || options.outputKind == OutputStream;
        CliJob asked = {"",
                        named ? (jobOptions.outputIsStream ? "standard output" : options.output)
                              : std::string(),
                        false};
        return runJobs({asked}, 1, flip, runOne);
    }
    std::vector<CliJob> jobs;
    bool listed =
        collectJobs(files, fileCount, options.recursive, options.outputKind, options.output, jobs);
    int status = runJobs(jobs, options.workers ? options.workers : defaultWorkers(), flip, runOne);
    return listed ? status : kExitFailed;
}
