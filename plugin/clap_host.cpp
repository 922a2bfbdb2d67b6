/*
 * Plays one CLAP plugin through its C interface, as a DAW would. open loads the module and checks
 * its entry, factory and id in turn; addMidi and addParameter then gather a cycle's events, and
 * process hands them over and collects the answer in output and told. The C callbacks find their
 * ClapHost through host_data or a list's ctx. open must succeed before the plugin is used,
 * activate comes before process, and close takes everything down in reverse.
 */
#include "plugin/clap_host.h"

#include "plugin/clap_midi.h"
#include "plugin/host_module.h"

#include <cstring>

namespace {

void nothing(const clap_host_t *) {}

ClapHost &hostOf(const clap_host_t *host) {
    return *static_cast<ClapHost *>(host->host_data);
}
// Only counted: runMainThread makes the on_main_thread call later, outside the plugin's own call.
void askedCallback(const clap_host_t *host) {
    ++hostOf(host).callbacksAsked;
}
void askedFlush(const clap_host_t *host) {
    ++hostOf(host).flushesAsked;
}
void markedDirty(const clap_host_t *host) {
    ++hostOf(host).markedDirty;
}
// These do nothing but must be there, since a plugin may call any function of an extension it was
// given.
void rescan(const clap_host_t *, clap_param_rescan_flags) {}
void clear(const clap_host_t *, clap_id, clap_param_clear_flags) {}

const clap_host_state_t kHostState = {markedDirty};
const clap_host_params_t kHostParams = {rescan, clear, askedFlush};

const void *hostExtension(const clap_host_t *, const char *id) {
    if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &kHostState;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &kHostParams;
    return nullptr;
}

// Takes the whole of each write, so a plugin that loops over short writes is done after one round
// here.
int64_t writeTo(const clap_ostream_t *stream, const void *buffer, uint64_t size) {
    static_cast<std::string *>(stream->ctx)->append(static_cast<const char *>(buffer), size);
    return static_cast<int64_t>(size);
}

struct Reading {
    const std::string *data;
    size_t at;
};

// Gives at most what is left, then 0 for the end: of 5000 bytes, reads of 4096 return 4096, 904
// and 0.
int64_t readFrom(const clap_istream_t *stream, void *buffer, uint64_t size) {
    Reading &r = *static_cast<Reading *>(stream->ctx);
    size_t n = std::min<size_t>(size, r.data->size() - r.at);
    std::memcpy(buffer, r.data->data() + r.at, n);
    r.at += n;
    return static_cast<int64_t>(n);
}

} // namespace

ClapHost::~ClapHost() {
    close();
}

bool ClapHost::open(const char *path, const char *id) {
    host.clap_version = CLAP_VERSION;
    // hostOf reads this back, so the ClapHost must stay at one address while the plugin lives.
    host.host_data = this;
    host.name = "noteflip-test-host";
    host.vendor = "NOTEFLIP";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = nothing;
    host.request_process = nothing;
    host.request_callback = askedCallback;
    library = openModule(path, error);
    if (!library) return false;
    entry = static_cast<const clap_plugin_entry_t *>(moduleSymbol(library, "clap_entry"));
    // The comma sets error and still returns false. What was loaded up to a failure stays in the
    // members, for close to release.
    if (!entry) return error = "no clap_entry", false;
    if (!entry->init(path)) return error = "clap_entry.init failed", false;
    auto factory =
        static_cast<const clap_plugin_factory_t *>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory || factory->get_plugin_count(factory) != 1) return error = "not one plugin", false;
    descriptor = factory->get_plugin_descriptor(factory, 0);
    if (!descriptor || std::strcmp(descriptor->id, id) != 0) return error = "another id", false;
    plugin = factory->create_plugin(factory, &host, id);
    // plugin is kept when its init fails, so close still destroys it.
    if (!plugin || !plugin->init(plugin)) return error = "create_plugin or init failed", false;
    return true;
}

// The order matters: the plugin's code and the entry both live in the library, so it is unloaded
// last. Each pointer is cleared once released, so the destructor may follow an explicit close.
void ClapHost::close() {
    if (plugin) {
        deactivate();
        plugin->destroy(plugin);
        plugin = nullptr;
    }
    if (entry) {
        entry->deinit();
        entry = nullptr;
    }
    if (library) {
        closeModule(library);
        library = nullptr;
    }
}

bool ClapHost::activate(uint32_t maxFrames) {
    if (!plugin->activate(plugin, 48000.0, 1, maxFrames)) return false;
    // Set before start_processing, so that deactivate still undoes the activation when starting
    // fails.
    active = true;
    return plugin->start_processing(plugin);
}

void ClapHost::deactivate() {
    if (!active) return;
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    active = false;
}

void ClapHost::clearInput() {
    input.clear();
    listed = false;
}

