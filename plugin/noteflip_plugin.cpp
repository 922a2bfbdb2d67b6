// NOTEFLIP as a plugin: the live filter (live/live_filter) run by the DISTRHO
// Plugin Framework as LV2, CLAP, VST3 and a JACK program. The audio thread
// only filters: every map it may switch to is built beforehand, and the
// user's map, which the host may change from its own thread, comes through a
// spare image handed over by one atomic index, as noteflip-live's reload does.
#include "DistrhoPlugin.hpp"
#include "extra/Sleep.hpp"

#include "live/live_filter.h"
#include "maps/map_compile.h"
#include "maps/map_file.h"
#include "maps/map_problems.h"
#include "maps/map_resolve.h"
#include "maps/map_rules.h"
#include "mirror/mirror_track.h"
#include "noteflip_version.h"
#include "place/map_place.h"
#include "plugin/plugin_maps.h"
#include "plugin/plugin_place.h"

#include <atomic>
#include <cstring>
#include <mutex>

START_NAMESPACE_DISTRHO

namespace {

enum Parameters { ParameterMap, ParameterKey, ParameterBends, kParameterCount };

// Each parameter a choice among count, as a DAW lists them.
struct ParameterInfo {
    const char *name;
    const char *symbol; // LV2's port symbol: never changes
    const char *description;
    int count;
    const char *(*label)(int choice);
};

const ParameterInfo kParameterInfo[kParameterCount] = {
    {"Map", "map", "The note map the notes go through.", kPluginMapChoices, pluginMapName},
    {"Key", "key", "The key of the mirror and negative harmony maps.", kPluginKeyChoices,
     pluginKeyName},
    {"Bends", "bends", "Which pitch bends are mirrored.", kBendsChoiceCount, bendsChoiceName},
};

// The longest user's map the state keeps.
constexpr size_t kUserTextMax = 65536;

// How long setState waits for the audio thread to take the last user's map.
constexpr int kHandOverMilliseconds = 500;

// Every map but the user's, in every key, built once for all instances.
unsigned char builtMaps[kPluginMapChoices][kPluginKeyChoices][kNoteMapSize];
// Once for the process, whichever thread the host makes its first instances in.
std::once_flag mapsBuilt;

void buildEveryMap() {
    static MapContext maps; // under the once flag: one thread at a time
    for (int m = 0; m < kPluginMapChoices; ++m)
        for (int k = 0; k < kPluginKeyChoices; ++k)
            if (m != PluginMapUser && (k == 0 || pluginMapKeyed(m)))
                buildPluginMap(maps, builtMaps[m][k], m, k);
}

// --- The pedals and notes the filter ends, to the framework's output --------

bool writeOutput(void *output, uint32_t frame, const unsigned char *bytes, size_t size);

// endSoundingNotes only writes.
const LivePorts kPluginPorts = {nullptr, nullptr, writeOutput};

} // namespace

class NoteflipPlugin : public Plugin {
  public:
    NoteflipPlugin() : Plugin(kParameterCount, 0, 1) {
        std::call_once(mapsBuilt, buildEveryMap);
        clearSoundingNotes(notes);
        startMapImage(userImages[0]);
        startMapImage(userImages[1]);
        userText[0] = '\0';
        readUserNoteMap();
        applyMap();
    }

    // The pedal-ups and note-offs endSoundingNotes sends, through writeOutput.
    bool write(uint32_t frame, const unsigned char *bytes, size_t size) {
        if (size > MidiEvent::kDataSize) return false;
        MidiEvent event;
        event.frame = frame;
        event.size = static_cast<uint32_t>(size);
        event.dataExt = nullptr;
        std::memcpy(event.data, bytes, size);
        return writeMidiEvent(event);
    }

