// NOTEFLIP as a CLAP plugin, written on CLAP's own C interface: one note
// port in and one out (MIDI), the parameters, and the state. Every event
// goes through runPluginCycle; this file only translates.
#include "noteflip_version.h"
#include "plugin/clap_midi.h"
#include "plugin/plugin_engine.h"
#include "plugin/plugin_ids.h"

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/note-ports.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/process.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The null ends the list, as CLAP gives no count.
const char *kFeatures[] = {CLAP_PLUGIN_FEATURE_NOTE_EFFECT, CLAP_PLUGIN_FEATURE_UTILITY, nullptr};

const clap_plugin_descriptor_t kDescriptor = {
    CLAP_VERSION_INIT,
    NOTEFLIP_CLAP_ID,
    NOTEFLIP_PLUGIN_NAME,
    NOTEFLIP_PLUGIN_BRAND,
    NOTEFLIP_PLUGIN_URL,
    NOTEFLIP_PLUGIN_MANUAL_URL,
    NOTEFLIP_PLUGIN_URL,
    NOTEFLIP_VERSION,
    "Flips the notes played through a note map and mirrors pitch bends.",
    kFeatures,
};

// One plugin as the host made it. The three told fields hold what the host was last told, so that
// tellChanges sends only differences. create makes it with Instance(), which starts lostTold at 0.
struct Instance {
    // What the host holds: its plugin_data points back to this Instance, where of() finds it, so
    // an Instance must never be moved or copied.
    clap_plugin_t plugin;
    const clap_host_t *host;
    PluginEngine engine;
    const clap_process_t *process; // the cycle being run
    unsigned lostTold;
    int statusTold;
    int reloadTold;
    std::atomic<bool> callbackAsked; // request_callback called, on_main_thread not yet run
};

Instance &of(const clap_plugin_t *plugin) {
    return *static_cast<Instance *>(plugin->plugin_data);
}

// --- The cycle's events, as the engine reads and writes them ------------------

