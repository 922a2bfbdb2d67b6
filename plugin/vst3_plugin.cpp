// NOTEFLIP as a VST3 plugin, written on the VST3 ABI as the travesty headers
// (Debian's dpf-source) give it: one component that is its own processor
// and edit controller, with one event bus in and one out. Every event goes
// through runPluginCycle; this file only translates.
//
// VST3 hands notes, polyphonic pressure and sysex over as events, but
// controllers, pitch bends, channel pressure and program changes only as
// changes of parameters the plugin maps them to (IMidiMapping). Those
// parameters are not listed among the plugin's own: a host asks the mapping
// for their ids, and nothing else shows them. The cycle's events and those
// changes are merged back into one stream in time order; on the way out
// they go as legacy MIDI controller events, whose values are MIDI's own.
#include "noteflip_version.h"
#include "plugin/plugin_engine.h"
#include "plugin/plugin_ids.h"
#include "store/midi_status.h"

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#if defined(_WIN32)
#define NOTEFLIP_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define NOTEFLIP_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// The results that are HRESULTs on Windows, as the int they are there.
constexpr v3_result asResult(long long code) {
    return static_cast<v3_result>(static_cast<uint32_t>(code));
}
constexpr v3_result kOk = V3_OK;
constexpr v3_result kNotImplemented = asResult(V3_NOT_IMPLEMENTED);
constexpr v3_result kInvalidArgument = asResult(V3_INVALID_ARG);
constexpr v3_result kInternalError = asResult(V3_INTERNAL_ERR);
constexpr v3_result kNoInterface = asResult(V3_NO_INTERFACE);
constexpr v3_result kNoMemory = asResult(V3_NOMEM);

const v3_tuid kClassId = {NOTEFLIP_VST3_CLASS_BYTES};

// The mapped MIDI parameters: 131 a channel (controllers 0-127, channel
// pressure 128, pitch bend 129, program change 130), from kMidiBase on.
constexpr v3_param_id kMidiBase = 0x10000;
constexpr int kMidiPerChannel = 131;
constexpr int kMidiParameters = kNoteMapChannels * kMidiPerChannel;
constexpr int kPressure = 128, kBend = 129, kProgram = 130;

// The framework-built module of 0.9.4 listed 2,080 hidden parameters first,
// ids 0-2079, for the controllers, pressure and bends of 16 channels.
constexpr v3_param_id kEarlierHiddenIds = 16 * 130;

// The parameters' ids, by PluginParameter. Map, Key and Bends keep the ids
// that module gave them, right after its hidden ones: the automation lanes
// of a project saved with it name them. Those added since follow them. None
// is one of the hidden ids, so that a lane of one of those attaches to
// nothing, and none reaches the mapped MIDI parameters.
constexpr v3_param_id kParameterIds[kPluginParameterCount] = {2080, 2081, 2082, 2083,
                                                              2084, 2085, 2086, 2087};

constexpr bool idsCollideWithNothing() {
    for (int i = 0; i < kPluginParameterCount; ++i) {
        if (kParameterIds[i] < kEarlierHiddenIds || kParameterIds[i] >= kMidiBase) return false;
        for (int j = 0; j < i; ++j)
            if (kParameterIds[j] == kParameterIds[i]) return false;
    }
    return true;
}
static_assert(idsCollideWithNothing(), "a parameter id taken twice, or the earlier releases' own");

// The PluginParameter of a host's id; -1 for a mapped MIDI one or another.
int parameterOf(v3_param_id id) {
    for (int i = 0; i < kPluginParameterCount; ++i)
        if (kParameterIds[i] == id) return i;
    return -1;
}

// The lost events are told up to this count.
constexpr int kLostMost = 1000000;

void utf16(int16_t *out, int size, const char *text) {
    int i = 0;
    for (; i < size - 1 && text[i]; ++i)
        out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
}

