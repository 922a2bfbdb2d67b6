#include "plugin/plugin_engine.h"

#include "maps/map_compile.h"
#include "maps/map_file.h"
#include "maps/map_problems.h"
#include "maps/map_resolve.h"
#include "mirror/mirror_track.h"
#include "place/map_place.h"
#include "plugin/earlier_state.h"
#include "plugin/plugin_maps.h"
#include "plugin/plugin_place.h"
#include "texts/languages.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

const PluginParameterInfo kPluginParameterInfo[kPluginParameterCount] = {
    {"Map", "map", "The note map the notes go through.", kPluginMapChoices},
    {"Key", "key", "The key of the mirror and negative harmony maps.", kPluginKeyChoices},
    {"Bends", "bends", "Which pitch bends are mirrored.", kBendsChoiceCount},
    {"Bypass", "bypass", "The events pass as they came; notes held end on their keys.", 2},
    {"MPE", "mpe",
     "Where an MPE zone is configured, its member channels play the master channel's map.",
     kMpeChoiceCount},
    {"Events lost", "lost", "Events the host's buffer had no room for.", 0},
    {"Your map", "usermap_status", "What Your map plays.", kUserMapStatusCount},
    {"Reload map", "reload",
     "Reads the map file again (NOTEMAP.DAT, or in LV2 the Map file chosen) as Your map.", 2},
};