// The MIDI bytes of a CLAP event: three bytes cut to the message's length,
// or a sysex's buffer. False for events that carry no MIDI.
bool midiOf(const clap_event_header_t *h, LiveEvent &ev) {
    // Type numbers mean something only within their event space, so the space is checked before
    // the type.
    if (h->space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
    ev.frame = h->time;
    if (h->type == CLAP_EVENT_MIDI) {
        auto midi = reinterpret_cast<const clap_event_midi_t *>(h);
        ev.bytes = midi->data;
        // A program change comes as C0 05 00, but only C0 05 is the message; the last byte is
        // padding. ev.bytes points into the host's event, so it is valid no longer than that event
        // is.
        ev.size = clapMidiLength(midi->data[0]);
        return true;
    }
    if (h->type == CLAP_EVENT_MIDI_SYSEX) {
        auto sysex = reinterpret_cast<const clap_event_midi_sysex_t *>(h);
        // Without a first byte there is no status to go by, so an empty sysex counts as no MIDI.
        if (!sysex->buffer || sysex->size == 0) return false;
        ev.bytes = sysex->buffer;
        ev.size = sysex->size;
        return true;
    }
    return false;
}

// The cycle's input list, and whether a parameter change was met in it.
struct Input {
    const clap_input_events_t *events;
    PluginEngine *engine;
    // process hands this field's address to the engine's output, so the cycle can see it turn true
    // while events are still being read.
    bool parametersMoved;
};

void takeParameter(PluginEngine &engine, const clap_event_header_t *h) {
    auto p = reinterpret_cast<const clap_event_param_value_t *>(h);
    setPluginParameter(engine, static_cast<int>(p->param_id), p->value);
}

bool isParameter(const clap_event_header_t *h) {
    return h->space_id == CLAP_CORE_EVENT_SPACE_ID && h->type == CLAP_EVENT_PARAM_VALUE;
}

// The engine knows its input only as a void pointer; here and in readInput it is the Input that
// process made.
uint32_t inputCount(void *input) {
    auto events = static_cast<Input *>(input)->events;
    return events->size(events);
}

// A parameter change is taken where it stands among the events.
bool readInput(void *input, uint32_t index, LiveEvent &ev) {
    Input &in = *static_cast<Input *>(input);
    const clap_event_header_t *h = in.events->get(in.events, index);
    if (!h) return false;
    if (isParameter(h)) {
        takeParameter(*in.engine, h);
        in.parametersMoved = true;
        // False because ev was not filled in: the change has already reached the engine. Events
        // after this index are thus read under the new value, those before it under the old one.
        return false;
    }
    return midiOf(h, ev);
}

// Sends one message to the host, as a plain MIDI event or a sysex. bytes must hold at least one
// byte, since the first decides the kind. False when the host did not take the event, which the
// engine is told.
bool writeOutput(void *output, uint32_t frame, const unsigned char *bytes, size_t size) {
    auto events = static_cast<const clap_output_events_t *>(output);
    // Length alone does not decide: F0 F7 is only two bytes long, but it is a sysex and must not
    // go out as a padded short message.
    if (size <= 3 && bytes[0] != 0xF0) {
        clap_event_midi_t midi;
        midi.header = {sizeof midi, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        midi.port_index = 0;
        // Three bytes always, the ones past the message zero.
        midi.data[0] = bytes[0];
        midi.data[1] = size > 1 ? bytes[1] : 0;
        midi.data[2] = size > 2 ? bytes[2] : 0;
        return events->try_push(events, &midi.header);
    }
    clap_event_midi_sysex_t sysex = {};
    sysex.header = {sizeof sysex, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
    sysex.buffer = bytes; // the input's, valid through the process call
    sysex.size = static_cast<uint32_t>(size);
    return events->try_push(events, &sysex.header);
}

const LivePorts kPorts = {inputCount, readInput, writeOutput};

// Outside process: every change of the list at once.
void takeParameters(Instance &in, const clap_input_events_t *events) {
    uint32_t count = events->size(events);
    for (uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t *h = events->get(events, i);
        if (h && isParameter(h)) takeParameter(in.engine, h);
    }
}

// The told parameters, when they changed, for the host to show.
void tellParameter(Instance &in, const clap_output_events_t *out, uint32_t frame, int parameter) {
    // Zeroed first, so that the cookie is null. The -1 fields below are CLAP's wildcards: the
    // value holds for the whole parameter, not for one note or channel.
    clap_event_param_value_t p = {};
    p.header = {sizeof p, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    p.param_id = static_cast<clap_id>(parameter);
    p.note_id = -1;
    p.port_index = -1;
    p.channel = -1;
    p.key = -1;
    p.value = pluginParameter(in.engine, parameter);
    out->try_push(out, &p.header);
}

// Compares each told parameter with what the host last heard, and sends an event only on a
// difference. With lostTold at 3, a cycle that ends with lost at 5 sends one event carrying the
// present value, and the next cycle sends none unless the count moves again.
void tellChanges(Instance &in, const clap_output_events_t *out, uint32_t frame) {
    unsigned lost = in.engine.lost.load();
    if (lost != in.lostTold) {
        in.lostTold = lost;
        tellParameter(in, out, frame, PluginParameterLost);
    }
    int status = in.engine.userStatus.load();
    if (status != in.statusTold) {
        in.statusTold = status;
        tellParameter(in, out, frame, PluginParameterUserMap);
    }
    // Reload is told in both directions: once when it is set, and again when the main thread has
    // taken it and it is back at 0.
    int reload = static_cast<int>(pluginParameter(in.engine, PluginParameterReload));
    if (reload != in.reloadTold) {
        in.reloadTold = reload;
        tellParameter(in, out, frame, PluginParameterReload);
    }
}

// Reload map set: the file is read on the main thread, never in process.
void askMainThread(Instance &in) {
    if (pluginParameter(in.engine, PluginParameterReload) == 0) return;
    // exchange lets only the first caller through. While Reload stays set, each cycle comes here,
    // but the host gets one request until onMainThread clears the flag.
    if (!in.callbackAsked.exchange(true)) in.host->request_callback(in.host);
}

// Runs one cycle in a fixed order: the events first, since they may set Reload; then the request
// to the main thread; then the changes the cycle brought about. Anything slow, such as reading the
// map file, is left to onMainThread.
clap_process_status process(const clap_plugin_t *plugin, const clap_process_t *p) {
    Instance &in = of(plugin);
    // A host may give no transport. known keeps that apart from a transport that stands still, as
    // playing is false in both cases.
    bool known = p->transport != nullptr;
    bool playing = known && (p->transport->flags & CLAP_TRANSPORT_IS_PLAYING);
    Input input = {p->in_events, &in.engine, false};
    // The engine hands input and out_events back untouched to the kPorts functions. The cast only
    // takes off const to fit the field, and writeOutput puts it back on.
    PluginOutput out = {&kPorts,  &input,  const_cast<clap_output_events_t *>(p->out_events),
                        SIZE_MAX, nullptr, &input.parametersMoved};
    runPluginCycle(in.engine, out, playing, known);
    askMainThread(in);
    // Told at the last frame, because CLAP wants output events in time order and the cycle's notes
    // come before: 256 frames give frame 255. An empty cycle gives 0 rather than wrapping below
    // zero.
    tellChanges(in, p->out_events, p->frames_count ? p->frames_count - 1 : 0);
    return CLAP_PROCESS_CONTINUE;
}

// --- Note ports ---------------------------------------------------------------

uint32_t notePortCount(const clap_plugin_t *, bool) {
    return 1;
}

bool notePortGet(const clap_plugin_t *, uint32_t index, bool isInput, clap_note_port_info_t *info) {
    if (index != 0) return false;
    // Both ports may have id 0, since CLAP keeps input and output ports apart. writeOutput's
    // port_index 0 is this output port.
    info->id = 0;
    info->supported_dialects = CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    std::snprintf(info->name, sizeof info->name, "%s", isInput ? "MIDI in" : "MIDI out");
    return true;
}

const clap_plugin_note_ports_t kNotePorts = {notePortCount, notePortGet};

// --- Parameters ---------------------------------------------------------------

uint32_t parameterCount(const clap_plugin_t *) {
    return kPluginParameterCount;
}

// Describes one parameter. Its id is its index, which is why the functions below check an id
// against kPluginParameterCount. The order of the table is therefore part of what a host saves in
// its automation, and moving an entry would point old automation at another parameter.
bool parameterInfo(const clap_plugin_t *, uint32_t index, clap_param_info_t *info) {
    if (index >= kPluginParameterCount) return false;
    const PluginParameterInfo &p = kPluginParameterInfo[index];
    // Fields not set below must be zero: the module path stays empty and the cookie null.
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = CLAP_PARAM_IS_STEPPED;
    // Three kinds by index: the first kPluginControls can be automated, Reload can be set but not
    // automated, and the rest are only shown to the user.
    if (index < kPluginControls)
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    else if (index != PluginParameterReload) // a trigger the user sets, not automated
        info->flags |= CLAP_PARAM_IS_READONLY;
    if (index == PluginParameterBypass) info->flags |= CLAP_PARAM_IS_BYPASS;
    std::snprintf(info->name, sizeof info->name, "%s", p.name);
    info->min_value = 0;
    // Choices count from 0, so a parameter with 4 of them runs from 0 to 3. The lost count has no
    // list of choices and gets the full range of 32 bits.
    info->max_value = index == PluginParameterLost ? 4294967295.0 : p.count - 1;
    info->default_value = index == PluginParameterUserMap ? UserMapNoneSaved : 0;
    return true;
}

bool parameterValue(const clap_plugin_t *plugin, clap_id id, double *value) {
    if (id >= kPluginParameterCount) return false;
    *value = pluginParameter(of(plugin).engine, static_cast<int>(id));
    return true;
}

bool valueToText(const clap_plugin_t *plugin, clap_id id, double value, char *text, uint32_t size) {
    if (id >= kPluginParameterCount || size == 0) return false;
    // Rounds to the nearest choice: 1.9999 becomes 2, where a plain cast would give 1.
    int choice = static_cast<int>(value + 0.5);
    // The fuller status text fits only the status the engine has now. A host may ask for the text
    // of any value, and the others get their plain label.
    if (id == PluginParameterUserMap && choice == of(plugin).engine.userStatus.load())
        userMapStatusText(of(plugin).engine, text, static_cast<int>(size));
    else
        pluginChoiceLabel(static_cast<int>(id), choice, text, static_cast<int>(size));
    return true;
}

// Turns typed text into a choice. Text that names none gives false and leaves value as it was.
bool textToValue(const clap_plugin_t *, clap_id id, const char *text, double *value) {
    if (id >= kPluginParameterCount) return false;
    int choice = pluginChoiceOf(static_cast<int>(id), text);
    if (choice < 0) return false;
    *value = choice;
    return true;
}

// Does the parameter half of a cycle, without notes, for when the host is not calling process. A
// Reload set here asks for the main thread just as in process, and out may be null.
void flush(const clap_plugin_t *plugin, const clap_input_events_t *in,
           const clap_output_events_t *out) {
    takeParameters(of(plugin), in);
    askMainThread(of(plugin));
    if (out) tellChanges(of(plugin), out, 0);
}

const clap_plugin_params_t kParams = {parameterCount, parameterInfo, parameterValue,
                                      valueToText,    textToValue,   flush};

// --- State ----------------------------------------------------------------------

bool saveState(const clap_plugin_t *plugin, const clap_ostream_t *stream) {
    // The same limit as in loadState, so a state that fits here is not refused there for its
    // length.
    std::string text(kUserTextMax + 256, '\0');
    int n = writePluginState(of(plugin).engine, &text[0], text.size());
    if (n < 0) return false;
    for (int at = 0; at < n;) {
        // A stream may take less than it is offered, so the rest is offered again: of 5000 bytes a
        // host may take 4096, then 904. Zero counts as failure too, or the loop would never end.
        int64_t wrote = stream->write(stream, text.data() + at, static_cast<uint64_t>(n - at));
        if (wrote <= 0) return false;
        at += static_cast<int>(wrote);
    }
    return true;
}

// Gathers the whole stream before the engine sees any of it, so a read error or an overlong state
// leaves the engine as it was.
bool loadState(const clap_plugin_t *plugin, const clap_istream_t *stream) {
    std::string text;
    char buffer[4096];
    for (;;) {
        int64_t got = stream->read(stream, buffer, sizeof buffer);
        if (got < 0) return false;
        if (got == 0) break;
        text.append(buffer, static_cast<size_t>(got));
        // Checked after each piece, so a stream without end is given up at most one buffer past
        // the limit.
        if (text.size() > kUserTextMax + 256) return false;
    }
    return readPluginState(of(plugin).engine, text.data(), text.size());
}

const clap_plugin_state_t kState = {saveState, loadState};

// --- The plugin -------------------------------------------------------------------

bool init(const clap_plugin_t *) {
    return true;
}

// Frees the whole Instance, the clap_plugin_t in it included, so the host's pointer is dead
// afterwards.
void destroy(const clap_plugin_t *plugin) {
    delete &of(plugin);
}

// The sample rate and the frame limits are not used, as events are placed by frame number and no
// audio is made.
bool activate(const clap_plugin_t *plugin, double, uint32_t, uint32_t) {
    activatePluginEngine(of(plugin).engine);
    return true;
}

void deactivate(const clap_plugin_t *plugin) {
    deactivatePluginEngine(of(plugin).engine);
}

bool startProcessing(const clap_plugin_t *) {
    return true;
}
void stopProcessing(const clap_plugin_t *) {}
void reset(const clap_plugin_t *) {}

// The map file read again, here where the plugin may wait; the project has
// changed, so the host is told its state is not saved.
void onMainThread(const clap_plugin_t *plugin) {
    Instance &in = of(plugin);
    // Cleared before the reload is taken. The other way round, a Reload set in between would find
    // the flag still up, ask for nothing and wait in vain.
    in.callbackAsked.store(false);
    // A host may run this without a Reload pending; then the map is not read and the project not
    // marked as changed.
    if (!takeUserMapReload(in.engine)) return;
    reloadUserMap(in.engine, nullptr);
    // Host extensions are optional, so the function that gives them, the extension and its member
    // are each checked before use.
    auto state = static_cast<const clap_host_state_t *>(
        in.host->get_extension ? in.host->get_extension(in.host, CLAP_EXT_STATE) : nullptr);
    if (state && state->mark_dirty) state->mark_dirty(in.host);
    // The host shows Reload map back at Ready at the next process or flush.
    auto params = static_cast<const clap_host_params_t *>(
        in.host->get_extension ? in.host->get_extension(in.host, CLAP_EXT_PARAMS) : nullptr);
    if (params && params->request_flush) params->request_flush(in.host);
}

// Null tells the host that the plugin lacks an extension. The tables returned are constants,
// shared by all instances.
const void *extension(const clap_plugin_t *, const char *id) {
    if (std::strcmp(id, CLAP_EXT_NOTE_PORTS) == 0) return &kNotePorts;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kParams;
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kState;
    return nullptr;
}

// --- Factory and entry --------------------------------------------------------------

uint32_t pluginCount(const clap_plugin_factory_t *) {
    return 1;
}

const clap_plugin_descriptor_t *descriptorAt(const clap_plugin_factory_t *, uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

// Makes an Instance for the one id there is, or returns null. The host owns the result until it
// calls destroy. The host pointer is only kept here, and its extensions are first asked for in
// onMainThread.
const clap_plugin_t *create(const clap_plugin_factory_t *, const clap_host_t *host,
                            const char *id) {
    if (!id || std::strcmp(id, NOTEFLIP_CLAP_ID) != 0) return nullptr;
    if (!clap_version_is_compatible(host->clap_version)) return nullptr;
    // nothrow, because an exception must not cross the C interface into the host.
    Instance *in = new (std::nothrow) Instance();
    if (!in) return nullptr;
    // Filled by position, so the order must be that of clap_plugin_t: descriptor, plugin_data,
    // then the functions.
    in->plugin = {
        &kDescriptor,   in,    init,    destroy,   activate,    deactivate, startProcessing,
        stopProcessing, reset, process, extension, onMainThread};
    in->host = host;
    startPluginEngine(in->engine);
    // Read after startPluginEngine, so the status found at the start counts as told and only later
    // changes are sent.
    in->statusTold = in->engine.userStatus.load();
    in->reloadTold = 0;
    in->callbackAsked.store(false);
    return &in->plugin;
}

const clap_plugin_factory_t kFactory = {pluginCount, descriptorAt, create};

bool entryInit(const char *) {
    return true;
}
void entryDeinit() {}

// The host asks by factory id, and null says that a kind of factory is not offered.
const void *factory(const char *id) {
    return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

} // namespace

// The one symbol a host looks up by name in the module. extern "C" keeps the name plain and also
// gives this const object external linkage, which C++ would otherwise deny it.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {CLAP_VERSION_INIT, entryInit,
                                                               entryDeinit, factory};