bool sameId(const v3_tuid a, const v3_tuid b) {
    return std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

struct Instance;

// One COM interface of the instance: its table and the instance.
template <class Table> struct Face {
    const Table *table;
    Instance *owner;
};

// --- The cycle's input: the event list and the mapped parameters' points ---

struct MidiQueue {
    v3_param_value_queue **queue;
    int channel, kind; // kind: a controller number, or kPressure, kBend, kProgram
    int32_t points, next;
};

struct Input {
    v3_event_list **events;
    int32_t eventCount, nextEvent;
    MidiQueue queues[kMidiParameters];
    int queueCount;
    uint32_t total, index;
    int32_t floor; // the frame of the last event of the merged stream
    unsigned char bytes[3];
};

int32_t eventCount(v3_event_list **list) {
    return list ? static_cast<int32_t>(
                      (*reinterpret_cast<v3_event_list_cpp **>(list))->list.get_event_count(list))
                : 0;
}

bool eventAt(v3_event_list **list, int32_t index, v3_event &e) {
    return (*reinterpret_cast<v3_event_list_cpp **>(list))->list.get_event(list, index, &e) ==
           V3_OK;
}

bool pointAt(v3_param_value_queue **queue, int32_t index, int32_t &offset, double &value) {
    return (*reinterpret_cast<v3_param_value_queue_cpp **>(queue))
               ->queue.get_point(queue, index, &offset, &value) == V3_OK;
}

int channelMessageOf(const v3_event &e, unsigned char *b, const unsigned char *&bytes,
                     size_t &size) {
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v * 127) & 0x7F); };
    bytes = b;
    size = 3;
    switch (e.type) {
    case V3_EVENT_NOTE_ON:
        b[0] = channelStatus(kNoteOn, e.note_on.channel);
        b[1] = static_cast<unsigned char>(e.note_on.pitch & 0x7F);
        b[2] = byte(e.note_on.velocity);
        return 1;
    case V3_EVENT_NOTE_OFF:
        b[0] = channelStatus(kNoteOff, e.note_off.channel);
        b[1] = static_cast<unsigned char>(e.note_off.pitch & 0x7F);
        b[2] = byte(e.note_off.velocity);
        return 1;
    case V3_EVENT_POLY_PRESSURE:
        b[0] = channelStatus(kKeyPressure, e.poly_pressure.channel);
        b[1] = static_cast<unsigned char>(e.poly_pressure.pitch & 0x7F);
        b[2] = byte(e.poly_pressure.pressure);
        return 1;
    case V3_EVENT_DATA:
        if (e.data.type != 0 || !e.data.bytes || e.data.size == 0) return 0; // sysex only
        bytes = e.data.bytes;
        size = e.data.size;
        return 1;
    default: return 0;
    }
}

void midiOfPoint(const MidiQueue &q, double value, unsigned char *b, size_t &size) {
    size = 3;
    if (q.kind == kBend) {
        int v = static_cast<int>(std::lround(value * 16383));
        v = v < 0 ? 0 : v > 16383 ? 16383 : v;
        b[0] = channelStatus(kPitchBend, q.channel);
        b[1] = static_cast<unsigned char>(v & 0x7F);
        b[2] = static_cast<unsigned char>(v >> 7);
        return;
    }
    int v = static_cast<int>(std::lround(value * 127));
    v = v < 0 ? 0 : v > 127 ? 127 : v;
    if (q.kind == kPressure || q.kind == kProgram) {
        b[0] = channelStatus(q.kind == kPressure ? kChannelPressure : kProgramChange, q.channel);
        b[1] = static_cast<unsigned char>(v);
        size = 2;
        return;
    }
    b[0] = channelStatus(kControlChange, q.channel);
    b[1] = static_cast<unsigned char>(q.kind);
    b[2] = static_cast<unsigned char>(v);
}

void rewind(Input &in) {
    in.nextEvent = 0;
    for (int i = 0; i < in.queueCount; ++i)
        in.queues[i].next = 0;
    in.index = 0;
    in.floor = 0;
}

uint32_t inputCount(void *input) {
    return static_cast<Input *>(input)->total;
}

int32_t notBefore(int32_t offset, int32_t floor) {
    return offset < floor ? floor : offset;
}

