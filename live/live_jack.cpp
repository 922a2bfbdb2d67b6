#include "live/live_jack.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

LiveState liveState;
std::atomic<bool> liveServerGone{false};

namespace {

jack_client_t *client;
jack_port_t *inPort;
jack_port_t *outPort;
void (*shutdownNotify)();
void (*registeredNotify)();

// --- The audio thread ----------------------------------------------------

uint32_t jackEventCount(void *input) {
    return jack_midi_get_event_count(input);
}

bool jackReadEvent(void *input, uint32_t index, LiveEvent &event) {
    jack_midi_event_t got;
    if (jack_midi_event_get(&got, input, index) != 0) return false;
    event.frame = got.time;
    event.bytes = got.buffer;
    event.size = got.size;
    return true;
}

bool jackWriteEvent(void *output, uint32_t frame, const unsigned char *bytes, size_t size) {
    return jack_midi_event_write(output, frame, bytes, size) == 0;
}

} // namespace

const LivePorts kJackPorts = {jackEventCount, jackReadEvent, jackWriteEvent};

namespace {

int process(jack_nframes_t frames, void *) {
    void *input = jack_port_get_buffer(inPort, frames);
    void *output = jack_port_get_buffer(outPort, frames);
    jack_midi_clear_buffer(output);
    runLiveCycle(liveState, kJackPorts, input, output, frames);
    return 0;
}

void serverShutdown(void *) {
    liveServerGone.store(true);
    if (shutdownNotify) shutdownNotify();
}

// JACK's notification thread, never the process thread: connecting from here
// could deadlock the server, so the main thread is woken to do it.
void portRegistered(jack_port_id_t, int registering, void *) {
    if (registering && registeredNotify) registeredNotify();
}

// A keyboard unplugged, or a connection taken away in a patchbay: the notes
// it holds would never get their note-offs.
void portConnected(jack_port_id_t a, jack_port_id_t b, int connecting, void *) {
    if (connecting) return;
    if (jack_port_by_id(client, a) == inPort || jack_port_by_id(client, b) == inPort)
        liveState.inputsLost.fetch_add(1, std::memory_order_release);
}

// --- Messages --------------------------------------------------------------

// libjack says on its own, in its words and often several times over, why it
// could not reach a server or lost one ("Cannot read socket fd = 9 err =
// Success"); the program says each of those once, in its own words, instead.
void quiet(const char *) {}

} // namespace

int openLiveClient(const char *name, void (*notify)(), void (*registered)()) {
    if (static_cast<int>(std::strlen(name)) > liveClientNameMax()) return LiveJackNameTooLong;
    shutdownNotify = notify;
    registeredNotify = registered;
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    // Without JackUseExactName: jackd2 says "server error", not "name not
    // unique", when an exact name is taken, so the name given back tells.
    jack_status_t status;
    client = jack_client_open(name, JackNoStartServer, &status);
    if (!client) return status & JackServerFailed ? LiveJackNoServer : LiveJackFailed;
    if (std::strcmp(jack_get_client_name(client), name) != 0) {
        jack_client_close(client);
        client = nullptr;
        return LiveJackNameTaken;
    }
    inPort = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    outPort = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!inPort || !outPort || jack_set_process_callback(client, process, nullptr) != 0) {
        closeLiveClient();
        return LiveJackFailed;
    }
    jack_on_shutdown(client, serverShutdown, nullptr);
    if (jack_set_port_registration_callback(client, portRegistered, nullptr) != 0 ||
        jack_set_port_connect_callback(client, portConnected, nullptr) != 0 ||
        jack_activate(client) != 0) {
        closeLiveClient();
        return LiveJackFailed;
    }
    return LiveJackOk;
}

namespace {

// One connection between other, a port of another client, and ours.
int connectOne(const char *other, bool input, void (*connected)(const char *, bool)) {
    jack_port_t *ours = input ? inPort : outPort;
    if (jack_port_connected_to(ours, other)) return LiveJackOk;
    int result = input ? jack_connect(client, other, jack_port_name(ours))
                       : jack_connect(client, jack_port_name(ours), other);
    if (result == EEXIST) return LiveJackOk;
    if (result != 0) return LiveJackNotConnected;
    connected(other, input);
    return LiveJackOk;
}

bool matches(const regex_t *pattern, const char *name) {
    return regexec(pattern, name, 0, nullptr, 0) == 0;
}

} // namespace

int connectLivePorts(const LivePortName &port, bool input, void (*connected)(const char *, bool)) {
    if (jack_port_by_name(client, port.name)) return connectOne(port.name, input, connected);
    if (!port.pattern) return LiveJackNoSuchPort;
    // Our input is fed by other clients' outputs, our output feeds their inputs.
    const char **names = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        input ? JackPortIsOutput : JackPortIsInput);
    int result = LiveJackNoSuchPort;
    for (int i = 0; names && names[i]; ++i) {
        jack_port_t *other = jack_port_by_name(client, names[i]);
        // Never our own ports: out to in would feed the filter its own output.
        if (!other || jack_port_is_mine(client, other) || !matches(port.pattern, names[i]))
            continue;
        int one = connectOne(names[i], input, connected);
        if (result != LiveJackNotConnected) result = one;
    }
    jack_free(names);
    return result;
}

int liveClientNameMax() {
    return jack_client_name_size() - 1; // the size counts the NUL
}

const char *liveClientName() {
    return client ? jack_get_client_name(client) : "";
}

void closeLiveClient() {
    if (!client) return;
    // After the server's end libjack's close can wait for ever on a lock its
    // own notification thread holds; the process ends next, which frees all.
    if (!liveServerGone.load()) {
        jack_deactivate(client);
        jack_client_close(client);
    }
    client = nullptr;
}
