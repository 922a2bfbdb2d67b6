// NOTEFLIP as an LV2 plugin, written on LV2's own C interface: an atom
// sequence in and out, the parameters as control ports, a bypass on the
// port designated lv2:enabled, and the user's map in the state. Every event
// goes through runPluginCycle; this file only translates. The turtle that
// describes the ports is written by lv2_turtle.cpp from the same tables.
#include "plugin/lv2_ports.h"
#include "plugin/plugin_engine.h"
#include "plugin/plugin_ids.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

namespace {

struct Urids {
    LV2_URID midiEvent, sequence, string, object, blank, position, speed, userMap;
};

// The input sequence read by index, walked once from its start for each
// pass over it.
struct Input {
    const LV2_Atom_Sequence *sequence;
    const Urids *urids;
    uint32_t count;
    uint32_t index;
    const LV2_Atom_Event *at;
};

// The output sequence being written, with its capacity as the host gave it.
struct Output {
    LV2_Atom_Sequence *sequence;
    uint32_t capacity; // of the body
    const Urids *urids;
};

struct Instance {
    Urids urids;
    const float *controls[kLv2ControlPorts];
    float *told[kLv2ToldPorts];
    const LV2_Atom_Sequence *in;
    LV2_Atom_Sequence *out;
    bool playing;
    PluginEngine engine;
};

uint32_t inputCount(void *input) {
    return static_cast<Input *>(input)->count;
}

bool readInput(void *input, uint32_t index, LiveEvent &ev) {
    Input &in = *static_cast<Input *>(input);
    if (index >= in.count) return false;
    if (index < in.index || !in.at) {
        in.index = 0;
        in.at = lv2_atom_sequence_begin(&in.sequence->body);
    }
    for (; in.index < index; ++in.index)
        in.at = lv2_atom_sequence_next(in.at);
    if (in.at->body.type != in.urids->midiEvent || in.at->body.size == 0) return false;
    ev.frame = static_cast<uint32_t>(in.at->time.frames);
    ev.bytes = reinterpret_cast<const unsigned char *>(in.at + 1);
    ev.size = in.at->body.size;
    return true;
}

size_t eventCost(size_t size) {
    return lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event) + size));
}

bool writeOutput(void *output, uint32_t frame, const unsigned char *bytes, size_t size) {
    Output &out = *static_cast<Output *>(output);
    uint32_t used = out.sequence->atom.size - static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body));
    size_t cost = eventCost(size);
    if (cost > out.capacity - used) return false;
    auto *ev = lv2_atom_sequence_end(&out.sequence->body, out.sequence->atom.size);
    ev->time.frames = frame;
    ev->body.type = out.urids->midiEvent;
    ev->body.size = static_cast<uint32_t>(size);
    std::memcpy(ev + 1, bytes, size);
    out.sequence->atom.size += static_cast<uint32_t>(cost);
    return true;
}

const LivePorts kPorts = {inputCount, readInput, writeOutput};

// The transport's state from the host's time:Position objects in the
// input, the last of the cycle; false when the cycle has none.
bool transportOf(Instance &in, bool &playing) {
    bool known = false;
    LV2_ATOM_SEQUENCE_FOREACH(in.in, ev) {
        if (ev->body.type != in.urids.object && ev->body.type != in.urids.blank) continue;
        auto *object = reinterpret_cast<const LV2_Atom_Object *>(&ev->body);
        if (object->body.otype != in.urids.position) continue;
        const LV2_Atom *speed = nullptr;
        lv2_atom_object_get(object, in.urids.speed, &speed, 0);
        if (speed && speed->size >= sizeof(float)) {
            playing = reinterpret_cast<const LV2_Atom_Float *>(speed)->body != 0.0f;
            known = true;
        }
    }
    return known;
}

void takeControls(Instance &in) {
    for (int i = 0; i < kLv2ControlPorts; ++i) {
        if (!in.controls[i]) continue;
        float value = *in.controls[i];
        if (i == PluginParameterBypass) value = value > 0.5f ? 0.0f : 1.0f; // lv2:enabled
        setPluginParameter(in.engine, i, value);
    }
}

