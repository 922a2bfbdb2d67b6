// notemap: writes NOTEMAP.DAT from a text map, shows any map as rules, and
// checks a text map. The same program on Linux, macOS and Windows.
#include "job/job_messages.h"
#include "maps/map_text.h"
#include "noteflip_version.h"
#include "place/map_place.h"
#include "replace/file_replace.h"
#include "shell/shell_lines.h"
#include "shell/shown.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <getopt.h>

#ifdef _WIN32
#include "notemap/console_win32.h"
#include "replace/win32_paths.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace {

#ifdef _WIN32
#define NOTEMAP_MAKE                                                                               \
    "  make   writes the 4,096-byte note map NOTEMAP.DAT beside NOTEFLIP.EXE, which\n"             \
    "         reads it there, or the file -o names (-o - for standard output); asks\n"             \
    "         before it replaces NOTEMAP.DAT, and -y answers yes\n"
#else
#define NOTEMAP_MAKE                                                                               \
    "  make   writes the 4,096-byte note map noteflip reads, NOTEMAP.DAT, in\n"                    \
    "         $XDG_CONFIG_HOME/noteflip/ (by default ~/.config/noteflip/), where\n"                \
    "         noteflip looks for one, unless -o names another file (- for standard\n"              \
    "         output); asks before replacing NOTEMAP.DAT, -y answers yes\n"
#endif

// Every line within 79 columns, and the whole of it, with the line that asks
// for Enter after it, within the 25 rows of a console window opened by a
// double click: its first line stays in sight.
const char kUsage[] =
    "Usage: notemap make MAP.txt [-o FILE|-o -] [-y]\n"
    "       notemap show [FILE]\n"
    "       notemap check MAP.txt\n"
    "\n" NOTEMAP_MAKE
    "  show   prints a map, text or binary, as rules (the built-in map without FILE)\n"
    "  check  reports every problem of a text map with its line and column\n"
    "\n"
    "  -o, --output=FILE  make writes FILE instead, without a question (- is\n"
    "                     standard output)\n"
    "  -y, --yes          make replaces NOTEMAP.DAT without asking\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "A text map has one rule a line, such as \"1-9: negative G\" or\n"
    "\"10: map 35=36 38=40\". Rules: keep, default, mirror AXIS, octave-mirror,\n"
    "negative KEY [wide], transpose N, scale-mirror KEY MODE AXIS, map FROM=TO ...\n"
    "\n"
    "Exit status: 0 done or kept, 1 a problem in the map or a file, 2 a usage error.\n";

// Asks on the terminal, as noteflip asks before it replaces a song.
bool askReplace(const char *path) {
    std::fprintf(stderr, "%s exists. Replace it? [y/N] ", shown(path).c_str());
    return readYesNo();
}

// Replaces path whole, so that a failure leaves the old file as it was.
int writeMap(const unsigned char *image, const char *path) {
    FileReplacement replacement;
#ifndef _WIN32
    // The map is the user's own file, in their configuration folder or named
    // by them: a link there (into a folder of dotfiles) is followed and the
    // file it names replaced, as editors do.
    replacement.options.followLinks = true;
#endif
    int step = replaceBegin(replacement, path);
    if (step == ReplaceOk) {
        step = replaceWrite(replacement, image, kNoteMapSize);
        if (step != ReplaceOk)
            replaceAbandon(replacement);
        else
            step = replaceCommit(replacement);
    }
    if (step == ReplaceOk) return kExitOk;
    char reason[512];
    formatSaveStep(step, replacement.systemError, reason, sizeof reason);
#ifdef _WIN32
    // The C library has no words for the system's read-only refusal.
    if (replacement.systemError == static_cast<int>(ERROR_FILE_READ_ONLY))
        std::snprintf(reason, sizeof reason, "it is read-only");
#endif
    std::fprintf(stderr, "notemap: %s: could not write: %s; nothing was changed\n",
                 shown(path).c_str(), reason);
    return kExitFailed;
}

unsigned char image[kNoteMapSize];
// What reading the map found: its problems and its bends line.
MapContext maps;

// Where noteflip reads its map by itself when there is none yet: beside the
// program on Windows (as NOTEFLIP.EXE does), the user's configuration folder
// elsewhere, made when it is missing. False after a message when there is no
// such place.
bool defaultMapPath(char *path, int size) {
    char folder[kPlaceMax];
    int home = noteMapHome(folder, sizeof folder);
    int error = errno; // before anything else can change it
    switch (home) {
    case MapHomeOk: break;
    case MapHomeNoProgram:
        std::fputs("notemap: cannot tell the program's folder; -o names the file\n", stderr);
        return false;
    case MapHomeNoUser:
        std::fputs("notemap: neither XDG_CONFIG_HOME nor HOME is set; -o names the file\n", stderr);
        return false;
    default:
        std::fprintf(stderr, "notemap: %s: cannot make the folder: %s\n", shown(folder).c_str(),
                     std::strerror(error));
        return false;
    }
    return noteMapPathIn(folder, path, size);
}

