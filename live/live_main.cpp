// noteflip-live: a JACK MIDI filter that plays what comes in through the note
// map, for Linux and macOS. The main thread parses the options, builds the
// maps and waits for signals; the audio thread only filters.
#include "job/job_messages.h"
#include "live/live_jack.h"
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "noteflip_version.h"
#include "place/map_place.h"
#include "shell/shell_lines.h"
#include "shell/shell_words.h"
#include "shell/shown.h"

#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char kUsage[] =
    "Usage: noteflip-live [OPTIONS]\n"
    "Plays MIDI through the note map as it comes: a JACK client with a MIDI input\n"
    "port \"in\" and an output port \"out\". Notes go through the map of their\n"
    "channel (NOTEMAP.DAT beside the program or in ~/.config/noteflip, else the\n"
    "built-in map), pitch bends are mirrored, everything else passes unchanged.\n"
    "Runs until Ctrl-C or SIGTERM; SIGHUP reads the map again.\n"
    "\n"
    "  -m, --map FILE       use the note map in FILE: a text map (see notemap) or a\n"
    "                       4,096-byte binary one\n"
    "      --bends=CHOICE   mirror (every bend, the default), keep (none), or\n"
    "                       follow (bends on channels whose map runs downward)\n"
    "      --mpe=CHOICE     auto (the default: where the stream configures an MPE\n"
    "                       zone, its member channels take the master's map),\n"
    "                       off (each channel its own), lower or upper (a zone of\n"
    "                       15 members until the stream says otherwise)\n"
    "      --name NAME      the JACK client's name instead of noteflip\n"
    "      --in PORT        connect PORT to our input, now and whenever it appears;\n"
    "                       PORT is a port's name or a regular expression that\n"
    "                       matches names; may be repeated\n"
    "      --out PORT       connect our output to PORT, as --in does; may be repeated\n"
    "  -h, --help           show this help\n"
    "      --version        show the version\n"
    "\n"
    "Exit status: 0 after Ctrl-C or SIGTERM, 1 when no JACK server runs, a port\n"
    "cannot be connected or the map has a problem at start, 2 for a usage error.\n";

// Far more connections than a command line of a sane length asks for.
constexpr int kMaxPorts = 64;

// How long the main thread waits for the audio thread: to take a new map
// before another may be built, and to send the last note-offs at exit.
constexpr int kWaitMilliseconds = 2000;

// A port of --in or --out, and whether the program has said that it waits
// for it or cannot connect it (said once, not at every port that appears).
struct WantedPort {
    LivePortName port;
    regex_t pattern;
    bool input;
    bool said;
};

struct Options {
    const char *mapPath = nullptr;
    BendsChoice bends = BendsChoice::Mirror;
    bool bendsGiven = false; // --bends, over a text map's own "bends:" line
    MpeChoice mpe = MpeChoice::Auto;
    bool mpeGiven = false; // --mpe, over a text map's own "mpe:" line
    const char *name = "noteflip";
    WantedPort ports[2 * kMaxPorts];
    int portCount = 0;
    int inputCount = 0;
    int outputCount = 0;
};

Options options;
pthread_t mainThread;

// The image a map is built in before it goes to the spare map.
unsigned char image[kNoteMapSize];
// What reading the map found: its problems and its bends line.
MapContext maps;

// A name that is no regular expression (such as "in[") is still a name.
bool addPort(int &count, const char *name, bool input) {
    if (count >= kMaxPorts) return false;
    ++count;
    WantedPort &wanted = options.ports[options.portCount++];
    wanted.port.name = name;
    bool compiled = regcomp(&wanted.pattern, name, REG_EXTENDED | REG_NOSUB) == 0;
    wanted.port.pattern = compiled ? &wanted.pattern : nullptr;
    wanted.input = input;
    wanted.said = false;
    return true;
}

enum { OptionBends = 256, OptionName, OptionIn, OptionOut, OptionVersion, OptionMpe };

const struct option kLongOptions[] = {{"map", required_argument, nullptr, 'm'},
                                      {"bends", required_argument, nullptr, OptionBends},
                                      {"mpe", required_argument, nullptr, OptionMpe},
                                      {"name", required_argument, nullptr, OptionName},
                                      {"in", required_argument, nullptr, OptionIn},
                                      {"out", required_argument, nullptr, OptionOut},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, OptionVersion},
                                      {nullptr, 0, nullptr, 0}};