// The next of the merged stream: the earliest head of the event list and
// the queues, the event list first at one offset. A host may give an event
// earlier than the one before it (Ardour 7 gives system exclusive frame 0,
// after the cycle's other events): it goes at the frame of the last event
// out, as the output must stay in time order.
bool readNext(Input &in, LiveEvent &ev) {
    int32_t best = INT32_MAX;
    int from = -2; // -1: the event list
    v3_event e{};
    if (in.nextEvent < in.eventCount && eventAt(in.events, in.nextEvent, e)) {
        best = notBefore(e.sample_offset, in.floor);
        from = -1;
    }
    double value = 0, bestValue = 0;
    for (int i = 0; i < in.queueCount; ++i) {
        MidiQueue &q = in.queues[i];
        int32_t offset = 0;
        if (q.next < q.points && pointAt(q.queue, q.next, offset, value) &&
            notBefore(offset, in.floor) < best) {
            best = notBefore(offset, in.floor);
            bestValue = value;
            from = i;
        }
    }
    if (from == -2) return false;
    in.floor = best;
    ev.frame = static_cast<uint32_t>(best < 0 ? 0 : best);
    if (from == -1) {
        ++in.nextEvent;
        return channelMessageOf(e, in.bytes, ev.bytes, ev.size) != 0;
    }
    ++in.queues[from].next;
    midiOfPoint(in.queues[from], bestValue, in.bytes, ev.size);
    ev.bytes = in.bytes;
    return true;
}

bool readInput(void *input, uint32_t index, LiveEvent &ev) {
    Input &in = *static_cast<Input *>(input);
    if (index == 0 || index < in.index) rewind(in);
    // Events the stream skips (note expressions and the like) still count.
    while (in.index < index) {
        LiveEvent skipped;
        readNext(in, skipped);
        ++in.index;
    }
    ++in.index;
    return readNext(in, ev);
}

// --- The output ----------------------------------------------------------------

bool addEvent(v3_event_list **list, v3_event &e) {
    return list &&
           (*reinterpret_cast<v3_event_list_cpp **>(list))->list.add_event(list, &e) == V3_OK;
}

bool writeOutput(void *output, uint32_t frame, const unsigned char *b, size_t size) {
    auto list = static_cast<v3_event_list **>(output);
    v3_event e;
    std::memset(&e, 0, sizeof e);
    e.sample_offset = static_cast<int32_t>(frame);
    if (b[0] == kSysExStatus) {
        e.type = V3_EVENT_DATA;
        e.data.type = 0; // sysex
        e.data.size = static_cast<uint32_t>(size);
        e.data.bytes = b; // the input's, valid through the process call
        return addEvent(list, e);
    }
    if (size < 2 || !isChannelStatus(b[0])) return false; // no VST3 event carries it
    int16_t channel = static_cast<int16_t>(statusChannel(b[0]));
    MessageKind kind = statusKind(b[0]);
    if ((kind == MessageKind::NoteOff || kind == MessageKind::NoteOn ||
         kind == MessageKind::KeyPressure) &&
        size < 3)
        return false;
    switch (kind) {
    case MessageKind::NoteOff:
    case MessageKind::NoteOn:
        if (kind == MessageKind::NoteOn) {
            e.type = V3_EVENT_NOTE_ON;
            e.note_on = {channel, b[1], 0.0f, b[2] / 127.0f, 0, -1};
        } else {
            e.type = V3_EVENT_NOTE_OFF;
            e.note_off = {channel, b[1], b[2] / 127.0f, -1, 0.0f};
        }
        return addEvent(list, e);
    case MessageKind::KeyPressure:
        e.type = V3_EVENT_POLY_PRESSURE;
        e.poly_pressure = {channel, b[1], b[2] / 127.0f, -1};
        return addEvent(list, e);
    default: break;
    }
    e.type = V3_EVENT_LEGACY_MIDI_CC_OUT;
    e.midi_cc_out.channel = static_cast<int8_t>(channel);
    if (kind == MessageKind::ControlChange) {
        e.midi_cc_out.cc_number = b[1];
        e.midi_cc_out.value = static_cast<int8_t>(size > 2 ? b[2] : 0);
    } else if (kind == MessageKind::ProgramChange || kind == MessageKind::ChannelPressure) {
        e.midi_cc_out.cc_number = kind == MessageKind::ProgramChange ? kProgram : kPressure;
        e.midi_cc_out.value = static_cast<int8_t>(b[1]);
    } else { // a pitch bend, least significant seven bits first
        e.midi_cc_out.cc_number = kBend;
        e.midi_cc_out.value = static_cast<int8_t>(b[1]);
        e.midi_cc_out.value2 = static_cast<int8_t>(size > 2 ? b[2] : 0);
    }
    return addEvent(list, e);
}