void run(LV2_Handle handle, uint32_t) {
    Instance &in = *static_cast<Instance *>(handle);
    if (!in.in || !in.out) return;
    takeControls(in);
    uint32_t capacity = in.out->atom.size;
    in.out->atom.type = in.urids.sequence;
    in.out->atom.size = sizeof(LV2_Atom_Sequence_Body);
    in.out->body.unit = 0;
    in.out->body.pad = 0;
    Input input = {in.in, &in.urids, 0, 0, nullptr};
    LV2_ATOM_SEQUENCE_FOREACH(in.in, ev) {
        (void)ev;
        ++input.count;
    }
    uint32_t body = capacity > sizeof(LV2_Atom_Sequence_Body)
                        ? capacity - static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body))
                        : 0;
    Output output = {in.out, body, &in.urids};
    PluginOutput out = {&kPorts, &input, &output, body, eventCost, nullptr};
    bool playing = in.playing;
    bool known = transportOf(in, playing);
    if (known) in.playing = playing;
    runPluginCycle(in.engine, out, playing, known);
    if (in.told[0]) *in.told[0] = static_cast<float>(in.engine.lost.load());
    if (in.told[1]) *in.told[1] = static_cast<float>(in.engine.userStatus.load());
}

void connect(LV2_Handle handle, uint32_t port, void *data) {
    Instance &in = *static_cast<Instance *>(handle);
    if (port == kLv2PortEventsIn)
        in.in = static_cast<const LV2_Atom_Sequence *>(data);
    else if (port == kLv2PortEventsOut)
        in.out = static_cast<LV2_Atom_Sequence *>(data);
    else if (port >= kLv2PortFirstControl && port < kLv2PortFirstControl + kLv2ControlPorts)
        in.controls[port - kLv2PortFirstControl] = static_cast<const float *>(data);
    else if (port >= kLv2PortFirstTold && port < kLv2PortFirstTold + kLv2ToldPorts)
        in.told[port - kLv2PortFirstTold] = static_cast<float *>(data);
}

LV2_Handle instantiate(const LV2_Descriptor *, double, const char *,
                       const LV2_Feature *const *features) {
    const LV2_URID_Map *map = nullptr;
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map *>(features[i]->data);
    if (!map) return nullptr; // the turtle requires it
    Instance *in = new (std::nothrow) Instance();
    if (!in) return nullptr;
    auto urid = [map](const char *uri) { return map->map(map->handle, uri); };
    in->urids = {
        urid(LV2_MIDI__MidiEvent), urid(LV2_ATOM__Sequence),
        urid(LV2_ATOM__String),    urid(LV2_ATOM__Object),
        urid(LV2_ATOM__Blank),     urid(LV2_TIME__Position),
        urid(LV2_TIME__speed),     urid(NOTEFLIP_LV2_STATE_PREFIX NOTEFLIP_STATE_USER_MAP)};
    startPluginEngine(in->engine);
    return in;
}

void activate(LV2_Handle handle) {
    activatePluginEngine(static_cast<Instance *>(handle)->engine);
}

void deactivate(LV2_Handle handle) {
    deactivatePluginEngine(static_cast<Instance *>(handle)->engine);
}

void cleanup(LV2_Handle handle) {
    delete static_cast<Instance *>(handle);
}

// --- State: the user's map as its text; the parameters are the ports' -------------

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature *const *) {
    Instance &in = *static_cast<Instance *>(handle);
    const char *text = in.engine.userText;
    return store(state, in.urids.userMap, text, std::strlen(text) + 1, in.urids.string,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A state without a map, or with a mistake in it, restores too: the
// built-in map plays, and the Your map port says why.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature *const *) {
    Instance &in = *static_cast<Instance *>(handle);
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void *value = retrieve(state, in.urids.userMap, &size, &type, &flags);
    const char *text = value ? static_cast<const char *>(value) : "";
    if (!value) size = 0;
    while (size > 0 && text[size - 1] == '\0')
        --size;
    return setUserMapText(in.engine, text, size) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kState = {save, restore};

const void *extensionData(const char *uri) {
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &kState : nullptr;
}

const LV2_Descriptor kDescriptor = {NOTEFLIP_LV2_URI, instantiate, connect,      activate, run,
                                    deactivate,       cleanup,     extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
