// NOTEFLIP as an LV2 plugin, written on LV2's own C interface: an atom
// sequence in and out, the parameters as control ports, a bypass on the
// port designated lv2:enabled, and the user's map in the state. Every event
// goes through runPluginCycle; this file only translates. The turtle that
// describes the ports is written by lv2_turtle.cpp from the same tables.
//
// A map file is read only by the host's worker (the worker extension),
// never in run: for the Map file parameter (a patch:Set the host sends) and
// for the Reload map trigger. Without a worker neither reads anything.
#include "plugin/lv2_ports.h"
#include "plugin/plugin_engine.h"
#include "plugin/plugin_ids.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

struct Urids {
    LV2_URID midiEvent, sequence, string, object, blank, position, speed, userMap;
    LV2_URID patchSet, patchGet, patchProperty, patchValue, path, urid, mapFile, stateMapFile;
};

// What the worker is asked to do: the request's first byte, then a path.
constexpr char kWorkReload = 'R';
constexpr char kWorkMapFile = 'F';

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
    const float *reload;
    const LV2_Atom_Sequence *in;
    LV2_Atom_Sequence *out;
    LV2_Atom_Sequence *notify;
    bool playing;
    const LV2_Worker_Schedule *worker;
    LV2_Atom_Forge forge;

    // The Map file as the worker and the state know it, under its lock;
    // the audio thread copies it (try_lock, never waiting) to tell it.
    std::mutex mapFileLock;
    char mapFile[kLv2MapFileMax];
    std::atomic<bool> mapFileMoved;
    // The audio thread's own.
    char mapFileTold[kLv2MapFileMax];
    bool tellMapFile;
    bool reloadHeld; // the trigger seen at 1, until it goes back
    char request[kLv2MapFileMax + 1];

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

// --- The Map file and Reload map, through the worker ---------------------------

void askWorker(Instance &in, char what, const char *path, size_t length) {
    if (!in.worker || length + 1 > sizeof in.request) return;
    in.request[0] = what;
    std::memcpy(in.request + 1, path, length);
    in.worker->schedule_work(in.worker->handle, static_cast<uint32_t>(length + 1), in.request);
}

// The host's patch messages for the Map file: a path set is read by the
// worker, a question answered at the end of the cycle.
void takePatch(Instance &in, const LV2_Atom_Object *object) {
    const Urids &u = in.urids;
    if (object->body.otype != u.patchSet && object->body.otype != u.patchGet) return;
    const LV2_Atom *property = nullptr, *value = nullptr;
    lv2_atom_object_get(object, u.patchProperty, &property, u.patchValue, &value, 0);
    bool ours = property && property->type == u.urid &&
                reinterpret_cast<const LV2_Atom_URID *>(property)->body == u.mapFile;
    if (object->body.otype == u.patchGet) {
        if (!property || ours) in.tellMapFile = true;
        return;
    }
    if (!ours || !value || value->type != u.path) return;
    const char *path = static_cast<const char *>(LV2_ATOM_BODY_CONST(value));
    size_t length = strnlen(path, value->size);
    if (length > 0 && length < kLv2MapFileMax) askWorker(in, kWorkMapFile, path, length);
}

void takeMessages(Instance &in) {
    LV2_ATOM_SEQUENCE_FOREACH(in.in, ev) {
        if (ev->body.type == in.urids.object || ev->body.type == in.urids.blank)
            takePatch(in, reinterpret_cast<const LV2_Atom_Object *>(&ev->body));
    }
    bool reload = in.reload && *in.reload > 0.5f;
    if (reload && !in.reloadHeld) askWorker(in, kWorkReload, "", 0);
    in.reloadHeld = reload;
}