const LivePorts kPorts = {inputCount, readInput, writeOutput};

// --- The instance -----------------------------------------------------------------

struct Instance {
    Face<v3_component_cpp> component;
    Face<v3_audio_processor_cpp> processor;
    Face<v3_edit_controller_cpp> controller;
    Face<v3_midi_mapping_cpp> mapping;
    Face<v3_process_context_requirements_cpp> requirements;
    std::atomic<uint32_t> references;
    v3_component_handler **handler;
    PluginEngine engine;
    Input input;
    unsigned lostTold;
    int statusTold;
    // The controller's reads of the map on Reload map, and their count at
    // the processor's last cycle.
    std::atomic<unsigned> readsOnMain;
    unsigned readsSeen;
    bool tellStatus; // Your map told again, for the main thread to read the map
};

Instance &of(void *self) {
    return *static_cast<Face<void> *>(self)->owner;
}

v3_result queryInterface(void *self, const v3_tuid iid, void **object);

uint32_t ref(void *self) {
    return ++of(self).references;
}

uint32_t unref(void *self) {
    Instance &in = of(self);
    uint32_t left = --in.references;
    if (left == 0) delete &in;
    return left;
}

v3_result initialize(void *, v3_funknown **) {
    return V3_OK;
}
v3_result terminate(void *) {
    return V3_OK;
}

// --- IComponent ---