void ClapHost::addMidi(uint32_t frame, const std::vector<unsigned char> &bytes) {
    // Zeroing all three structs leaves param.header empty in a MIDI event, which is how listInput
    // tells the kinds apart.
    Event e{};
    e.bytes = bytes;
    // Up to three bytes travel inside the event itself. Anything longer goes as a sysex, whose
    // buffer and size listInput fills in once the event stands in input.
    if (bytes.size() <= 3) {
        e.midi.header = {sizeof e.midi, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        std::memcpy(e.midi.data, bytes.data(), bytes.size());
    } else {
        e.sysex.header = {sizeof e.sysex, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX,
                          0};
    }
    input.push_back(std::move(e));
    // push_back may move the events, so the pointers in headers are stale until listInput makes
    // them again.
    listed = false;
}

void ClapHost::addParameter(uint32_t frame, uint32_t id, double value) {
    Event e{};
    e.param.header = {sizeof e.param, frame, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param.param_id = id;
    // In CLAP, -1 is the wildcard: the value is for the whole parameter, not for one note, port,
    // channel or key.
    e.param.note_id = -1;
    e.param.port_index = -1;
    e.param.channel = -1;
    e.param.key = -1;
    e.param.value = value;
    input.push_back(std::move(e));
    listed = false;
}

uint32_t ClapHost::inputSize(const clap_input_events_t *list) {
    return static_cast<uint32_t>(static_cast<ClapHost *>(list->ctx)->headers.size());
}

const clap_event_header_t *ClapHost::inputGet(const clap_input_events_t *list, uint32_t index) {
    return static_cast<ClapHost *>(list->ctx)->headers[index];
}

bool ClapHost::outputPush(const clap_output_events_t *list, const clap_event_header_t *event) {
    ClapHost &h = *static_cast<ClapHost *>(list->ctx);
    // Parameter values go to told and take no room, so a small room limits MIDI alone and flush
    // can receive them too.
    if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE) {
        auto p = reinterpret_cast<const clap_event_param_value_t *>(event);
        h.told.push_back({p->param_id, p->value});
        return true;
    }
    // A refused event is not counted: with room for 2, the third push returns false and
    // outputCount stays 2.
    if (h.outputCount >= h.room) return false;
    ++h.outputCount;
    if (!h.keepOutput) return true;
    if (event->type == CLAP_EVENT_MIDI) {
        auto midi = reinterpret_cast<const clap_event_midi_t *>(event);
        // The bytes are copied, as the plugin's event need not outlive this call. Padding is cut
        // off, so output holds the message's true length.
        h.output.push_back({event->time, {midi->data, midi->data + clapMidiLength(midi->data[0])}});
    } else if (event->type == CLAP_EVENT_MIDI_SYSEX) {
        auto sysex = reinterpret_cast<const clap_event_midi_sysex_t *>(event);
        h.output.push_back({event->time, {sysex->buffer, sysex->buffer + sysex->size}});
    }
    return true;
}

// The events' headers, pointing into input, made again only when it changed.
void ClapHost::listInput() {
    if (listed) return;
    headers.clear();
    for (Event &e : input) {
        if (e.param.header.type == CLAP_EVENT_PARAM_VALUE && e.param.header.size == sizeof e.param)
            headers.push_back(&e.param.header);
        else if (e.bytes.size() <= 3)
            headers.push_back(&e.midi.header);
        else {
            e.sysex.buffer = e.bytes.data();
            e.sysex.size = static_cast<uint32_t>(e.bytes.size());
            headers.push_back(&e.sysex.header);
        }
    }
    listed = true;
}

// The input is kept afterwards: another call without clearInput plays the same events again. True
// only when the plugin asks to go on (CLAP_PROCESS_CONTINUE).
bool ClapHost::process(uint32_t frames, bool playing, size_t outputRoom) {
    listInput();
    output.clear();
    told.clear();
    outputCount = 0;
    room = outputRoom;
    clap_input_events_t in = {this, inputSize, inputGet};
    clap_output_events_t out = {this, outputPush};
    clap_event_transport_t transport{};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = playing ? CLAP_TRANSPORT_IS_PLAYING : 0;
    clap_process_t process{};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = &transport;
    process.in_events = &in;
    process.out_events = &out;
    // The plugin is given the frames played before this cycle: with cycles of 256 it sees 0, 256,
    // 512.
    steadyTime += frames;
    return plugin->process(plugin, &process) == CLAP_PROCESS_CONTINUE;
}

bool ClapHost::runMainThread() {
    // Several requests end in one call. The count is emptied first, so a request made during
    // on_main_thread is kept for the next time.
    if (callbacksAsked.exchange(0) == 0) return false;
    plugin->on_main_thread(plugin);
    return true;
}

void ClapHost::flush() {
    auto params =
        static_cast<const clap_plugin_params_t *>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    if (!params) return;
    // Hands over the same gathered input as process, and empties told but leaves output as it was.
    listInput();
    told.clear();
    clap_input_events_t in = {this, inputSize, inputGet};
    clap_output_events_t out = {this, outputPush};
    params->flush(plugin, &in, &out);
}

bool ClapHost::saveState(std::string &data) {
    auto state =
        static_cast<const clap_plugin_state_t *>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    if (!state) return false;
    // Emptied here because writeTo appends.
    data.clear();
    clap_ostream_t stream = {&data, writeTo};
    return state->save(plugin, &stream);
}

bool ClapHost::loadState(const std::string &data) {
    auto state =
        static_cast<const clap_plugin_state_t *>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    if (!state) return false;
    Reading reading = {&data, 0};
    clap_istream_t stream = {&reading, readFrom};
    return state->load(plugin, &stream);
}

bool ClapHost::parameter(uint32_t id, double &value) {
    auto params =
        static_cast<const clap_plugin_params_t *>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    return params && params->get_value(plugin, id, &value);
}

// Empty when the plugin lacks the extension, does not know the id or cannot write the text.
std::string ClapHost::parameterText(uint32_t id) {
    auto params =
        static_cast<const clap_plugin_params_t *>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    double value = 0;
    char text[256] = "";
    if (!params || !params->get_value(plugin, id, &value) ||
        !params->value_to_text(plugin, id, value, text, sizeof text))
        return "";
    return text;
}