// noteflip reads the NOTEMAP.DAT beside it before the user's: one beside
// this program (they are installed together) would hide the map just made.
void tellMapInUseInstead(const char *made) {
    char path[kPlaceMax + sizeof kNoteMapFileName];
    if (noteMapInUse(path, sizeof path) && std::strcmp(path, made) != 0)
        std::fprintf(stderr,
                     "notemap: note: %s comes first: noteflip beside it reads that one, not "
                     "this\n",
                     shown(path).c_str());
}

// -o -: the map on standard output, for a pipe or a redirection.
int writeToStandardOutput() {
    bool ok = std::fwrite(image, 1, kNoteMapSize, stdout) == static_cast<size_t>(kNoteMapSize);
    if (std::fflush(stdout) != 0 || !ok) {
        std::fprintf(stderr, "notemap: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

// What becomes of a text map's "bends:" line in the binary map, and how to
// keep it, with what the program that reads the map offers: NOTEFLIP.EXE
// has no options, noteflip has -m and --bends.
void tellBendsNotKept(const char *target) {
#ifdef _WIN32
    std::fprintf(stderr,
                 "notemap: %s holds notes only: its \"bends: %s\" line is not kept, and "
                 "NOTEFLIP.EXE mirrors every pitch bend with it (the text map itself, saved as "
                 "NOTEMAP.DAT beside NOTEFLIP.EXE, keeps the line)\n",
                 shown(target).c_str(), bendsChoiceName(maps.bends));
#else
    std::fprintf(stderr,
                 "notemap: %s holds notes only: its \"bends: %s\" line is not kept (use the "
                 "text map with -m, or --bends=%s)\n",
                 shown(target).c_str(), bendsChoiceName(maps.bends), bendsChoiceName(maps.bends));
#endif
}

// The same for an "mpe:" line: without it NOTEFLIP.EXE and noteflip follow
// the songs' MPE messages.
void tellMpeNotKept(const char *target) {
#ifdef _WIN32
    std::fprintf(stderr,
                 "notemap: %s holds notes only: its \"mpe: %s\" line is not kept, and "
                 "NOTEFLIP.EXE follows the songs' MPE messages with it (the text map itself, "
                 "saved as NOTEMAP.DAT beside NOTEFLIP.EXE, keeps the line)\n",
                 shown(target).c_str(), mpeChoiceName(maps.mpe));
#else
    std::fprintf(stderr,
                 "notemap: %s holds notes only: its \"mpe: %s\" line is not kept (use the "
                 "text map with -m, or --mpe=%s)\n",
                 shown(target).c_str(), mpeChoiceName(maps.mpe), mpeChoiceName(maps.mpe));
#endif
}

const option kMakeOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"yes", no_argument, nullptr, 'y'},
    {nullptr, 0, nullptr, 0},
};

int make(int argc, char **argv) {
    const char *source = nullptr;
    const char *output = nullptr;
    bool yes = false;
    // getopt_long on the words after "make", its own messages under the program's name.
    static char name[] = "notemap";
    argv[1] = name;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc - 1, argv + 1, ":o:y", kMakeOptions, nullptr)) != -1) {
        if (option == 'o') {
            output = optarg;
        } else if (option == 'y') {
            yes = true;
        } else if (option == ':') {
            return usageError("missing FILE after", argv[optind]);
        } else {
            return usageError("unknown option", argv[optind]);
        }
    }
    for (int i = optind + 1; i < argc; ++i) {
        if (source) return usageError("one map at a time, not also", argv[i]);
        source = argv[i];
    }
    if (!source) return usageError("make needs a MAP.txt", nullptr);
    if (loadMapFile(maps, image, source, nullptr) != MapOk) {
        printMapProblems(maps.problems, source);
        std::fprintf(stderr, "notemap: nothing was written\n");
        return kExitFailed;
    }
    if (output && std::strcmp(output, "-") == 0) return writeToStandardOutput();
    static char place[kPlaceMax + sizeof kNoteMapFileName];
    if (!output && !defaultMapPath(place, sizeof place)) return kExitFailed;
    const char *target = output ? output : place;
    // Only the file NOTEFLIP reads by itself is asked about; -o names its file on purpose.
    // A No keeps the map that is there, as the user chose: no failure.
    if (!output && !yes && replaceTargetExists(target) && !askReplace(target)) {
        std::fprintf(stderr, "notemap: %s: kept (not replaced)\n", shown(target).c_str());
        return kExitOk;
    }
    int status = writeMap(image, target);
    if (status == kExitOk)
        std::printf("notemap: wrote %s%s\n", shown(target).c_str(),
                    output ? "" : ", where noteflip reads it");
    if (status == kExitOk && !output) tellMapInUseInstead(target);
    // The binary map holds notes only; say so rather than drop the choice unseen.
    if (status == kExitOk && maps.bends >= 0) tellBendsNotKept(target);
    if (status == kExitOk && maps.mpe >= 0) tellMpeNotKept(target);
    return status;
}