v3_result controllerClassId(void *, v3_tuid) {
    return kNotImplemented; // the component is its own controller
}
v3_result setIoMode(void *, int32_t) {
    return V3_OK;
}
int32_t busCount(void *, int32_t media, int32_t) {
    return media == V3_EVENT ? 1 : 0;
}
v3_result busInfo(void *, int32_t media, int32_t direction, int32_t index, v3_bus_info *info) {
    if (media != V3_EVENT || index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    info->media_type = V3_EVENT;
    info->direction = direction;
    info->channel_count = kNoteMapChannels;
    utf16(info->bus_name, 128, direction == V3_INPUT ? "MIDI in" : "MIDI out");
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}
v3_result routingInfo(void *, v3_routing_info *, v3_routing_info *) {
    return kNotImplemented;
}
v3_result activateBus(void *, int32_t, int32_t, int32_t, v3_bool) {
    return V3_OK;
}
v3_result setActive(void *self, v3_bool state) {
    if (state)
        activatePluginEngine(of(self).engine);
    else
        deactivatePluginEngine(of(self).engine);
    return V3_OK;
}

v3_result streamWrite(v3_bstream **stream, const char *data, int32_t size) {
    auto s = *reinterpret_cast<v3_funknown **>(stream);
    auto write = reinterpret_cast<const v3_bstream *>(reinterpret_cast<const char *>(s) +
                                                      sizeof(v3_funknown))
                     ->write;
    for (int32_t at = 0; at < size;) {
        int32_t wrote = 0;
        if (write(stream, const_cast<char *>(data + at), size - at, &wrote) != V3_OK || wrote <= 0)
            return kInternalError;
        at += wrote;
    }
    return V3_OK;
}

v3_result setState(void *self, v3_bstream **stream) {
    if (!stream) return kInvalidArgument;
    auto s = *reinterpret_cast<v3_funknown **>(stream);
    auto read = reinterpret_cast<const v3_bstream *>(reinterpret_cast<const char *>(s) +
                                                     sizeof(v3_funknown))
                    ->read;
    std::string text;
    char buffer[4096];
    for (;;) {
        int32_t got = 0;
        if (read(stream, buffer, sizeof buffer, &got) != V3_OK || got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > kUserTextMax + 256) return kInvalidArgument;
    }
    return readPluginState(of(self).engine, text.data(), text.size()) ? kOk : kInvalidArgument;
}

v3_result getState(void *self, v3_bstream **stream) {
    if (!stream) return kInvalidArgument;
    std::string text(kUserTextMax + 256, '\0');
    int n = writePluginState(of(self).engine, &text[0], text.size());
    return n < 0 ? kInternalError : streamWrite(stream, text.data(), n);
}

// --- IAudioProcessor ---

v3_result setBusArrangements(void *, v3_speaker_arrangement *, int32_t inputs,
                             v3_speaker_arrangement *, int32_t outputs) {
    return inputs == 0 && outputs == 0 ? V3_OK : V3_FALSE;
}
v3_result busArrangement(void *, int32_t, int32_t, v3_speaker_arrangement *) {
    return kInvalidArgument;
}
v3_result canProcessSampleSize(void *, int32_t) {
    return V3_OK;
}
uint32_t latency(void *) {
    return 0;
}
v3_result setupProcessing(void *, v3_process_setup *) {
    return V3_OK;
}
v3_result setProcessing(void *, v3_bool) {
    return V3_OK;
}
uint32_t tail(void *) {
    return 0;
}

int32_t changeCount(v3_param_changes **changes) {
    return changes ? (*reinterpret_cast<v3_param_changes_cpp **>(changes))
                         ->changes.get_param_count(changes)
                   : 0;
}

v3_param_value_queue **changeAt(v3_param_changes **changes, int32_t index) {
    return (*reinterpret_cast<v3_param_changes_cpp **>(changes))
        ->changes.get_param_data(changes, index);
}

int plainOf(int parameter, double normalised) {
    int most =
        parameter == PluginParameterLost ? kLostMost : kPluginParameterInfo[parameter].count - 1;
    int v = static_cast<int>(std::lround(normalised * most));
    return v < 0 ? 0 : v > most ? most : v;
}

// Reload map in the processor's input. A host sends an edit in its editor
// to the controller too, which has then read the map on the main thread: a
// read there since the last cycle was this edit's. Otherwise the trigger is
// left for the main thread, prompted by Your map told again, which hosts
// hand to the controller there; no file is read on the audio thread.
void askReload(Instance &in, v3_param_value_queue **queue, int32_t points) {
    int32_t offset = 0;
    double value = 0;
    if (!pointAt(queue, points - 1, offset, value) || plainOf(PluginParameterReload, value) != 1)
        return;
    if (in.readsOnMain.load() != in.readsSeen) return;
    setPluginParameter(in.engine, PluginParameterReload, 1);
    in.tellStatus = true;
}

// The plugin's own parameters at their last point; the mapped MIDI ones
// listed for the merge.
void takeChanges(Instance &in, v3_param_changes **changes) {
    in.input.queueCount = 0;
    in.tellStatus = false;
    int32_t count = changeCount(changes);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_value_queue **queue = changeAt(changes, i);
        if (!queue) continue;
        auto q = *reinterpret_cast<v3_param_value_queue_cpp **>(queue);
        v3_param_id id = q->queue.get_param_id(queue);
        int32_t points = q->queue.get_point_count(queue);
        if (points <= 0) continue;
        int parameter = parameterOf(id);
        if (parameter >= 0 && parameter < kPluginControls) {
            int32_t offset = 0;
            double value = 0;
            if (pointAt(queue, points - 1, offset, value))
                setPluginParameter(in.engine, parameter,
                                   value * (kPluginParameterInfo[parameter].count - 1));
        } else if (parameter == PluginParameterReload) {
            askReload(in, queue, points);
        } else if (id >= kMidiBase && id < kMidiBase + kMidiParameters &&
                   in.input.queueCount < kMidiParameters) {
            int n = static_cast<int>(id - kMidiBase);
            in.input.queues[in.input.queueCount++] = {queue, n / kMidiPerChannel,
                                                      n % kMidiPerChannel, points, 0};
        }
    }
}

void tellParameter(v3_param_changes **out, int parameter, double normalised, int32_t offset) {
    if (!out) return;
    int32_t index = 0;
    v3_param_id id = kParameterIds[parameter];
    v3_param_value_queue **queue =
        (*reinterpret_cast<v3_param_changes_cpp **>(out))->changes.add_param_data(out, &id, &index);
    if (queue)
        (*reinterpret_cast<v3_param_value_queue_cpp **>(queue))
            ->queue.add_point(queue, offset, normalised, &index);
}

double normalisedOf(const Instance &in, int parameter) {
    double plain = pluginParameter(in.engine, parameter);
    if (parameter == PluginParameterLost) return plain >= kLostMost ? 1.0 : plain / kLostMost;
    int most = kPluginParameterInfo[parameter].count - 1;
    return most > 0 ? plain / most : 0.0;
}

