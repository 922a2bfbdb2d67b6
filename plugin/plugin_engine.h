// The plugin as every format runs it: its parameters, the user's map, and
// one cycle of events through the live filter. The formats' own entry points
// (CLAP, LV2) only translate their events and ports to these calls. No
// format's header and no platform header here; nothing allocated while the
// audio thread runs.
#pragma once

#include "maps/map_context.h"
#include "mirror/note_map.h"
#include "mirror/stream_flip.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// The parameters, numbered alike in every format. The host's controls are
// appended to only, as a DAW project keeps their numbers; the told ones
// follow them. VST3 gives each an id of its own (vst3_plugin.cpp), from the
// ids its earlier releases gave.
enum PluginParameter {
    PluginParameterMap,
    PluginParameterKey,
    PluginParameterBends,
    PluginParameterBypass, // 1: the events pass as they came; held notes end on their keys
    PluginParameterMpe,    // an MpeChoice: Auto, Off, Lower zone, Upper zone
    kPluginControls,       // those above are set by the host; those below only told
    PluginParameterLost = kPluginControls, // events the host's buffer had no room for
    PluginParameterUserMap,                // a UserMapStatus
    // A trigger the host sets to 1: the user's map file read again, on the
    // format's main or worker thread (reloadUserMap), and 0 again once read.
    // Not kept in the state.
    PluginParameterReload,
    kPluginParameterCount
};

// What "Your map" plays.
enum UserMapStatus {
    UserMapPlays,       // the map saved, or NOTEMAP.DAT
    UserMapMistake,     // the saved map has a mistake: the built-in map plays
    UserMapNoneSaved,   // no map saved and no NOTEMAP.DAT: the built-in map plays
    UserMapNotReloaded, // a reload found no map it could take: the map before plays
    kUserMapStatusCount
};

struct PluginParameterInfo {
    const char *name;
    const char *symbol; // LV2's port symbol, and the word in the state: never changes
    const char *description;
    int count; // the choices, 0 to count - 1
};

extern const PluginParameterInfo kPluginParameterInfo[kPluginParameterCount];

// The label of a parameter's choice; the count itself for the lost events.
// Returns the length written to text (always NUL-terminated).
int pluginChoiceLabel(int parameter, int choice, char *text, int size);

// The choice whose label is text, or -1.
int pluginChoiceOf(int parameter, const char *text);

// The longest user's map kept, its NUL counted.
constexpr size_t kUserTextMax = 65536;
// The room the reason a saved map is not played needs.
constexpr int kUserProblemMax = 160;

struct PluginEngine {
    std::atomic<int> parameters[kPluginControls];
    int applied[kPluginControls];
    LiveMap inPlay;
    SoundingNotes notes;
    // The keys ended since their last note-on, by their note-off or by this
    // plugin at a transport stop: a further note-off for one is swallowed,
    // so that no note ends twice.
    bool ended[kNoteMapChannels][kNotesPerChannel];
    bool wasPlaying;
    std::atomic<bool> endPending;
    std::atomic<bool> active;
    std::atomic<unsigned> lost;

    // The user's map, handed to the audio thread through a spare image.
    unsigned char userImages[2][kNoteMapSize];
    std::atomic<int> userCurrent;
    std::atomic<int> userTaken;
    int userApplied;
    bool userChanged;
    std::atomic<int> userStatus;
    char userText[kUserTextMax];
    char userProblem[kUserProblemMax];
    unsigned char scratch[kNoteMapSize]; // the main thread's, for a map being read
    MapContext maps;                     // and what reading it found
    char textScratch[kUserTextMax];      // and its text
    // Held by whichever thread but the audio thread changes the user's map
    // or reads its text: a DAW may restore a state, and an LV2 worker read
    // a file, at the same time.
    mutable std::mutex loading;
    std::atomic<bool> reloadAsked; // the Reload map trigger, until the map is read
};

// Every parameter at its default, nothing sounding, and the user's map read
// from NOTEMAP.DAT in the user's configuration folder.
void startPluginEngine(PluginEngine &engine);

// The host's value for a parameter it sets, rounded and clamped; the audio
// thread takes it at its next cycle.
void setPluginParameter(PluginEngine &engine, int parameter, double value);
double pluginParameter(const PluginEngine &engine, int parameter);

// Takes the map text the host kept (empty: none saved). A map with a mistake
// is kept as saved but not played: the built-in map plays, and the reason is
// in userProblem. False only when the audio thread did not take the last map
// in time or the text is too long; nothing changes then.
bool setUserMapText(PluginEngine &engine, const char *text, size_t length);

// The user's map file read again, never on the audio thread: the file at
// path (an LV2 host's Map file parameter), or with path null NOTEMAP.DAT in
// the user's configuration folder, as the plugin read it when it was made (a
// text map as its text, a binary one as the text of its rows). It becomes the
// user's map, kept in the state; the map parameter stays as it is. A file
// that is not there, is empty (as an editor leaves it for a moment while it
// saves), has a mistake or is refused leaves the map in play as it was, and
// Your map says why (UserMapNotReloaded). Returns whether the file was taken.
bool reloadUserMap(PluginEngine &engine, const char *path);

// Whether the Reload map trigger was set since the last call: the format's
// main thread then calls reloadUserMap.
bool takeUserMapReload(PluginEngine &engine);

// The whole state as text ("map 5" lines, then "usermap" and the map's text),
// and back; readPluginState also takes the state the framework-built
// releases saved in CLAP and VST3 (plugin/earlier_state.h). writePluginState
// returns the length, or -1 when size is too small.
int writePluginState(const PluginEngine &engine, char *text, size_t size);
bool readPluginState(PluginEngine &engine, const char *text, size_t length);

// activate and deactivate as the host calls them: after a deactivation the
// notes still sounding end at the start of the next cycle.
void activatePluginEngine(PluginEngine &engine);
void deactivatePluginEngine(PluginEngine &engine);

// The host's buffer for the cycle's output: its room in bytes (SIZE_MAX when
// it tells none, as CLAP's) and what each event costs of it beyond its bytes.
struct PluginOutput {
    const LivePorts *ports; // readEvent and eventCount of the input, writeEvent of the output
    void *input;
    void *output;
    size_t room;
    size_t (*cost)(size_t size); // null: the size itself
    // Set by readEvent when the input held a parameter change, which then
    // applies from that point of the cycle on (null: parameters come
    // before the cycle only).
    bool *parametersMoved;
};

// One cycle: the parameters and the user's map taken (again after each
// change the input holds); at a transport stop
// (playing false after true) or after a deactivation the pedals and notes
// sounding ended at frame 0; then every input event filtered to the output
// in order. When the room is short, note-offs, pedal-ups and the channel
// mode messages go first and the others that do not fit are counted in lost.
void runPluginCycle(PluginEngine &engine, const PluginOutput &out, bool playing,
                    bool transportKnown);

// What "Your map" plays, for the host to show (never on the audio thread):
// the status's words and, for a mistake or a failed reload, its reason. Returns the length written
// (always NUL-terminated).
int userMapStatusText(const PluginEngine &engine, char *text, int size);
