// A CLAP host of the project's own, for the plugin's tests and benchmark: it
// opens the .clap with dlopen, makes one plugin and plays cycles through it.
// Not part of any plugin.
#pragma once

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "clap/process.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ClapMidi {
    uint32_t frame;
    std::vector<unsigned char> bytes;
};

class ClapHost {
  public:
    ~ClapHost();

    // Loads path and makes the plugin of id; its first problem in error.
    bool open(const char *path, const char *id);
    void close();

    bool activate(uint32_t maxFrames);
    void deactivate();

    // Events of one cycle, in frame order: MIDI and parameter changes.
    void clearInput();
    void addMidi(uint32_t frame, const std::vector<unsigned char> &bytes);
    void addParameter(uint32_t frame, uint32_t id, double value);

    // One process call; what the plugin sent, up to room events (only
    // counted, without keepOutput, as the benchmark has it).
    bool process(uint32_t frames, bool playing, size_t room);
    std::vector<ClapMidi> output;
    size_t outputCount = 0;
    bool keepOutput = true;

    // A parameter's value, and its text as the plugin writes it.
    bool parameter(uint32_t id, double &value);
    std::string parameterText(uint32_t id);

    bool saveState(std::string &data);
    bool loadState(const std::string &data);

    // The plugin's on_main_thread, when it asked for it (request_callback);
    // whether it had. The host's main thread is the test's.
    bool runMainThread();
    // A flush outside process, as a host does where it is asked to.
    void flush();
    // The parameter values the plugin told in the last process or flush.
    std::vector<std::pair<uint32_t, double>> told;
    // Asked from whichever thread the plugin calls on.
    std::atomic<int> callbacksAsked{0}, flushesAsked{0}, markedDirty{0};

    std::string error;
    const clap_plugin_descriptor_t *descriptor = nullptr;
    const clap_plugin_entry_t *entry = nullptr;

  private:
    struct Event {
        clap_event_midi_t midi;
        clap_event_midi_sysex_t sysex;
        clap_event_param_value_t param;
        std::vector<unsigned char> bytes;
    };
    void listInput();
    static uint32_t inputSize(const clap_input_events_t *list);
    static const clap_event_header_t *inputGet(const clap_input_events_t *list, uint32_t index);
    static bool outputPush(const clap_output_events_t *list, const clap_event_header_t *event);

    void *library = nullptr;
    const clap_plugin_t *plugin = nullptr;
    bool active = false;
    std::vector<Event> input;
    std::vector<const clap_event_header_t *> headers;
    bool listed = false;
    size_t room = 0;
    int64_t steadyTime = 0;
    clap_host_t host{};
};