// Returns -1 to go on, else the exit status.
int parseOptions(int argc, char **argv) {
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":m:h", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case 'm': options.mapPath = optarg; break;
        case OptionBends: {
            std::optional<BendsChoice> bends = parseBendsChoice(optarg);
            if (!bends) return usageError(kBendsTakes, optarg);
            options.bends = *bends;
            options.bendsGiven = true;
            break;
        }
        case OptionMpe: {
            std::optional<MpeChoice> mpe = parseMpeChoice(optarg);
            if (!mpe) return usageError(kMpeTakes, optarg);
            options.mpe = *mpe;
            options.mpeGiven = true;
            break;
        }
        case OptionName:
            if (optarg[0] == '\0') return usageError("an empty client name", optarg);
            options.name = optarg;
            break;
        case OptionIn:
            if (!addPort(options.inputCount, optarg, true))
                return usageError("too many --in ports at", optarg);
            break;
        case OptionOut:
            if (!addPort(options.outputCount, optarg, false))
                return usageError("too many --out ports at", optarg);
            break;
        case 'h': std::fputs(kUsage, stdout); return printed();
        case OptionVersion: std::puts("noteflip-live " NOTEFLIP_VERSION_TEXT); return printed();
        case ':': return usageError("missing argument after", argv[optind - 1]);
        default: return usageError("unknown option", argv[optind - 1]);
        }
    }
    if (optind < argc) return usageError("unexpected argument", argv[optind]);
    return -1;
}

// --- The map ---------------------------------------------------------------

// Where the map in play came from, for the messages.
char mapSource[kPlaceMax + 64];

// NOTEMAP.DAT where noteflip reads it (beside the program, else the user's
// configuration folder), or the bare name when no folder can be told; found
// tells whether one is there.
const char *noteMapFilePath(bool &found) {
    static char folder[kPlaceMax];
    static char path[kPlaceMax + sizeof kNoteMapFileName];
    found = false;
    bool known = noteMapFolder(folder, sizeof folder, found);
    noteMapPathIn(known ? folder : nullptr, path, sizeof path);
    return path;
}

// The map file a failed buildImage tried, for the reload's line.
const char *mapTried = nullptr;

// The map the options name into image: the -m file, else NOTEMAP.DAT over
// the built-in rows. False, with the problems said, when the -m file has one
// or NOTEMAP.DAT is refused (a text with a mistake, a FIFO, a folder).
bool buildImage() {
    mapTried = options.mapPath;
    if (options.mapPath) {
        std::snprintf(mapSource, sizeof mapSource, "%s", options.mapPath);
        if (resolveNoteMap(maps, image, options.mapPath, nullptr).usable) return true;
        printMapProblems(maps.problems, options.mapPath);
        return false;
    }
    bool found = false;
    const char *path = noteMapFilePath(found);
    ResolvedNoteMap resolved = resolveNoteMap(maps, image, nullptr, path);
    if (!resolved.usable) {
        mapTried = path;
        printMapProblems(maps.problems, path);
        return false;
    }
    char note[160];
    if (formatNoteMapFileNote(resolved.kind, resolved.length, note, sizeof note))
        std::fprintf(stderr, "noteflip-live: %s\n", note);
    if (found)
        std::snprintf(mapSource, sizeof mapSource, "%s", path);
    else
        std::snprintf(mapSource, sizeof mapSource, "the built-in map (no %s found)",
                      kNoteMapFileName);
    return true;
}

