// The command-line program, for Linux and macOS: each FILE is one job, run as
// if it were the only argument of a fresh process.
#include "cli/cli_platform.h"
#include "job/job.h"
#include "job/job_messages.h"
#include "replace/file_replace_posix.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "Usage: noteflip [OPTIONS] [FILE...]\n"
                      "Turns each Standard MIDI File upside down and saves it as FILE with the\n"
                      "extension MID: notes go through the note map (NOTEMAP.DAT beside the\n"
                      "program, else channels 1-5 mirrored around the middle of the keyboard,\n"
                      "6-9 inside each octave, 10-16 kept), pitch bends are mirrored.\n"
                      "With no FILE, or an empty one, the path is read from standard input.\n"
                      "\n"
                      "  -y, --yes         answer Yes when the output exists\n"
                      "  -a, --all-tracks  mirror every track, not only the first\n"
                      "  -m, --map FILE    use the note map in FILE instead of NOTEMAP.DAT: a\n"
                      "                    text map (see notemap) or a 4,096-byte binary one\n"
                      "  -h, --help        show this help\n"
                      "      --version     show the version\n"
                      "      --            end of options\n"
                      "\n"
                      "Exit status: 0 when every job ended by the rules (written, declined, or\n"
                      "nothing to do), 1 when a load, a save or the note map failed, 2 for a\n"
                      "usage error.\n";

// Runs one job in a fresh state and says how it ended; returns its exit status.
int runOne(const char *argument) {
    resetProcessState();
    prepareJob();
    const JobReport &report = runJob(argument);
    static char message[kJobMessageMax];
    if (!formatJobFailure(report, message, sizeof message)) return kExitOk;
    std::fprintf(stderr, "noteflip: %s\n", message);
    return kExitFailed;
}

int usageError(const char *text, const char *argument) {
    std::fprintf(stderr, "noteflip: %s '%s'\nTry 'noteflip --help'.\n", text, argument);
    return kExitUsage;
}

// Help and version go to standard output; a write that failed (a full disk,
// a closed pipe) is a failure, not a success.
int printed() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailed;
}

// Reads the options and blanks them out of argv, leaving the jobs' arguments.
// Returns -1 to go on with the jobs, else the exit status.
int parseOptions(int argc, char **argv, int &fileCount) {
    bool optionsEnded = false;
    fileCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            ++fileCount;
            continue;
        }
        argv[i] = nullptr;
        if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "-y") == 0 || std::strcmp(arg, "--yes") == 0) {
            cliAnswerYes = true;
        } else if (std::strcmp(arg, "-a") == 0 || std::strcmp(arg, "--all-tracks") == 0) {
            jobOptions.allTracks = true;
        } else if (std::strcmp(arg, "-m") == 0 || std::strcmp(arg, "--map") == 0) {
            if (i + 1 >= argc) return usageError("missing FILE after", arg);
            jobOptions.mapPath = argv[++i];
            argv[i] = nullptr;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return printed();
        } else if (std::strcmp(arg, "--version") == 0) {
            std::puts("noteflip 0.94");
            return printed();
        } else {
            return usageError("unknown option", arg);
        }
    }
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    int fileCount = 0;
    int early = parseOptions(argc, argv, fileCount);
    if (early >= 0) return early;
    setJobPlatform(&cliPlatform());
    removeTemporaryFileOnSignals();
    if (fileCount == 0) return runOne("");
    int status = kExitOk;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && runOne(argv[i]) != kExitOk) status = kExitFailed;
    return status;
}