namespace {

const char *const kBypassLabels[2] = {"Off", "On"};
const char *const kMpeLabels[kMpeChoiceCount] = {"Auto", "Off", "Lower zone", "Upper zone"};
const char *const kUserMapLabels[kUserMapStatusCount] = {
    "Your map plays",
    "Your map has a mistake: the built-in map plays",
    "No map saved: the built-in map plays",
    "Your map was not reloaded: the map before plays",
};
const char *const kReloadLabels[2] = {"Ready", "Reload"};

// How long a new user's map waits for the audio thread to take the last one.
constexpr int kHandOverMilliseconds = 500;

// Every map but the user's, in every key, and the map of a bypass (every
// key to itself), built once for the process.
unsigned char builtMaps[kPluginMapChoices][kPluginKeyChoices][kNoteMapSize];
unsigned char throughMap[kNoteMapSize];
std::once_flag mapsBuilt;

void buildEveryMap() {
    static MapContext maps; // under the once flag: one thread at a time
    for (int m = 0; m < kPluginMapChoices; ++m)
        for (int k = 0; k < kPluginKeyChoices; ++k)
            if (m != PluginMapUser && (k == 0 || pluginMapKeyed(m)))
                buildPluginMap(maps, builtMaps[m][k], m, k);
    for (int i = 0; i < kNoteMapEntries; ++i)
        throughMap[i] = static_cast<unsigned char>(i % kNotesPerChannel);
}

int clampChoice(int parameter, double value) {
    int most = kPluginParameterInfo[parameter].count - 1;
    double rounded = value + 0.5;
    if (!(rounded >= 0)) return 0; // NaN too
    return rounded >= most ? most : static_cast<int>(rounded);
}

void setUserStatus(PluginEngine &e, int status, const char *problem) {
    std::snprintf(e.userProblem, sizeof e.userProblem, "%s", problem);
    e.userStatus.store(status);
}

// The spare written and published once the audio thread has taken the
// last one, or at once while it is not running.
bool handOverUserMap(PluginEngine &e, const unsigned char *image) {
    for (int waited = 0; e.active.load() && e.userTaken.load() != e.userCurrent.load(); ++waited) {
        if (waited >= kHandOverMilliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int spare = 1 - e.userCurrent.load();
    std::memcpy(e.userImages[spare], image, kNoteMapSize);
    e.userCurrent.store(spare);
    return true;
}

// What reading a map file found.
enum MapFileRead {
    MapFileTaken,   // in e.scratch, its text in e.textScratch
    MapFileAbsent,  // NOTEMAP.DAT not there, or not read
    MapFileRefused, // a mistake, or no file a map can be in
    MapFileTooLong, // more text than the state keeps, or not read again whole
    MapFileEmpty,   // no bytes, as an editor leaves a file for a moment while it saves
};

// The name a problem gives the file: NOTEMAP.DAT, or a named file's own name.
const char *shownName(const char *path, bool named) {
    if (!named) return kNoteMapFileName;
    const char *name = path;
    for (const char *c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    return name;
}

// The map file at path (named: a file the user chose, else NOTEMAP.DAT), read
// as the programs read it and kept as text so that a project plays it on
// another machine: a text map as its text, a binary one as the text of its
// rows. Where it is not taken, problem says why.
int readMapFile(PluginEngine &e, const char *path, bool named, char *problem, int size) {
    problem[0] = '\0';
    ResolvedNoteMap found =
        resolveNoteMap(e.maps, e.scratch, named ? path : nullptr, named ? nullptr : path);
    const MapProblem *first = e.maps.problems.count > 0 ? &e.maps.problems.list[0] : nullptr;
    if (first) formatMapProblem(*first, shownName(path, named), problem, size);
    if (!found.usable) return MapFileRefused;
    if (!named && (found.kind == NoteMapAbsent || found.kind == NoteMapUnreadable)) {
        if (!first) std::snprintf(problem, size, "no %s", kNoteMapFileName);
        return MapFileAbsent;
    }
    bool binary = named ? found.binary : found.kind != NoteMapText;
    bool kept = binary ? writeMapRowsAsText(e.scratch, e.textScratch, sizeof e.textScratch) >= 0
                       : readMapText(path, e.textScratch, sizeof e.textScratch);
    if (!kept) {
        std::snprintf(problem, size, "%s: not read whole, or longer than a state keeps",
                      shownName(path, named));
        return MapFileTooLong;
    }
    if ((!named && found.length == 0) || e.textScratch[0] == '\0') {
        std::snprintf(problem, size, "%s is empty", shownName(path, named));
        return MapFileEmpty;
    }
    return MapFileTaken;
}

// NOTEMAP.DAT from the user's configuration folder, when the plugin is made.
// One refused plays the built-in map, and the parameter says why; one not
// there, or not kept, is no map saved.
void readUserNoteMap(PluginEngine &e) {
    setUserStatus(e, UserMapNoneSaved, "");
    char path[kPlaceMax + sizeof kNoteMapFileName];
    if (!userNoteMapPath(path, sizeof path)) return;
    char problem[kUserProblemMax];
    int read = readMapFile(e, path, false, problem, sizeof problem);
    if (read == MapFileRefused) {
        setUserStatus(e, UserMapMistake, problem);
        return;
    }
    if (read != MapFileTaken && read != MapFileEmpty) return;
    std::memcpy(e.userText, e.textScratch, std::strlen(e.textScratch) + 1);
    std::memcpy(e.userImages[e.userCurrent.load()], e.scratch, kNoteMapSize);
    setUserStatus(e, UserMapPlays, "");
}

// From here on the audio thread reads only the slot it has taken.
void takeUserMap(PluginEngine &e) {
    int current = e.userCurrent.load(std::memory_order_acquire);
    if (current == e.userApplied) return;
    e.userApplied = current;
    e.userChanged = true;
    e.userTaken.store(current, std::memory_order_release);
}

bool parametersChanged(PluginEngine &e) {
    bool any = e.userChanged && e.applied[PluginParameterMap] == PluginMapUser;
    e.userChanged = false;
    for (int i = 0; i < kPluginControls; ++i)
        if (e.parameters[i].load(std::memory_order_relaxed) != e.applied[i]) any = true;
    return any;
}

// The notes sounding keep the keys they went to until their note-offs; a
// bypass is one more map, where every key goes to itself.
void applyMap(PluginEngine &e) {
    for (int i = 0; i < kPluginControls; ++i)
        e.applied[i] = e.parameters[i].load(std::memory_order_relaxed);
    if (e.applied[PluginParameterBypass]) {
        // The MPE choice stays, so that a forced zone is not forced again after it.
        prepareLiveMap(e.inPlay, throughMap, BendsKeep, e.applied[PluginParameterMpe]);
        return;
    }
    int map = e.applied[PluginParameterMap];
    int key = pluginMapKeyed(map) ? e.applied[PluginParameterKey] : 0;
    const unsigned char *image =
        map == PluginMapUser ? e.userImages[e.userApplied] : builtMaps[map][key];
    prepareLiveMap(e.inPlay, image, e.applied[PluginParameterBends], e.applied[PluginParameterMpe]);
}

// --- One cycle's output ----------------------------------------------------

struct Writer {
    const PluginOutput *out;
    size_t used;
    size_t othersLeft; // the room the events that may wait have
    unsigned lost;
};

size_t costOf(const PluginOutput &out, size_t size) {
    return out.cost ? out.cost(size) : size;
}

bool fits(const Writer &w, size_t cost) {
    return w.out->room == SIZE_MAX || (w.used <= w.out->room && cost <= w.out->room - w.used);
}

bool writeOne(Writer &w, uint32_t frame, const unsigned char *bytes, size_t size) {
    size_t cost = costOf(*w.out, size);
    if (!fits(w, cost) || !w.out->ports->writeEvent(w.out->output, frame, bytes, size)) {
        ++w.lost;
        return false;
    }
    w.used += cost;
    return true;
}

// endSoundingNotes writes through the writer, so that its events count.
bool writeEnding(void *writer, uint32_t frame, const unsigned char *bytes, size_t size) {
    return writeOne(*static_cast<Writer *>(writer), frame, bytes, size);
}

// What ends a sound: note-offs (a note-on of velocity 0 too), the release
// of sustain, sostenuto and soft, and the channel mode messages (All Notes
// Off among them). These go before anything else when the room is short.
bool endsSound(const unsigned char *b, size_t size) {
    if (size < 3) return false;
    int kind = b[0] & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && b[2] == 0)) return true;
    if (kind != 0xB0) return false;
    if (b[1] >= 120) return true;
    return (b[1] == 64 || b[1] == 66 || b[1] == 67) && b[2] < 64;
}

// A note-off for a key that has ended since its last note-on, by a note-off
// of its own or by the plugin at a transport stop: swallowed, so that no
// note ends twice (at a stop Ardour sends a note-off of its own for every
// note held, and the player's release still follows).
bool endedAlready(PluginEngine &e, const unsigned char *b, size_t size) {
    int kind = b[0] & 0xF0;
    if (size < 3 || b[1] > 127 || (kind != 0x80 && kind != 0x90)) return false;
    int channel = b[0] & 0x0F;
    bool &ended = e.ended[channel][b[1]];
    int sounding = e.notes.count[channel][b[1]];
    if (kind == 0x90 && b[2] != 0) {
        ended = false;
        return false;
    }
    if (ended && sounding == 0) return true;
    ended = sounding <= 1; // this note-off ends the last one of the key
    return false;
}

void endEverySound(PluginEngine &e, Writer &w) {
    const LivePorts ending = {nullptr, nullptr, writeEnding};
    for (int c = 0; c < kNoteMapChannels; ++c)
        for (int k = 0; k < kNotesPerChannel; ++k)
            if (e.notes.count[c][k]) e.ended[c][k] = true;
    if (endSoundingNotes(e.notes, ending, &w, 0)) e.endPending.store(false);
}

// The room the events that may wait have, when the cycle's events do not
// all fit: what is left once every one that ends a sound has its room.
size_t roomForOthers(const PluginOutput &out, size_t used) {
    if (out.room == SIZE_MAX) return SIZE_MAX;
    size_t all = 0, ending = 0;
    uint32_t count = out.ports->eventCount(out.input);
    for (uint32_t i = 0; i < count; ++i) {
        LiveEvent ev;
        if (!out.ports->readEvent(out.input, i, ev)) continue;
        size_t cost = costOf(out, ev.size);
        all += cost;
        if (endsSound(ev.bytes, ev.size)) ending += cost;
    }
    size_t left = used <= out.room ? out.room - used : 0;
    if (all <= left) return SIZE_MAX;
    return ending <= left ? left - ending : 0;
}

void filterOne(PluginEngine &e, Writer &w, const LiveEvent &ev) {
    if (endedAlready(e, ev.bytes, ev.size)) return;
    unsigned char rewritten[kChannelMessageMax];
    const unsigned char *sent = filterEvent(e.inPlay, e.notes, ev.bytes, ev.size, rewritten);
    if (!sent) return;
    // Only in a cycle whose events do not all fit do the others wait for room.
    if (w.othersLeft != SIZE_MAX && !endsSound(ev.bytes, ev.size)) {
        size_t cost = costOf(*w.out, ev.size);
        if (cost > w.othersLeft) {
            ++w.lost;
            return;
        }
        w.othersLeft -= cost;
    }
    writeOne(w, ev.frame, sent, ev.size);
}

} // namespace

int pluginChoiceLabel(int parameter, int choice, char *text, int size) {
    const char *label = "";
    switch (parameter) {
    case PluginParameterMap: label = pluginMapName(choice); break;
    case PluginParameterKey: label = pluginKeyName(choice); break;
    case PluginParameterBends: label = bendsChoiceName(choice); break;
    case PluginParameterBypass:
        label = choice >= 0 && choice < 2 ? kBypassLabels[choice] : "";
        break;
    case PluginParameterMpe:
        label = choice >= 0 && choice < kMpeChoiceCount ? kMpeLabels[choice] : "";
        break;
    case PluginParameterLost: return std::snprintf(text, size, "%d", choice);
    case PluginParameterUserMap:
        label = choice >= 0 && choice < kUserMapStatusCount ? kUserMapLabels[choice] : "";
        break;
    case PluginParameterReload:
        label = choice >= 0 && choice < 2 ? kReloadLabels[choice] : "";
        break;
    default: break;
    }
    int n = std::snprintf(text, size, "%s", label ? label : "");
    return n < 0 ? 0 : n;
}

int pluginChoiceOf(int parameter, const char *text) {
    if (parameter < 0 || parameter >= kPluginParameterCount) return -1;
    char label[kUserProblemMax];
    for (int i = 0; i < kPluginParameterInfo[parameter].count; ++i) {
        pluginChoiceLabel(parameter, i, label, sizeof label);
        if (std::strcmp(label, text) == 0) return i;
    }
    return -1;
}

void startPluginEngine(PluginEngine &e) {
    std::call_once(mapsBuilt, buildEveryMap);
    for (int i = 0; i < kPluginControls; ++i) {
        e.parameters[i].store(0);
        e.applied[i] = 0;
    }
    clearSoundingNotes(e.notes);
    std::memset(e.ended, 0, sizeof e.ended);
    e.wasPlaying = false;
    e.endPending.store(false);
    e.active.store(false);
    e.lost.store(0);
    startMapImage(e.userImages[0]);
    startMapImage(e.userImages[1]);
    e.userCurrent.store(0);
    e.userTaken.store(0);
    e.userApplied = 0;
    e.userChanged = false;
    e.userText[0] = '\0';
    e.reloadAsked.store(false);
    readUserNoteMap(e);
    applyMap(e);
}

void setPluginParameter(PluginEngine &e, int parameter, double value) {
    if (parameter == PluginParameterReload) {
        if (clampChoice(parameter, value) == 1) e.reloadAsked.store(true);
        return;
    }
    if (parameter < 0 || parameter >= kPluginControls) return;
    e.parameters[parameter].store(clampChoice(parameter, value));
}

double pluginParameter(const PluginEngine &e, int parameter) {
    if (parameter >= 0 && parameter < kPluginControls) return e.parameters[parameter].load();
    if (parameter == PluginParameterLost) return e.lost.load();
    if (parameter == PluginParameterUserMap) return e.userStatus.load();
    if (parameter == PluginParameterReload) return e.reloadAsked.load() ? 1 : 0;
    return 0;
}

bool setUserMapText(PluginEngine &e, const char *text, size_t length) {
    if (length >= kUserTextMax || std::memchr(text, '\0', length)) return false;
    std::lock_guard<std::mutex> held(e.loading);
    char *copy = e.textScratch;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    startMapImage(e.scratch);
    int status = UserMapPlays;
    char problem[kUserProblemMax] = "";
    if (length == 0) {
        status = UserMapNoneSaved;
    } else if (compileMapText(e.maps, e.scratch, copy) != 0) {
        // The built-in map plays; the text stays as saved, for the user to mend.
        status = UserMapMistake;
        char reason[kUserProblemMax - 24];
        formatMapProblemReason(e.maps.problems.list[0], kLanguageEnglish, reason, sizeof reason);
        std::snprintf(problem, sizeof problem, "line %d: %s", e.maps.problems.list[0].line, reason);
        startMapImage(e.scratch);
    }
    if (!handOverUserMap(e, e.scratch)) return false;
    std::memcpy(e.userText, copy, length + 1);
    setUserStatus(e, status, problem);
    return true;
}

bool reloadUserMap(PluginEngine &e, const char *path) {
    std::lock_guard<std::mutex> held(e.loading);
    char place[kPlaceMax + sizeof kNoteMapFileName];
    bool named = path != nullptr;
    if (!named) {
        if (!userNoteMapPath(place, sizeof place)) {
            setUserStatus(e, UserMapNotReloaded, "no configuration folder");
            return false;
        }
        path = place;
    }
    char problem[kUserProblemMax];
    if (readMapFile(e, path, named, problem, sizeof problem) != MapFileTaken) {
        setUserStatus(e, UserMapNotReloaded, problem);
        return false;
    }
    if (!handOverUserMap(e, e.scratch)) {
        setUserStatus(e, UserMapNotReloaded, "the last map was not in play yet");
        return false;
    }
    std::memcpy(e.userText, e.textScratch, std::strlen(e.textScratch) + 1);
    setUserStatus(e, UserMapPlays, "");
    return true;
}

bool takeUserMapReload(PluginEngine &e) {
    return e.reloadAsked.exchange(false);
}

int userMapStatusText(const PluginEngine &e, char *text, int size) {
    std::lock_guard<std::mutex> held(e.loading); // the reason is written beside the status
    int status = e.userStatus.load();
    const char *label = status >= 0 && status < kUserMapStatusCount ? kUserMapLabels[status] : "";
    bool why = status == UserMapMistake || status == UserMapNotReloaded;
    int n = why ? std::snprintf(text, size, "%s (%s)", label, e.userProblem)
                : std::snprintf(text, size, "%s", label);
    return n < 0 ? 0 : n < size ? n : size - 1;
}

// --- State -------------------------------------------------------------------

namespace {
const char kStateHeader[] = "noteflip-state 1\n";
const char kStateUserMap[] = "usermap\n";
} // namespace

int writePluginState(const PluginEngine &e, char *text, size_t size) {
    std::lock_guard<std::mutex> held(e.loading);
    size_t used = 0;
    int n = std::snprintf(text, size, "%s", kStateHeader);
    if (n < 0 || static_cast<size_t>(n) >= size) return -1;
    used += n;
    for (int i = 0; i < kPluginControls; ++i) {
        n = std::snprintf(text + used, size - used, "%s %d\n", kPluginParameterInfo[i].symbol,
                          e.parameters[i].load());
        if (n < 0 || static_cast<size_t>(n) >= size - used) return -1;
        used += n;
    }
    n = std::snprintf(text + used, size - used, "%s%s", kStateUserMap, e.userText);
    if (n < 0 || static_cast<size_t>(n) >= size - used) return -1;
    return static_cast<int>(used + n);
}

namespace {

// A project saved with the framework-built releases: their map, and the
// parameters they had (Map, Key, Bends); the others keep their values.
bool readEarlierPluginState(PluginEngine &e, const char *text, size_t length) {
    EarlierState earlier;
    if (!parseEarlierState(text, length, earlier)) return false;
    const char *map = earlier.userMap ? earlier.userMap : "";
    if (!setUserMapText(e, map, earlier.userMapLength)) return false;
    for (int i = 0; i < kPluginControls; ++i)
        if (earlier.given[i]) e.parameters[i].store(clampChoice(i, earlier.values[i]));
    return true;
}

} // namespace

// "SYMBOL N" lines up to "usermap", then the map's text to the end; or the
// layout of the earlier releases. A state of another program, or cut short
// before its map, changes nothing.
bool readPluginState(PluginEngine &e, const char *text, size_t length) {
    size_t header = sizeof kStateHeader - 1;
    if (length < header || std::memcmp(text, kStateHeader, header) != 0)
        return readEarlierPluginState(e, text, length);
    int values[kPluginControls];
    for (int i = 0; i < kPluginControls; ++i)
        values[i] = e.parameters[i].load();
    size_t at = header;
    size_t mark = sizeof kStateUserMap - 1;
    while (at < length) {
        if (length - at >= mark && std::memcmp(text + at, kStateUserMap, mark) == 0) {
            if (!setUserMapText(e, text + at + mark, length - at - mark)) return false;
            for (int i = 0; i < kPluginControls; ++i)
                e.parameters[i].store(values[i]);
            return true;
        }
        const char *end = static_cast<const char *>(std::memchr(text + at, '\n', length - at));
        if (!end) return false;
        char line[64];
        size_t n = static_cast<size_t>(end - (text + at));
        if (n < sizeof line) {
            std::memcpy(line, text + at, n);
            line[n] = '\0';
            char symbol[32];
            int value = 0;
            if (std::sscanf(line, "%31s %d", symbol, &value) == 2)
                for (int i = 0; i < kPluginControls; ++i)
                    if (std::strcmp(symbol, kPluginParameterInfo[i].symbol) == 0)
                        values[i] = clampChoice(i, value);
        }
        at = static_cast<size_t>(end - text) + 1;
    }
    return false;
}

// --- The audio thread -----------------------------------------------------------

void activatePluginEngine(PluginEngine &e) {
    e.active.store(true);
}

// The filter has no cycle to send the owed note-offs in now.
void deactivatePluginEngine(PluginEngine &e) {
    e.active.store(false);
    e.endPending.store(true);
}

void runPluginCycle(PluginEngine &e, const PluginOutput &out, bool playing, bool transportKnown) {
    takeUserMap(e);
    if (parametersChanged(e)) applyMap(e);
    if (transportKnown) {
        if (e.wasPlaying && !playing) e.endPending.store(true);
        e.wasPlaying = playing;
    }
    Writer w = {&out, 0, SIZE_MAX, 0};
    if (e.endPending.load()) endEverySound(e, w);
    w.othersLeft = roomForOthers(out, w.used);
    uint32_t count = out.ports->eventCount(out.input);
    for (uint32_t i = 0; i < count; ++i) {
        LiveEvent ev;
        bool midi = out.ports->readEvent(out.input, i, ev);
        if (out.parametersMoved && *out.parametersMoved) {
            *out.parametersMoved = false;
            if (parametersChanged(e)) applyMap(e);
        }
        if (midi) filterOne(e, w, ev);
    }
    if (w.lost) e.lost.fetch_add(w.lost, std::memory_order_relaxed);
}