  protected:
    const char *getLabel() const override { return "noteflip"; }
    const char *getDescription() const override {
        return "Flips the notes played through a note map and mirrors pitch bends.";
    }
    const char *getMaker() const override { return "NOTEFLIP"; }
    const char *getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override {
        return d_version(NOTEFLIP_VERSION_MAJOR, NOTEFLIP_VERSION_MINOR, NOTEFLIP_VERSION_PATCH);
    }
    int64_t getUniqueId() const override { return d_cconst(NOTEFLIP_UNIQUE_ID); }

    void initParameter(uint32_t index, Parameter &parameter) override {
        if (index >= kParameterCount) return;
        const ParameterInfo &info = kParameterInfo[index];
        parameter.hints = kParameterIsAutomatable | kParameterIsInteger;
        parameter.name = info.name;
        parameter.symbol = info.symbol;
        parameter.description = info.description;
        parameter.ranges.def = 0;
        parameter.ranges.min = 0;
        parameter.ranges.max = static_cast<float>(info.count - 1);
        parameter.enumValues.count = static_cast<uint8_t>(info.count);
        parameter.enumValues.restrictedMode = true;
        parameter.enumValues.values = new ParameterEnumerationValue[info.count];
        for (int i = 0; i < info.count; ++i) {
            parameter.enumValues.values[i].value = static_cast<float>(i);
            parameter.enumValues.values[i].label = info.label(i);
        }
    }

    void initState(uint32_t, State &state) override {
        state.key = NOTEFLIP_STATE_USER_MAP;
        state.label = "Your note map";
        state.description = "The text of the map that Your map plays.";
        state.hints = kStateIsOnlyForDSP;
    }

    float getParameterValue(uint32_t index) const override {
        return index < kParameterCount ? static_cast<float>(parameters[index].load()) : 0.0f;
    }

    // The audio thread takes the new value at its next run.
    void setParameterValue(uint32_t index, float value) override {
        if (index >= kParameterCount) return;
        int most = kParameterInfo[index].count - 1;
        int v = static_cast<int>(value + 0.5f);
        parameters[index].store(v < 0 ? 0 : v > most ? most : v);
    }

    String getState(const char *key) const override {
        return std::strcmp(key, NOTEFLIP_STATE_USER_MAP) == 0 ? String(userText) : String();
    }

    // A DAW reopening a project: the user's map as the project kept it. A
    // map with a problem, or too long, is not taken; empty means the
    // built-in rows.
    void setState(const char *key, const char *value) override {
        if (std::strcmp(key, NOTEFLIP_STATE_USER_MAP) != 0) return;
        size_t length = std::strlen(value);
        if (length >= kUserTextMax) return;
        startMapImage(scratch);
        if (compileMapText(maps, scratch, value) != 0) return;
        if (!handOverUserMap(scratch)) return;
        std::memcpy(userText, value, length + 1);
    }

    void activate() override { active.store(true); }

    // The notes still sounding end at the start of the next run, when the
    // host plays again: the filter has no run to send them in now.
    void deactivate() override {
        active.store(false);
        endPending.store(true);
    }

    void run(const float **, float **, uint32_t, const MidiEvent *events,
             uint32_t eventCount) override {
        takeUserMap();
        if (changed()) applyMap();
        bool playing = getTimePosition().playing;
        if (wasPlaying && !playing) endPending.store(true); // transport stop
        wasPlaying = playing;
        if (endPending.load() && endSoundingNotes(notes, kPluginPorts, this, 0))
            endPending.store(false);
        for (uint32_t i = 0; i < eventCount; ++i)
            filterOne(events[i]);
    }

  private:
    // filterEvent itself, not filterEvents over the ports: with the
    // framework's calls around it, the ports' two calls through pointers an
    // event and a copy of a variable length are what made the plugin cost
    // more than twice the filter's own time.
    void filterOne(const MidiEvent &e) {
        const unsigned char *in = e.size > MidiEvent::kDataSize ? e.dataExt : e.data;
        if (!in) return;
        // Four bytes of room, so that a short event is copied as one word
        // from either buffer.
        unsigned char rewritten[MidiEvent::kDataSize] = {};
        const unsigned char *out = filterEvent(inPlay, notes, in, e.size, rewritten);
        if (!out) return;
        MidiEvent sent;
        sent.frame = e.frame;
        sent.size = e.size;
        sent.dataExt = nullptr;
        if (e.size > MidiEvent::kDataSize)
            sent.dataExt = out; // the input's bytes, valid through run()
        else
            std::memcpy(sent.data, out, MidiEvent::kDataSize);
        writeMidiEvent(sent);
    }

