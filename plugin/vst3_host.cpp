/*
 * Plays a DAW's part for one VST3 plugin: it loads the module, creates the class, feeds it events
 * and parameter points, and turns what comes back into MIDI bytes. The objects the host hands over
 * (event lists, queues, a stream, a handler) are plain structs whose first member points at a
 * function table, so a struct's address serves as its interface pointer. open comes first, then
 * activate, then rounds of added input and process; close undoes it all. Input stays queued until
 * clearInput, while the output is emptied by each process.
 */
#include "plugin/vst3_host.h"

#include "plugin/host_module.h"
#include "plugin/plugin_ids.h"
#include "store/midi_status.h"

#include "travesty/audio_processor.h"
#include "travesty/bstream.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/events.h"
#include "travesty/factory.h"

#include <cmath>
#include <cstring>
#include <list>

namespace {

// The results that are HRESULTs on Windows, as the int they are there.
constexpr v3_result asResult(long long code) {
    // Cut to 32 bits first, so that a code with its top bit set comes out as the negative int a
    // Windows host would compare with.
    return static_cast<v3_result>(static_cast<uint32_t>(code));
}
constexpr v3_result kInvalidArgument = asResult(V3_INVALID_ARG);
constexpr v3_result kNoInterface = asResult(V3_NO_INTERFACE);
constexpr v3_result kNoMemory = asResult(V3_NOMEM);

const v3_tuid kClassId = {NOTEFLIP_VST3_CLASS_BYTES};

bool same(const v3_tuid a, const v3_tuid b) {
    return std::memcmp(a, b, sizeof(v3_tuid)) == 0;
}

template <class T> T *table(void *object) {
    // An interface pointer points at a pointer to its function table, so one dereference gives the
    // table, read as T.
    return *static_cast<T **>(object);
}

// The host's objects are not counted: they live as long as the host.
uint32_t noRef(void *) {
    // Serves as both ref and unref in the tables below, so a release by the plugin frees nothing.
    return 1;
}

// --- An event list -----------------------------------------------------------

struct EventList {
    const v3_event_list_cpp *table;
    std::vector<v3_event> events;
    // The most events listAdd takes. process sets it anew for the output list; addMidi fills the
    // input list directly and does not look at it.
    size_t room;
};

v3_result listQuery(void *self, const v3_tuid iid, void **object) {
    // Both ids get the same pointer, because the base interface's three functions stand at the
    // start of the list's table.
    if (same(iid, v3_funknown_iid) || same(iid, v3_event_list_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
uint32_t listCount(void *self) {
    return static_cast<uint32_t>(static_cast<EventList *>(self)->events.size());
}
v3_result listGet(void *self, int32_t index, v3_event *event) {
    auto &l = *static_cast<EventList *>(self);
    if (index < 0 || static_cast<size_t>(index) >= l.events.size()) return kInvalidArgument;
    *event = l.events[static_cast<size_t>(index)];
    return V3_OK;
}
v3_result listAdd(void *self, v3_event *event) {
    auto &l = *static_cast<EventList *>(self);
    // A full list refuses the event, as a host with a short buffer does: with room for 2, the
    // third add returns kNoMemory.
    if (l.events.size() >= l.room) return kNoMemory;
    l.events.push_back(*event);
    return V3_OK;
}
const v3_event_list_cpp kListTable = {{listQuery, noRef, noRef}, {listCount, listGet, listAdd}};

// --- Parameter changes ----------------------------------------------------------

struct Queue {
    const v3_param_value_queue_cpp *table;
    v3_param_id id;
    // Each point is a frame and a normalised value, kept in the order added; nothing here sorts
    // them.
    std::vector<std::pair<int32_t, double>> points;
};

v3_result queueQuery(void *self, const v3_tuid iid, void **object) {
    if (same(iid, v3_funknown_iid) || same(iid, v3_param_value_queue_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
v3_param_id queueId(void *self) {
    return static_cast<Queue *>(self)->id;
}
int32_t queuePoints(void *self) {
    return static_cast<int32_t>(static_cast<Queue *>(self)->points.size());
}
v3_result queuePoint(void *self, int32_t index, int32_t *offset, double *value) {
    auto &q = *static_cast<Queue *>(self);
    if (index < 0 || static_cast<size_t>(index) >= q.points.size()) return kInvalidArgument;
    *offset = q.points[static_cast<size_t>(index)].first;
    *value = q.points[static_cast<size_t>(index)].second;
    return V3_OK;
}
v3_result queueAdd(void *self, int32_t offset, double value, int32_t *index) {
    auto &q = *static_cast<Queue *>(self);
    *index = static_cast<int32_t>(q.points.size());
    // The index was taken before this push, so it names the point being added: 0 for the first.
    q.points.push_back({offset, value});
    return V3_OK;
}
const v3_param_value_queue_cpp kQueueTable = {{queueQuery, noRef, noRef},
                                              {queueId, queuePoints, queuePoint, queueAdd}};

// The queues are allocated one by one, so a queue pointer the plugin holds stays good while the
// vector grows, until clear.
struct Changes {
    const v3_param_changes_cpp *table;
    std::vector<Queue *> queues; // owned
    ~Changes() { clear(); }
    void clear() {
        for (Queue *q : queues)
            delete q;
        queues.clear();
    }
    // Finds the queue of id or makes it, so a parameter has one queue however many points it gets.
    Queue *of(v3_param_id id) {
        for (Queue *q : queues)
            if (q->id == id) return q;
        queues.push_back(new Queue{&kQueueTable, id, {}});
        return queues.back();
    }
};

v3_result changesQuery(void *self, const v3_tuid iid, void **object) {
    if (same(iid, v3_funknown_iid) || same(iid, v3_param_changes_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
int32_t changesCount(void *self) {
    return static_cast<int32_t>(static_cast<Changes *>(self)->queues.size());
}
v3_param_value_queue **changesGet(void *self, int32_t index) {
    auto &c = *static_cast<Changes *>(self);
    if (index < 0 || static_cast<size_t>(index) >= c.queues.size()) return nullptr;
    // The queue's own address is the interface pointer, since its first member is the table
    // pointer.
    return reinterpret_cast<v3_param_value_queue **>(c.queues[static_cast<size_t>(index)]);
}
v3_param_value_queue **changesAdd(void *self, v3_param_id *id, int32_t *index) {
    auto &c = *static_cast<Changes *>(self);
    Queue *q = c.of(*id);
    // of tells only the queue, so its place is searched for: a new queue is the last, one found
    // again can be anywhere.
    for (size_t i = 0; i < c.queues.size(); ++i)
        if (c.queues[i] == q) *index = static_cast<int32_t>(i);
    return reinterpret_cast<v3_param_value_queue **>(q);
}
const v3_param_changes_cpp kChangesTable = {{changesQuery, noRef, noRef},
                                            {changesCount, changesGet, changesAdd}};

// --- A stream in memory ------------------------------------------------------------

// Its first member points at a StreamTable, as a COM object's does.
struct Stream {
    const void *table;
    std::string data;
    // The read position, which streamWrite leaves alone. It stays within data's size, or the
    // subtraction in streamRead would wrap round to a huge count.
    size_t at;
};

struct StreamTable {
    v3_funknown unknown;
    v3_bstream stream;
};

v3_result streamQuery(void *self, const v3_tuid iid, void **object) {
    if (same(iid, v3_funknown_iid) || same(iid, v3_bstream_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
v3_result streamRead(void *self, void *buffer, int32_t size, int32_t *read) {
    auto &s = *static_cast<Stream *>(self);
    // A short read is no error: with 10 bytes held and 8 read, a request for 4 gives 2, and the
    // next one gives 0, each with V3_OK.
    size_t n = std::min(static_cast<size_t>(size), s.data.size() - s.at);
    std::memcpy(buffer, s.data.data() + s.at, n);
    s.at += n;
    if (read) *read = static_cast<int32_t>(n);
    return V3_OK;
}
v3_result streamWrite(void *self, void *buffer, int32_t size, int32_t *written) {
    auto &s = *static_cast<Stream *>(self);
    s.data.append(static_cast<const char *>(buffer), static_cast<size_t>(size));
    if (written) *written = size;
    return V3_OK;
}
v3_result streamSeek(void *self, int64_t pos, int32_t, int64_t *result) {
    auto &s = *static_cast<Stream *>(self);
    // A position past the end is held at the end, which keeps the bound streamRead relies on: 50
    // in a stream of 10 bytes becomes 10.
    s.at = std::min(static_cast<size_t>(pos), s.data.size());
    if (result) *result = static_cast<int64_t>(s.at);
    return V3_OK;
}
v3_result streamTell(void *self, int64_t *pos) {
    *pos = static_cast<int64_t>(static_cast<Stream *>(self)->at);
    return V3_OK;
}
const StreamTable kStreamTable = {{streamQuery, noRef, noRef},
                                  {streamRead, streamWrite, streamSeek, streamTell}};

// --- The component handler: the restarts the plugin asks for, counted --------------

struct Handler {
    const void *table;
    // Points at the host's own counter once open has set it, so the count can be read without
    // going through the handler.
    int *restarts;
};

struct HandlerTable {
    v3_funknown unknown;
    v3_component_handler handler;
};

v3_result handlerQuery(void *self, const v3_tuid iid, void **object) {
    if (same(iid, v3_funknown_iid) || same(iid, v3_component_handler_iid)) {
        *object = self;
        return V3_OK;
    }
    *object = nullptr;
    return kNoInterface;
}
// Stands in the table for both the start and the end of an edit. The plugin's edits are accepted
// and dropped; only restarts leave a trace.
v3_result edited(void *, v3_param_id) {
    return V3_OK;
}
v3_result performed(void *, v3_param_id, double) {
    return V3_OK;
}
v3_result restarted(void *self, int32_t) {
    ++*static_cast<Handler *>(self)->restarts;
    return V3_OK;
}
const HandlerTable kHandlerTable = {{handlerQuery, noRef, noRef},
                                    {edited, performed, edited, restarted}};

std::string ascii(const int16_t *text) {
    std::string s;
    // Stops after 128 units as well as at a NUL, since a full v3_str_128 need not have one. A
    // character such as é (233) comes out as '?'.
    for (int i = 0; i < 128 && text[i]; ++i)
        s += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return s;
}

} // namespace

// processor, controller and mapping are further interfaces of the object behind component, got by
// query_interface, and each holds a reference that close gives back. All four are null until open
// fills them, and a failed open may leave some null.
struct Vst3Host::Parts {
    void *library = nullptr;
    void **component = nullptr; // the component's interface pointers
    void **processor = nullptr;
    void **controller = nullptr;
    void **mapping = nullptr;
    // True from a successful set_active until deactivate, which does nothing without it.
    bool active = false;
    EventList in{&kListTable, {}, SIZE_MAX};
    EventList out{&kListTable, {}, 0};
    Changes changesIn{&kChangesTable, {}};
    Changes changesOut{&kChangesTable, {}};
    // The events in the input list point into these buffers. A std::list leaves the earlier ones
    // in place as more are added, where a vector of vectors would have to be reasoned about at
    // each growth.
    std::list<std::vector<unsigned char>> sysex; // the input's, which do not move
    Handler handler{&kHandlerTable, nullptr};
    std::vector<v3_param_id> ids; // the plugin's list's, as open read it

    // The id of the listed parameter; one no parameter has past the list.
    v3_param_id idOf(int listed) const {
        return listed >= 0 && static_cast<size_t>(listed) < ids.size()
                   ? ids[static_cast<size_t>(listed)]
                   : UINT32_MAX;
    }

    v3_component_cpp *comp() { return table<v3_component_cpp>(component); }
    v3_audio_processor_cpp *proc() { return table<v3_audio_processor_cpp>(processor); }
    v3_edit_controller_cpp *ctrl() { return table<v3_edit_controller_cpp>(controller); }

    // The mapped parameter of a controller (0-127), channel pressure
    // (128), pitch bend (129) or program change (130), as a DAW asks it.
    bool mapped(int channel, int number, v3_param_id &id) {
        // A plugin without the mapping interface maps nothing, and addMidi then drops controllers,
        // pressure, bends and program changes. The 0 is the event bus.
        return mapping && table<v3_midi_mapping_cpp>(mapping)->map.get_midi_controller_assignment(
                              mapping, 0, static_cast<int16_t>(channel),
                              static_cast<int16_t>(number), &id) == V3_OK;
    }
};

Vst3Host::Vst3Host() : parts(new Parts) {}

Vst3Host::~Vst3Host() {
    // The plugin has to be gone before parts is, since it holds a pointer to the handler kept
    // there.
    close();
    delete parts;
}

// Each step needs the one before it. A failure returns at once and leaves what was got so far in
// parts, for close to release.
bool Vst3Host::open(const char *path) {
    Parts &p = *parts;
    p.library = openModule(path, error);
    if (!p.library) return false;
#if defined(_WIN32)
    auto init = reinterpret_cast<bool (*)()>(moduleSymbol(p.library, "InitDll"));
    bool entered = init && init();
#else
    auto entry = reinterpret_cast<bool (*)(void *)>(moduleSymbol(p.library, "ModuleEntry"));
    bool entered = entry && entry(p.library);
#endif
    // Looked up here but called only after the module's entry returned true, as the factory may
    // need what the entry set up.
    auto getFactory = reinterpret_cast<void *(*)()>(moduleSymbol(p.library, "GetPluginFactory"));
    // The comma sets error and returns false in one statement; the checks below do the same.
    if (!entered || !getFactory) return error = "the module's entry or factory failed", false;
    void *factory = getFactory();
    auto f = table<v3_plugin_factory_cpp>(factory);
    if (f->v1.num_classes(factory) != 1) return error = "not one class", false;
    v3_class_info info;
    if (f->v1.get_class_info(factory, 0, &info) != V3_OK) return error = "no class info", false;
    // Stored before the comparison, so classId tells which id the module gave even when it is
    // refused.
    classId.assign(info.class_id, info.class_id + sizeof(v3_tuid));
    // The bytes must match plugin_ids.h exactly, since saved projects find the plugin by them.
    if (!same(info.class_id, kClassId)) return error = "another class", false;
    if (f->v1.create_instance(factory, kClassId, v3_component_iid,
                              reinterpret_cast<void **>(&p.component)) != V3_OK)
        return error = "create_instance failed", false;
    if (p.comp()->base.initialize(p.component, nullptr) != V3_OK)
        return error = "initialize failed", false;
    // The results of these three calls are not looked at, but the pointers are: processor and
    // controller are required below, while mapping may stay null.
    p.comp()->query_interface(p.component, v3_audio_processor_iid,
                              reinterpret_cast<void **>(&p.processor));
    p.comp()->query_interface(p.component, v3_edit_controller_iid,
                              reinterpret_cast<void **>(&p.controller));
    p.comp()->query_interface(p.component, v3_midi_mapping_iid,
                              reinterpret_cast<void **>(&p.mapping));
    if (!p.processor || !p.controller) return error = "no processor or controller", false;
    // Set before the handler is handed over: the plugin may ask for a restart from then on, and
    // restarted writes through this pointer.
    p.handler.restarts = &restarts;
    p.ctrl()->ctrl.set_component_handler(p.controller,
                                         reinterpret_cast<v3_component_handler **>(&p.handler));
    // Read once here, so that a listed number keeps meaning the same id until the next open,
    // whatever the plugin changes in its list meanwhile.
    p.ids.clear();
    for (const Vst3Parameter &listed : parameters())
        p.ids.push_back(listed.id);
    return true;
}

// Undoes open backwards: processing stops, the extra interfaces are released, the component is
// terminated and released, and the module is unloaded last, because the code of all those calls
// lives in it. The pointers are nulled on the way, so a second close does nothing.
void Vst3Host::close() {
    Parts &p = *parts;
    if (p.component) {
        deactivate();
        for (void **face : {p.processor, p.controller, p.mapping})
            if (face) table<v3_funknown>(face)->unref(face);
        p.processor = p.controller = p.mapping = nullptr;
        p.comp()->base.terminate(p.component);
        p.comp()->unref(p.component);
        p.component = nullptr;
    }
    if (p.library) {
#if defined(_WIN32)
        auto exitModule = reinterpret_cast<bool (*)()>(moduleSymbol(p.library, "ExitDll"));
#else
        auto exitModule = reinterpret_cast<bool (*)()>(moduleSymbol(p.library, "ModuleExit"));
#endif
        if (exitModule) exitModule();
        closeModule(p.library);
        p.library = nullptr;
    }
}

// Needs a successful open. VST3 wants this order: the setup while inactive, then set_active, then
// set_processing. The sample rate is the one process puts in its context.
bool Vst3Host::activate(int32_t maxFrames) {
    Parts &p = *parts;
    v3_process_setup setup = {V3_REALTIME, V3_SAMPLE_32, maxFrames, 48000.0};
    if (p.proc()->proc.setup_processing(p.processor, &setup) != V3_OK) return false;
    if (p.comp()->comp.set_active(p.component, 1) != V3_OK) return false;
    // Noted before set_processing, so that deactivate still undoes set_active when that last call
    // fails.
    p.active = true;
    return p.proc()->proc.set_processing(p.processor, 1) == V3_OK;
}

void Vst3Host::deactivate() {
    Parts &p = *parts;
    if (!p.active) return;
    // The reverse of activate: processing ends before the component goes inactive.
    p.proc()->proc.set_processing(p.processor, 0);
    p.comp()->comp.set_active(p.component, 0);
    p.active = false;
}

// All three are cleared together, as a SysEx event left behind would point at freed bytes. process
// does not call this, so without it the same input is sent again in the next cycle.
void Vst3Host::clearInput() {
    parts->in.events.clear();
    parts->changesIn.clear();
    parts->sysex.clear();
}

// Hands one MIDI message over the way VST3 carries it: notes, key pressure and SysEx as events,
// the other channel messages as points of the parameters the plugin maps them to. A message with
// no mapping, or of another kind, is dropped. b must hold the whole message, status byte first.
void Vst3Host::addMidi(uint32_t frame, const std::vector<unsigned char> &b) {
    Parts &p = *parts;
    v3_event e;
    // The event holds a union, and only the fields of its own type are set below; the rest, such
    // as the bus, stay 0.
    std::memset(&e, 0, sizeof e);
    e.sample_offset = static_cast<int32_t>(frame);
    // Judged by the status byte alone, so a note-on of velocity 0 goes in as a note-on.
    MessageKind kind = statusKind(b[0]);
    int16_t channel = static_cast<int16_t>(statusChannel(b[0]));
    v3_param_id id = 0;
    if (b[0] == kSysExStatus) {
        e.type = V3_EVENT_DATA;
        e.data = {static_cast<uint32_t>(b.size()), 0, nullptr};
        // The bytes live in a copy the host keeps until the input is cleared.
        p.sysex.push_back(b);
        e.data.bytes = p.sysex.back().data();
        p.in.events.push_back(e);
    } else if (kind == MessageKind::NoteOn) {
        e.type = V3_EVENT_NOTE_ON;
        // Velocity 0-127 becomes 0 to 1: 64 gives about 0.504, which bytesOf rounds back to 64.
        // The -1 is VST3's mark for no note id.
        e.note_on = {channel, b[1], 0.0f, b[2] / 127.0f, 0, -1};
        p.in.events.push_back(e);
    } else if (kind == MessageKind::NoteOff) {
        e.type = V3_EVENT_NOTE_OFF;
        e.note_off = {channel, b[1], b[2] / 127.0f, -1, 0.0f};
        p.in.events.push_back(e);
    } else if (kind == MessageKind::KeyPressure) {
        e.type = V3_EVENT_POLY_PRESSURE;
        e.poly_pressure = {channel, b[1], b[2] / 127.0f, -1};
        p.in.events.push_back(e);
    } else if (kind == MessageKind::ControlChange && p.mapped(channel, b[1], id)) {
        p.changesIn.of(id)->points.push_back({e.sample_offset, b[2] / 127.0});
    } else if ((kind == MessageKind::ProgramChange || kind == MessageKind::ChannelPressure) &&
               p.mapped(channel, kind == MessageKind::ProgramChange ? 130 : 128, id)) {
        p.changesIn.of(id)->points.push_back({e.sample_offset, b[1] / 127.0});
    } else if (kind == MessageKind::PitchBend && p.mapped(channel, 129, id)) {
        // The shift binds before the or, so the two 7-bit halves make 14 bits, low half first. The
        // centre, bytes 0 and 64, is 8192 of 16383, about 0.50003 and not quite half.
        p.changesIn.of(id)->points.push_back({e.sample_offset, (b[1] | b[2] << 7) / 16383.0});
    }
}

// plain is in the parameter's own units, a choice's number for instance. Points carry normalised
// values, so the plugin itself converts it.
void Vst3Host::addParameter(uint32_t frame, int listed, double plain) {
    Parts &p = *parts;
    v3_param_id id = p.idOf(listed);
    addLanePoint(frame, id, p.ctrl()->ctrl.plain_parameter_to_normalised(p.controller, id, plain));
}

// Takes an id and not a place in the list, so it also serves a parameter found through mappedId.
void Vst3Host::addLanePoint(uint32_t frame, uint32_t id, double normalised) {
    parts->changesIn.of(id)->points.push_back({static_cast<int32_t>(frame), normalised});
}

namespace {

// The way back from events to MIDI bytes. An event of a type not handled here gives no bytes, and
// process still lists it, as an empty message at its frame.
std::vector<unsigned char> bytesOf(const v3_event &e) {
    // Rounded, because a float such as 64 / 127 times 127 may land just under 64, and a plain cast
    // would then give 63.
    auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v * 127)); };
    switch (e.type) {
    case V3_EVENT_NOTE_ON:
        return {channelStatus(kNoteOn, e.note_on.channel),
                static_cast<unsigned char>(e.note_on.pitch), byte(e.note_on.velocity)};
    case V3_EVENT_NOTE_OFF:
        return {channelStatus(kNoteOff, e.note_off.channel),
                static_cast<unsigned char>(e.note_off.pitch), byte(e.note_off.velocity)};
    case V3_EVENT_POLY_PRESSURE:
        return {channelStatus(kKeyPressure, e.poly_pressure.channel),
                static_cast<unsigned char>(e.poly_pressure.pitch), byte(e.poly_pressure.pressure)};
    case V3_EVENT_DATA: return {e.data.bytes, e.data.bytes + e.data.size};
    // The plugin sends controllers out as this event, with the same numbers mapped uses. A bend
    // has its low 7 bits in value and its high 7 in value2.
    case V3_EVENT_LEGACY_MIDI_CC_OUT: {
        const auto &c = e.midi_cc_out;
        auto v = static_cast<unsigned char>(c.value), v2 = static_cast<unsigned char>(c.value2);
        if (c.cc_number < 128) return {channelStatus(kControlChange, c.channel), c.cc_number, v};
        if (c.cc_number == 128) return {channelStatus(kChannelPressure, c.channel), v};
        if (c.cc_number == 129) return {channelStatus(kPitchBend, c.channel), v, v2};
        if (c.cc_number == 130) return {channelStatus(kProgramChange, c.channel), v};
        return {};
    }
    default: return {};
    }
}

} // namespace

// Runs one cycle on the input queued so far. room limits how many events the plugin can add, and
// transportTold false plays a host that tells no transport at all, which differs from one that
// says it is stopped.
bool Vst3Host::process(int32_t frames, bool playing, bool transportTold, size_t room) {
    Parts &p = *parts;
    p.out.events.clear();
    p.out.room = room;
    p.changesOut.clear();
    v3_process_context context;
    std::memset(&context, 0, sizeof context);
    context.state = playing ? V3_PROCESS_CTX_PLAYING : 0;
    context.sample_rate = 48000.0;
    v3_process_data data;
    // Zeroed data offers no audio buses, so only events and parameters pass.
    std::memset(&data, 0, sizeof data);
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = frames;
    data.input_params = reinterpret_cast<v3_param_changes **>(&p.changesIn);
    data.output_params = reinterpret_cast<v3_param_changes **>(&p.changesOut);
    data.input_events = reinterpret_cast<v3_event_list **>(&p.in);
    data.output_events = reinterpret_cast<v3_event_list **>(&p.out);
    data.ctx = transportTold ? &context : nullptr;
    // When the plugin fails the cycle, output still holds the messages of the cycle before, as it
    // is cleared only after this check.
    if (p.proc()->proc.process(p.processor, &data) != V3_OK) return false;
    output.clear();
    // Starting at -1 lets frame 0 through. Equal frames pass and only a step back fails: 0, 5, 5
    // is in order, 5, 3 is not.
    int32_t last = -1;
    for (const v3_event &e : p.out.events) {
        if (e.sample_offset < last) return error = "events out of order", false;
        last = e.sample_offset;
        output.push_back({static_cast<uint32_t>(e.sample_offset), bytesOf(e)});
    }
    return true;
}

// An entry the plugin gives no info for is left out, so a place in this list can be lower than the
// plugin's own index. open takes the ids in this order.
std::vector<Vst3Parameter> Vst3Host::parameters() {
    Parts &p = *parts;
    std::vector<Vst3Parameter> list;
    int32_t count = p.ctrl()->ctrl.get_parameter_count(p.controller);
    for (int32_t i = 0; i < count; ++i) {
        v3_param_info info;
        if (p.ctrl()->ctrl.get_parameter_info(p.controller, i, &info) == V3_OK)
            list.push_back({info.param_id, ascii(info.title), info.step_count, info.flags});
    }
    return list;
}

// Passes the processor's output parameters to the controller, as a DAW does after a cycle. Only a
// queue's last point counts, being the value the cycle ended on. Call it before the next process,
// which clears them.
void Vst3Host::forwardOutput() {
    Parts &p = *parts;
    for (const Queue *q : p.changesOut.queues)
        if (!q->points.empty())
            p.ctrl()->ctrl.set_parameter_normalised(p.controller, q->id, q->points.back().second);
}

// id is written only on success, so the caller's value stands when nothing is mapped.
bool Vst3Host::mappedId(int channel, int number, uint32_t &id) {
    v3_param_id got = 0;
    if (!parts->mapped(channel, number, got)) return false;
    id = got;
    return true;
}

// Gives the controller's present value in plain units, converted by the plugin. plain is left
// alone for a number outside the list.
bool Vst3Host::parameter(int listed, double &plain) {
    Parts &p = *parts;
    v3_param_id id = p.idOf(listed);
    if (id == UINT32_MAX) return false;
    double normalised = p.ctrl()->ctrl.get_parameter_normalised(p.controller, id);
    plain = p.ctrl()->ctrl.normalised_parameter_to_plain(p.controller, id, normalised);
    return true;
}

// Acts on the controller at once, outside any cycle, whereas a point from addParameter waits for
// process.
bool Vst3Host::setParameter(int listed, double plain) {
    Parts &p = *parts;
    v3_param_id id = p.idOf(listed);
    if (id == UINT32_MAX) return false;
    double normalised = p.ctrl()->ctrl.plain_parameter_to_normalised(p.controller, id, plain);
    return p.ctrl()->ctrl.set_parameter_normalised(p.controller, id, normalised) == V3_OK;
}

// The plugin's own words for the value the controller holds now, or an empty string when it gives
// none.
std::string Vst3Host::parameterText(int listed) {
    Parts &p = *parts;
    v3_param_id id = p.idOf(listed);
    v3_str_128 text;
    double normalised = p.ctrl()->ctrl.get_parameter_normalised(p.controller, id);
    if (p.ctrl()->ctrl.get_parameter_string_for_value(p.controller, id, normalised, text) != V3_OK)
        return "";
    return ascii(text);
}

// The stream lives on the stack for this one call, and data changes only if the plugin succeeds.
bool Vst3Host::saveState(std::string &data) {
    Parts &p = *parts;
    Stream s{&kStreamTable, {}, 0};
    if (p.comp()->comp.get_state(p.component, reinterpret_cast<v3_bstream **>(&s)) != V3_OK)
        return false;
    data = s.data;
    return true;
}

// Restores in a DAW's order: the component takes the state first, then the controller is given the
// same bytes to follow it.
bool Vst3Host::loadState(const std::string &data) {
    Parts &p = *parts;
    Stream s{&kStreamTable, data, 0};
    if (p.comp()->comp.set_state(p.component, reinterpret_cast<v3_bstream **>(&s)) != V3_OK)
        return false;
    // The component's reading moved the position on; without the rewind the controller would start
    // where that reading stopped.
    s.at = 0;
    return p.ctrl()->ctrl.set_component_state(p.controller, reinterpret_cast<v3_bstream **>(&s)) ==
           V3_OK;
}