v3_result process(void *self, v3_process_data *data) {
    Instance &in = of(self);
    takeChanges(in, data->input_params);
    in.input.events = data->input_events;
    in.input.eventCount = eventCount(data->input_events);
    in.input.total = static_cast<uint32_t>(in.input.eventCount);
    for (int i = 0; i < in.input.queueCount; ++i)
        in.input.total += static_cast<uint32_t>(in.input.queues[i].points);
    rewind(in.input);
    bool known = data->ctx != nullptr;
    bool playing = known && (data->ctx->state & V3_PROCESS_CTX_PLAYING);
    PluginOutput out = {&kPorts, &in.input, data->output_events, SIZE_MAX, nullptr, nullptr};
    runPluginCycle(in.engine, out, playing, known);
    in.readsSeen = in.readsOnMain.load();
    int32_t last = data->nframes > 0 ? data->nframes - 1 : 0;
    unsigned lost = in.engine.lost.load();
    if (lost != in.lostTold) {
        in.lostTold = lost;
        tellParameter(data->output_params, PluginParameterLost,
                      normalisedOf(in, PluginParameterLost), last);
    }
    int status = in.engine.userStatus.load();
    if (status != in.statusTold || in.tellStatus) {
        in.statusTold = status;
        in.tellStatus = false;
        tellParameter(data->output_params, PluginParameterUserMap,
                      normalisedOf(in, PluginParameterUserMap), last);
    }
    return V3_OK;
}

// --- IEditController ---

v3_result setComponentState(void *, v3_bstream **) {
    return V3_OK; // the component's own state, already taken
}
v3_result controllerState(void *, v3_bstream **) {
    return V3_OK;
}
int32_t parameterCount(void *) {
    return kPluginParameterCount;
}

v3_result parameterInfo(void *, int32_t index, v3_param_info *info) {
    if (index < 0 || index >= kPluginParameterCount) return kInvalidArgument;
    const PluginParameterInfo &p = kPluginParameterInfo[index];
    std::memset(info, 0, sizeof *info);
    info->param_id = kParameterIds[index];
    utf16(info->title, 128, p.name);
    utf16(info->short_title, 128, p.name);
    info->step_count = index == PluginParameterLost ? kLostMost : p.count - 1;
    info->default_normalised_value =
        index == PluginParameterUserMap ? 1.0 : 0.0; // no map saved, until one is read
    if (index < kPluginControls)
        info->flags = V3_PARAM_CAN_AUTOMATE |
                      (index == PluginParameterBypass ? V3_PARAM_IS_BYPASS : V3_PARAM_IS_LIST);
    else if (index == PluginParameterReload) // a trigger the user sets, not automated
        info->flags = V3_PARAM_IS_LIST;
    else
        info->flags = V3_PARAM_READ_ONLY | (index == PluginParameterUserMap ? V3_PARAM_IS_LIST : 0);
    return V3_OK;
}

v3_result stringForValue(void *self, v3_param_id id, double normalised, v3_str_128 out) {
    int parameter = parameterOf(id);
    if (parameter < 0) return kInvalidArgument;
    char text[kUserProblemMax + 64];
    int choice = plainOf(parameter, normalised);
    if (parameter == PluginParameterUserMap && choice == of(self).engine.userStatus.load())
        userMapStatusText(of(self).engine, text, sizeof text);
    else
        pluginChoiceLabel(parameter, choice, text, sizeof text);
    utf16(out, 128, text);
    return V3_OK;
}

v3_result valueForString(void *, v3_param_id id, int16_t *input, double *out) {
    int parameter = parameterOf(id);
    if (parameter < 0 || !input) return kInvalidArgument;
    char text[kUserProblemMax];
    int i = 0;
    for (; i < static_cast<int>(sizeof text) - 1 && input[i]; ++i)
        text[i] = input[i] < 128 ? static_cast<char>(input[i]) : '?';
    text[i] = '\0';
    int choice = pluginChoiceOf(parameter, text);
    if (choice < 0) return kInvalidArgument;
    int most = kPluginParameterInfo[parameter].count - 1;
    *out = most > 0 ? static_cast<double>(choice) / most : 0.0;
    return V3_OK;
}

double toPlain(void *, v3_param_id id, double normalised) {
    int parameter = parameterOf(id);
    return parameter >= 0 ? plainOf(parameter, normalised) : normalised;
}