    // NOTEMAP.DAT from the user's configuration folder, read as the programs
    // read it and kept in the state so that the project plays it on another
    // machine: a text map as its text, a binary one as the text of its rows.
    void readUserNoteMap() {
        char path[kPlaceMax + sizeof kNoteMapFileName];
        if (!userNoteMapPath(path, sizeof path)) return;
        int kind = resolveNoteMap(maps, scratch, nullptr, path).kind;
        if (kind == NoteMapAbsent || kind == NoteMapUnreadable) return;
        bool kept = kind != NoteMapText
                        ? writeMapRowsAsText(scratch, userText, sizeof userText) >= 0
                        : readMapText(path, userText, sizeof userText);
        if (!kept) {
            userText[0] = '\0';
            return;
        }
        std::memcpy(userImages[userCurrent.load()], scratch, kNoteMapSize);
    }

    // The spare written and published once the audio thread has taken the
    // last one, or at once while it is not running.
    bool handOverUserMap(const unsigned char *image) {
        for (int waited = 0; active.load() && userTaken.load() != userCurrent.load(); ++waited) {
            if (waited >= kHandOverMilliseconds) return false;
            d_msleep(1);
        }
        int spare = 1 - userCurrent.load();
        std::memcpy(userImages[spare], image, kNoteMapSize);
        userCurrent.store(spare);
        return true;
    }

    // From here on the audio thread reads only the slot it has taken.
    void takeUserMap() {
        int current = userCurrent.load(std::memory_order_acquire);
        if (current == userApplied) return;
        userApplied = current;
        userChanged = true;
        userTaken.store(current, std::memory_order_release);
    }

    bool changed() {
        bool any = userChanged && applied[ParameterMap] == PluginMapUser;
        userChanged = false;
        for (int i = 0; i < kParameterCount; ++i)
            if (parameters[i].load(std::memory_order_relaxed) != applied[i]) any = true;
        return any;
    }

    // The notes sounding keep the keys they went to until their note-offs.
    void applyMap() {
        for (int i = 0; i < kParameterCount; ++i)
            applied[i] = parameters[i].load(std::memory_order_relaxed);
        int map = applied[ParameterMap];
        int key = pluginMapKeyed(map) ? applied[ParameterKey] : 0;
        const unsigned char *image =
            map == PluginMapUser ? userImages[userApplied] : builtMaps[map][key];
        prepareLiveMap(inPlay, image, applied[ParameterBends]);
    }

    std::atomic<int> parameters[kParameterCount] = {};
    int applied[kParameterCount] = {};
    LiveMap inPlay;
    SoundingNotes notes;
    bool wasPlaying = false;
    std::atomic<bool> endPending{false};
    std::atomic<bool> active{false};

    unsigned char userImages[2][kNoteMapSize];
    std::atomic<int> userCurrent{0};
    std::atomic<int> userTaken{0};
    int userApplied = 0;
    bool userChanged = false;
    char userText[kUserTextMax];
    unsigned char scratch[kNoteMapSize]; // the main thread's, for a map being read
    MapContext maps;                     // and what reading it found

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NoteflipPlugin)
};

namespace {

bool writeOutput(void *output, uint32_t frame, const unsigned char *bytes, size_t size) {
    return static_cast<NoteflipPlugin *>(output)->write(frame, bytes, size);
}

} // namespace

Plugin *createPlugin() {
    return new NoteflipPlugin();
}

END_NAMESPACE_DISTRHO