// patch:Set of the Map file on the notify port, when it moved or was asked;
// in a port with no room for it, at a later cycle.
void tellMapFile(Instance &in) {
    if (!in.notify || in.notify->atom.size < sizeof(LV2_Atom_Sequence)) return;
    uint32_t capacity = in.notify->atom.size;
    lv2_atom_forge_set_buffer(&in.forge, reinterpret_cast<uint8_t *>(in.notify), capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&in.forge, &sequence, 0);
    if (in.mapFileMoved.load() && in.mapFileLock.try_lock()) {
        std::memcpy(in.mapFileTold, in.mapFile, sizeof in.mapFileTold);
        in.mapFileMoved.store(false);
        in.mapFileLock.unlock();
        in.tellMapFile = true;
    }
    // The event's time, the object's head, two keys, a URID and the path.
    size_t room = 128 + lv2_atom_pad_size(static_cast<uint32_t>(std::strlen(in.mapFileTold) + 1));
    if (in.tellMapFile && capacity >= room) {
        const Urids &u = in.urids;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&in.forge, 0);
        lv2_atom_forge_object(&in.forge, &object, 0, u.patchSet);
        lv2_atom_forge_key(&in.forge, u.patchProperty);
        lv2_atom_forge_urid(&in.forge, u.mapFile);
        lv2_atom_forge_key(&in.forge, u.patchValue);
        lv2_atom_forge_path(&in.forge, in.mapFileTold,
                            static_cast<uint32_t>(std::strlen(in.mapFileTold)));
        lv2_atom_forge_pop(&in.forge, &object);
        in.tellMapFile = false;
    }
    lv2_atom_forge_pop(&in.forge, &sequence);
}

void setMapFile(Instance &in, const char *path) {
    std::lock_guard<std::mutex> held(in.mapFileLock);
    std::snprintf(in.mapFile, sizeof in.mapFile, "%s", path);
    in.mapFileMoved.store(true);
}

// The worker's thread: the file read, the map handed to the audio thread.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle,
                       uint32_t size, const void *data) {
    Instance &in = *static_cast<Instance *>(handle);
    if (size < 1 || size > kLv2MapFileMax) return LV2_WORKER_ERR_UNKNOWN;
    const char *request = static_cast<const char *>(data);
    char path[kLv2MapFileMax];
    std::memcpy(path, request + 1, size - 1);
    path[size - 1] = '\0';
    if (request[0] == kWorkMapFile) {
        // Kept even when it cannot be read, for a Reload once it is mended.
        setMapFile(in, path);
    } else {
        std::lock_guard<std::mutex> held(in.mapFileLock);
        std::memcpy(path, in.mapFile, sizeof path);
    }
    reloadUserMap(in.engine, path[0] ? path : nullptr);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void *) {
    return LV2_WORKER_SUCCESS;
}

const LV2_Worker_Interface kWorker = {work, workResponse, nullptr};

void run(LV2_Handle handle, uint32_t) {
    Instance &in = *static_cast<Instance *>(handle);
    if (!in.in || !in.out) return;
    takeControls(in);
    takeMessages(in);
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
    tellMapFile(in);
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
    else if (port == kLv2PortReload)
        in.reload = static_cast<const float *>(data);
    else if (port == kLv2PortNotify)
        in.notify = static_cast<LV2_Atom_Sequence *>(data);
}

LV2_Handle instantiate(const LV2_Descriptor *, double, const char *,
                       const LV2_Feature *const *features) {
    const LV2_URID_Map *map = nullptr;
    const LV2_Worker_Schedule *worker = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map *>(features[i]->data);
        if (std::strcmp(features[i]->URI, LV2_WORKER__schedule) == 0)
            worker = static_cast<const LV2_Worker_Schedule *>(features[i]->data);
    }
    if (!map) return nullptr; // the turtle requires it
    Instance *in = new (std::nothrow) Instance();
    if (!in) return nullptr;
    auto urid = [map](const char *uri) { return map->map(map->handle, uri); };
    in->urids = {
        urid(LV2_MIDI__MidiEvent),   urid(LV2_ATOM__Sequence),
        urid(LV2_ATOM__String),      urid(LV2_ATOM__Object),
        urid(LV2_ATOM__Blank),       urid(LV2_TIME__Position),
        urid(LV2_TIME__speed),       urid(NOTEFLIP_LV2_STATE_PREFIX NOTEFLIP_STATE_USER_MAP),
        urid(LV2_PATCH__Set),        urid(LV2_PATCH__Get),
        urid(LV2_PATCH__property),   urid(LV2_PATCH__value),
        urid(LV2_ATOM__Path),        urid(LV2_ATOM__URID),
        urid(NOTEFLIP_LV2_MAP_FILE), urid(NOTEFLIP_LV2_STATE_MAP_FILE)};
    in->worker = worker;
    lv2_atom_forge_init(&in->forge, const_cast<LV2_URID_Map *>(map));
    in->mapFile[0] = in->mapFileTold[0] = '\0';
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