double toNormalised(void *, v3_param_id id, double plain) {
    int parameter = parameterOf(id);
    if (parameter < 0) return plain;
    double most =
        parameter == PluginParameterLost ? kLostMost : kPluginParameterInfo[parameter].count - 1;
    return most > 0 ? plain / most : 0.0;
}

// The host's component handler's table, which travesty gives no C++ shape.
struct ComponentHandler : v3_funknown {
    v3_component_handler handler;
};

// Reload map set in the host's editor, or left by the processor: the
// controller's calls come on the main thread, where the file is read at
// once; the host then reads the trigger back at Ready, and what Your map
// tells.
void reloadFromMainThread(Instance &in) {
    if (!takeUserMapReload(in.engine)) return;
    reloadUserMap(in.engine, nullptr);
    if (in.handler)
        (*reinterpret_cast<ComponentHandler **>(in.handler))
            ->handler.restart_component(in.handler, V3_RESTART_PARAM_VALUES_CHANGED);
}

double parameterNormalised(void *self, v3_param_id id) {
    reloadFromMainThread(of(self));
    int parameter = parameterOf(id);
    return parameter >= 0 ? normalisedOf(of(self), parameter) : 0.0;
}

v3_result setParameterNormalised(void *self, v3_param_id id, double normalised) {
    int parameter = parameterOf(id);
    if (parameter == PluginParameterReload) {
        // Counted first: the processor, given the same edit, leaves it to this read.
        ++of(self).readsOnMain;
        setPluginParameter(of(self).engine, parameter, plainOf(parameter, normalised));
        reloadFromMainThread(of(self));
        return V3_OK;
    }
    reloadFromMainThread(of(self));                                  // a trigger the processor left
    if (parameter < 0 || parameter >= kPluginControls) return V3_OK; // told only, or MIDI
    setPluginParameter(of(self).engine, parameter, plainOf(parameter, normalised));
    return V3_OK;
}

v3_result setHandler(void *self, v3_component_handler **handler) {
    of(self).handler = handler;
    return V3_OK;
}

v3_plugin_view **createView(void *, const char *) {
    return nullptr; // the host's own editor shows the parameters
}

// --- IMidiMapping, IProcessContextRequirements ---

v3_result controllerAssignment(void *, int32_t bus, int16_t channel, int16_t cc, v3_param_id *id) {
    if (bus != 0 || channel < 0 || channel >= kNoteMapChannels || cc < 0 || cc >= kMidiPerChannel)
        return V3_FALSE;
    *id = kMidiBase + static_cast<v3_param_id>(channel * kMidiPerChannel + cc);
    return V3_OK;
}

uint32_t contextNeeds(void *) {
    return V3_PROCESS_CTX_NEED_TRANSPORT_STATE;
}

const v3_component_cpp kComponent = {{queryInterface, ref, unref},
                                     {initialize, terminate},
                                     {controllerClassId, setIoMode, busCount, busInfo, routingInfo,
                                      activateBus, setActive, setState, getState}};
const v3_audio_processor_cpp kProcessor = {{queryInterface, ref, unref},
                                           {setBusArrangements, busArrangement,
                                            canProcessSampleSize, latency, setupProcessing,
                                            setProcessing, process, tail}};
const v3_edit_controller_cpp kController = {
    {queryInterface, ref, unref},
    {initialize, terminate},
    {setComponentState, controllerState, controllerState, parameterCount, parameterInfo,
     stringForValue, valueForString, toPlain, toNormalised, parameterNormalised,
     setParameterNormalised, setHandler, createView}};
const v3_midi_mapping_cpp kMapping = {{queryInterface, ref, unref}, {controllerAssignment}};
const v3_process_context_requirements_cpp kRequirements = {{queryInterface, ref, unref},
                                                           {contextNeeds}};

v3_result queryInterface(void *self, const v3_tuid iid, void **object) {
    Instance &in = of(self);
    void *face = nullptr;
    if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_base_iid) ||
        sameId(iid, v3_component_iid))
        face = &in.component;
    else if (sameId(iid, v3_audio_processor_iid))
        face = &in.processor;
    else if (sameId(iid, v3_edit_controller_iid))
        face = &in.controller;
    else if (sameId(iid, v3_midi_mapping_iid))
        face = &in.mapping;
    else if (sameId(iid, v3_process_context_requirements_iid))
        face = &in.requirements;
    *object = face;
    if (!face) return kNoInterface;
    ++in.references;
    return V3_OK;
}