char description[kMapShowMax];

// A file named NOTEMAP.DAT, read as noteflip reads it: a text map when it is
// one without a problem, else its bytes over the built-in rows, told when its
// length is not a binary map's. False when it cannot be read or noteflip
// would refuse it (a text with a mistake, a FIFO, a folder).
bool loadAsNoteMapFile(const char *path, bool &binary) {
    long length = 0;
    int kind = loadNoteMapFile(maps, image, path, length);
    if (kind == NoteMapAbsent || kind == NoteMapUnreadable || kind == NoteMapRefused) {
        printMapProblems(maps.problems, path);
        return false;
    }
    char note[160];
    if (formatNoteMapFileNote(kind, length, note, sizeof note))
        std::fprintf(stderr, "notemap: %s\n", note);
    binary = kind != NoteMapText;
    return true;
}

int show(int argc, char **argv) {
    if (argc > 3) return usageError("show takes one FILE, not also", argv[3]);
    const char *source = argc == 3 ? argv[2] : nullptr;
    bool binary = false;
    if (!source) {
        startMapImage(image);
    } else if (namesNoteMapFile(source)) {
        if (!loadAsNoteMapFile(source, binary)) return kExitFailed;
    } else if (loadMapFile(maps, image, source, &binary) != MapOk) {
        printMapProblems(maps.problems, source);
        return kExitFailed;
    }
    if (showMap(maps, image, description, sizeof description) < 0) {
        std::fputs("notemap: the description does not fit\n", stderr);
        return kExitFailed;
    }
    if (!source)
        std::puts("# the built-in note map");
    else
        std::printf("# note map %s (%s)\n", shown(source).c_str(), binary ? "binary" : "text");
    std::fputs(description, stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int check(int argc, char **argv) {
    if (argc != 3)
        return usageError(argc < 3 ? "check needs a MAP.txt" : "check takes one MAP.txt, not also",
                          argc < 3 ? nullptr : argv[3]);
    bool binary = false;
    if (loadMapFile(maps, image, argv[2], &binary) != MapOk) {
        printMapProblems(maps.problems, argv[2]);
        return kExitFailed;
    }
    std::printf("%s: %s\n", shown(argv[2]).c_str(),
                binary ? "a binary map, fine" : "the map is fine");
    return kExitOk;
}

#ifdef _WIN32
// The arguments in UTF-8, as the files are named everywhere in the program:
// the ANSI ones have lost every character outside the code page. A command
// line holds at most 32,767 UTF-16 units, each at most three UTF-8 bytes.
char argumentBytes[3 * 32768 + 16384];
char *arguments[16384 + 1];

bool takeUtf8Arguments(int &argc, char **&argv) {
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return false;
    int used = 0;
    int kept = 0;
    for (; kept < count && kept < 16384; ++kept) {
        int room = static_cast<int>(sizeof argumentBytes) - used;
        if (!utf8Text(wide[kept], argumentBytes + used, room)) break;
        arguments[kept] = argumentBytes + used;
        used += static_cast<int>(std::strlen(arguments[kept])) + 1;
    }
    LocalFree(wide);
    if (kept < count) return false;
    arguments[kept] = nullptr;
    argc = kept;
    argv = arguments;
    return true;
}

// Started from Explorer, the program has a console of its own, which
// closes with it: the help would flash by unread.
void waitIfOwnConsole() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return;
    std::fputs("\nPress Enter to close this window.", stdout);
    std::fflush(stdout);
    std::getchar();
}
#endif

} // namespace

int main(int argc, char **argv) {
    shellProgram = "notemap";
    startMapContext(maps);
#ifdef _WIN32
    // Paths are printed as they are held, in UTF-8; a console gets them in
    // its own characters.
    relayConsoleOutput();
    if (!takeUtf8Arguments(argc, argv)) {
        std::fputs("notemap: cannot read the command line\n", stderr);
        return kExitUsage;
    }
    // A Windows user starts it from Explorer, with no words at all: the help.
    if (argc < 2) {
        std::fputs(kUsage, stdout);
        int status = printed();
        waitIfOwnConsole();
        return status;
    }
#endif
    if (argc < 2) return usageError("no command: make, show or check", nullptr);
    const char *command = argv[1];
    if (std::strcmp(command, "make") == 0) return make(argc, argv);
    if (std::strcmp(command, "show") == 0) return show(argc, argv);
    if (std::strcmp(command, "check") == 0) return check(argc, argv);
    if (std::strcmp(command, "-h") == 0 || std::strcmp(command, "--help") == 0) {
        std::fputs(kUsage, stdout);
        return printed();
    }
    if (std::strcmp(command, "--version") == 0) {
        std::puts("notemap " NOTEFLIP_VERSION_TEXT);
        return printed();
    }
    return usageError("unknown command", command);
}