const LV2_State_Map_Path *mapPathOf(const LV2_Feature *const *features) {
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_STATE__mapPath) == 0)
            return static_cast<const LV2_State_Map_Path *>(features[i]->data);
    return nullptr;
}

// The Map file, as the host's path mapping makes it (abstract, so that the
// project's folder may move), kept for the next Reload; its map is in the
// map's text beside it.
LV2_State_Status saveMapFile(Instance &in, LV2_State_Store_Function store, LV2_State_Handle state,
                             const LV2_Feature *const *features) {
    char path[kLv2MapFileMax];
    {
        std::lock_guard<std::mutex> held(in.mapFileLock);
        std::memcpy(path, in.mapFile, sizeof path);
    }
    if (!path[0]) return LV2_STATE_SUCCESS;
    const LV2_State_Map_Path *mapPath = mapPathOf(features);
    char *abstract = mapPath ? mapPath->abstract_path(mapPath->handle, path) : nullptr;
    const char *kept = abstract ? abstract : path;
    LV2_State_Status status = store(state, in.urids.stateMapFile, kept, std::strlen(kept) + 1,
                                    in.urids.path, LV2_STATE_IS_POD);
    std::free(abstract); // as the host made it, where it gives no freePath
    return status;
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      uint32_t, const LV2_Feature *const *features) {
    Instance &in = *static_cast<Instance *>(handle);
    LV2_State_Status status;
    {
        // A worker may be reading a map file: the text is taken whole.
        std::lock_guard<std::mutex> held(in.engine.loading);
        const char *text = in.engine.userText;
        status = store(state, in.urids.userMap, text, std::strlen(text) + 1, in.urids.string,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }
    return status == LV2_STATE_SUCCESS ? saveMapFile(in, store, state, features) : status;
}

// The Map file as the project kept it, told to the host; not read: the map
// plays from its saved text, as on a machine without the file.
void restoreMapFile(Instance &in, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                    const LV2_Feature *const *features) {
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void *value = retrieve(state, in.urids.stateMapFile, &size, &type, &flags);
    const char *kept = value && type == in.urids.path ? static_cast<const char *>(value) : "";
    if (strnlen(kept, size) >= size) kept = ""; // no NUL in it
    const LV2_State_Map_Path *mapPath = mapPathOf(features);
    char *absolute = kept[0] && mapPath ? mapPath->absolute_path(mapPath->handle, kept) : nullptr;
    const char *path = absolute ? absolute : kept;
    setMapFile(in, std::strlen(path) < kLv2MapFileMax ? path : "");
    std::free(absolute);
}

// A state saved with no map ("usermap" empty), or with a mistake in it,
// restores too: the built-in map plays, and the Your map port says why. A
// state without the key at all (a preset of port values, or the default
// state jalv applies as it starts) leaves the user's map and the Map file as
// they are, so that NOTEMAP.DAT's map still plays.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, uint32_t, const LV2_Feature *const *features) {
    Instance &in = *static_cast<Instance *>(handle);
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const void *value = retrieve(state, in.urids.userMap, &size, &type, &flags);
    if (!value) return LV2_STATE_SUCCESS;
    const char *text = static_cast<const char *>(value);
    while (size > 0 && text[size - 1] == '\0')
        --size;
    if (!setUserMapText(in.engine, text, size)) return LV2_STATE_ERR_UNKNOWN;
    restoreMapFile(in, retrieve, state, features);
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface kState = {save, restore};

const void *extensionData(const char *uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &kWorker;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {NOTEFLIP_LV2_URI, instantiate, connect,      activate, run,
                                    deactivate,       cleanup,     extensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}