Instance *makeInstance() {
    Instance *in = new (std::nothrow) Instance();
    if (!in) return nullptr;
    in->component = {&kComponent, in};
    in->processor = {&kProcessor, in};
    in->controller = {&kController, in};
    in->mapping = {&kMapping, in};
    in->requirements = {&kRequirements, in};
    in->references = 1;
    in->handler = nullptr;
    in->readsOnMain = 0;
    in->readsSeen = 0;
    in->tellStatus = false;
    startPluginEngine(in->engine);
    in->statusTold = in->engine.userStatus.load();
    return in;
}

// --- The factory ---------------------------------------------------------------------

struct Factory {
    const v3_plugin_factory_cpp *table;
};

v3_result factoryQuery(void *self, const v3_tuid iid, void **object) {
    if (sameId(iid, v3_funknown_iid) || sameId(iid, v3_plugin_factory_iid) ||
        sameId(iid, v3_plugin_factory_2_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
uint32_t factoryRef(void *) {
    return 1; // one for the module's life
}

v3_result factoryInfo(void *, v3_factory_info *info) {
    std::memset(info, 0, sizeof *info);
    std::snprintf(info->vendor, sizeof info->vendor, "%s", NOTEFLIP_PLUGIN_BRAND);
    std::snprintf(info->url, sizeof info->url, "%s", NOTEFLIP_PLUGIN_URL);
    info->flags = 0x10; // unicode
    return V3_OK;
}
int32_t classCount(void *) {
    return 1;
}
v3_result classInfo(void *, int32_t index, v3_class_info *info) {
    if (index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
    info->cardinality = 0x7FFFFFFF;
    std::snprintf(info->category, sizeof info->category, "Audio Module Class");
    std::snprintf(info->name, sizeof info->name, "%s", NOTEFLIP_PLUGIN_NAME);
    return V3_OK;
}
v3_result classInfo2(void *, int32_t index, v3_class_info_2 *info) {
    if (index != 0) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClassId, sizeof(v3_tuid));
    info->cardinality = 0x7FFFFFFF;
    std::snprintf(info->category, sizeof info->category, "Audio Module Class");
    std::snprintf(info->name, sizeof info->name, "%s", NOTEFLIP_PLUGIN_NAME);
    std::snprintf(info->sub_categories, sizeof info->sub_categories, "Fx|Tools");
    std::snprintf(info->vendor, sizeof info->vendor, "%s", NOTEFLIP_PLUGIN_BRAND);
    std::snprintf(info->version, sizeof info->version, "%s", NOTEFLIP_VERSION);
    std::snprintf(info->sdk_version, sizeof info->sdk_version, "VST 3.7");
    return V3_OK;
}
v3_result createInstance(void *, const v3_tuid classId, const v3_tuid iid, void **object) {
    *object = nullptr;
    if (!sameId(classId, kClassId)) return kNoInterface;
    Instance *in = makeInstance();
    if (!in) return kNoMemory;
    v3_result r = queryInterface(&in->component, iid, object);
    unref(&in->component); // the reference the query took is the caller's
    return r;
}
v3_result unicodeInfo(void *, int32_t, v3_class_info_3 *) {
    return kNotImplemented;
}
v3_result hostContext(void *, v3_funknown **) {
    return V3_OK;
}

const v3_plugin_factory_cpp kFactoryTable = {{factoryQuery, factoryRef, factoryRef},
                                             {factoryInfo, classCount, classInfo, createInstance},
                                             {classInfo2},
                                             {unicodeInfo, hostContext}};
Factory factory = {&kFactoryTable};

} // namespace

NOTEFLIP_VST3_EXPORT void *GetPluginFactory() {
    return &factory;
}

#if defined(_WIN32)
NOTEFLIP_VST3_EXPORT bool InitDll() {
    return true;
}
NOTEFLIP_VST3_EXPORT bool ExitDll() {
    return true;
}
#else
NOTEFLIP_VST3_EXPORT bool ModuleEntry(void *) {
    return true;
}
NOTEFLIP_VST3_EXPORT bool ModuleExit() {
    return true;
}
#endif