// The map file a reload would read, when it is there and empty: an editor
// that truncates the file before it writes the new map leaves it so for a
// moment, and the built-in map that an empty map means is not what was meant.
const char *emptyMapFile() {
    bool found = true;
    const char *path = options.mapPath ? options.mapPath : noteMapFilePath(found);
    struct stat info;
    if (!found || stat(path, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
        return nullptr;
    return path;
}

// The bends choice for the map just built: --bends when given, else what a
// text map's "bends:" line says (the -m file's or NOTEMAP.DAT's), else mirror.
BendsChoice bendsInPlay() {
    return runBends(maps, options.bends, options.bendsGiven);
}

// The MPE choice the same way: --mpe, else the map's "mpe:" line, else auto.
MpeChoice mpeInPlay() {
    return runMpe(maps, options.mpe, options.mpeGiven);
}

void sleepMilliseconds(int milliseconds) {
    timespec pause = {0, milliseconds * 1000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// Waits, a millisecond at a time, until done says so or time runs out.
template <typename Done> bool waitFor(Done done) {
    for (int waited = 0; !done(); ++waited) {
        if (waited >= kWaitMilliseconds || liveServerGone.load()) return done();
        sleepMilliseconds(1);
    }
    return true;
}

// SIGHUP: the map read again into the spare, then swapped in. The notes
// sounding keep the keys they went to until their note-offs.
void reloadMap() {
    LiveMap *spare = nullptr;
    if (!waitFor([&] { return (spare = spareLiveMap(liveState)) != nullptr; })) {
        std::fprintf(stderr, "noteflip-live: the last map is not in play yet; not reloaded\n");
        return;
    }
    if (const char *empty = emptyMapFile()) {
        std::fprintf(stderr, "noteflip-live: %s is empty; not reloaded, the map in play stays\n",
                     shown(empty).c_str());
        return;
    }
    if (!buildImage()) {
        std::fprintf(stderr, "noteflip-live: %s not reloaded; the map in play stays\n",
                     shown(mapTried).c_str());
        return;
    }
    prepareLiveMap(*spare, image, bendsInPlay(), mpeInPlay());
    publishLiveMap(liveState);
    std::fprintf(stderr, "noteflip-live: map reloaded: %s\n", shown(mapSource).c_str());
}

// --- Signals ---------------------------------------------------------------

// Blocked in every thread, the JACK threads among them, and taken by sigwait
// in the main thread alone: no handler ever interrupts the audio thread.
// SIGUSR1 is how the server's shutdown callback wakes the main thread, SIGUSR2
// how the port registration callback does.
void blockSignals(sigset_t &set) {
    sigemptyset(&set);
    const int taken[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2};
    for (int s : taken)
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wakeMainThread() {
    pthread_kill(mainThread, SIGUSR1);
}

void portAppeared() {
    pthread_kill(mainThread, SIGUSR2);
}

int connectWanted();

// Until Ctrl-C, SIGTERM or the server's end; returns the exit status.
int serve(const sigset_t &set) {
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (liveServerGone.load()) {
            std::fprintf(stderr, "noteflip-live: the JACK server has shut down\n");
            return kExitFailed;
        }
        if (signal == SIGHUP) reloadMap();
        if (signal == SIGUSR2) connectWanted();
        if (signal == SIGINT || signal == SIGTERM) return kExitOk;
    }
}

// Asks the audio thread for the note-offs still owed and waits for them.
void endNotes() {
    liveState.closing.store(true);
    if (!waitFor([] { return liveState.closed.load(); }))
        std::fprintf(stderr, "noteflip-live: the last note-offs could not be sent\n");
}

// --- Start -----------------------------------------------------------------

int startFailure(int error, const char *port) {
    switch (error) {
    case LiveJackNoServer:
        std::fprintf(stderr, "noteflip-live: no JACK server is running (start one with jackd or "
                             "qjackctl, or run under PipeWire's JACK)\n");
        break;
    case LiveJackNameTaken:
        std::fprintf(stderr,
                     "noteflip-live: a JACK client named '%s' is already there; choose another "
                     "name with --name\n",
                     shown(options.name).c_str());
        break;
    case LiveJackNameTooLong:
        std::fprintf(stderr, "noteflip-live: a JACK client name has at most %d characters\n",
                     liveClientNameMax());
        break;
    case LiveJackNotConnected:
        std::fprintf(stderr,
                     "noteflip-live: cannot connect '%s' (is it a MIDI port of the "
                     "right direction?)\n",
                     shown(port).c_str());
        break;
    default: std::fprintf(stderr, "noteflip-live: the JACK server refused the client\n");
    }
    return kExitFailed;
}

// Connections made once running (a keyboard plugged in) are said; those of
// the start are simply made.
bool running;

void sayConnected(const char *port, bool input) {
    if (!running) return;
    if (input)
        std::fprintf(stderr, "noteflip-live: connected '%s' to %s:in\n", shown(port).c_str(),
                     shown(liveClientName()).c_str());
    else
        std::fprintf(stderr, "noteflip-live: connected %s:out to '%s'\n",
                     shown(liveClientName()).c_str(), shown(port).c_str());
}

// Every --in and --out port there now connected, those not there yet waited
// for (said once each). At start, a port that is there and cannot be
// connected ends the program; later it is said once.
int connectWanted() {
    for (int i = 0; i < options.portCount; ++i) {
        WantedPort &wanted = options.ports[i];
        int error = connectLivePorts(wanted.port, wanted.input, sayConnected);
        if (error == LiveJackOk || wanted.said) continue;
        if (error != LiveJackNoSuchPort && !running) return startFailure(error, wanted.port.name);
        wanted.said = true;
        if (error == LiveJackNoSuchPort)
            std::fprintf(stderr,
                         "noteflip-live: no JACK port '%s' yet; it is connected when it appears\n",
                         shown(wanted.port.name).c_str());
        else
            startFailure(error, wanted.port.name);
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
    shellProgram = "noteflip-live";
    startMapContext(maps);
    int early = parseOptions(argc, argv);
    if (early >= 0) return early;
    if (!buildImage()) return kExitFailed;
    startLiveState(liveState, image, bendsInPlay(), mpeInPlay());

    mainThread = pthread_self();
    sigset_t set;
    blockSignals(set);
    int error = openLiveClient(options.name, wakeMainThread, portAppeared);
    if (error != LiveJackOk) return startFailure(error, nullptr);
    int status = connectWanted();
    if (status == kExitOk) {
        running = true;
        std::fprintf(stderr, "noteflip-live: running as %s:in and %s:out, with %s\n",
                     shown(liveClientName()).c_str(), shown(liveClientName()).c_str(),
                     shown(mapSource).c_str());
        status = serve(set);
    }
    if (!liveServerGone.load()) endNotes();
    closeLiveClient();
    return status;
}
