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

// --- Messages --------------------------------------------------------------

// libjack says on its own, in its words and often several times over, why it
// could not reach a server or lost one ("Cannot read socket fd = 9 err =
// Success"); the program says each of those once, in its own words, instead.
void quiet(const char *) {}

} // namespace

int openLiveClient(const char *name, void (*notify)()) {
    if (static_cast<int>(std::strlen(name)) > liveClientNameMax()) return LiveJackNameTooLong;
    shutdownNotify = notify;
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
    if (jack_activate(client) != 0) {
        closeLiveClient();
        return LiveJackFailed;
    }
    return LiveJackOk;
}

int connectLiveInput(const char *source) {
    if (!jack_port_by_name(client, source)) return LiveJackNoSuchPort;
    int result = jack_connect(client, source, jack_port_name(inPort));
    return result == 0 || result == EEXIST ? LiveJackOk : LiveJackNotConnected;
}

int connectLiveOutput(const char *destination) {
    if (!jack_port_by_name(client, destination)) return LiveJackNoSuchPort;
    int result = jack_connect(client, jack_port_name(outPort), destination);
    return result == 0 || result == EEXIST ? LiveJackOk : LiveJackNotConnected;
}

int liveClientNameMax() {
    return jack_client_name_size() - 1; // the size counts the NUL
}

const char *liveClientName() {
    return client ? jack_get_client_name(client) : "";
}

void closeLiveClient() {
    if (!client) return;
    if (!liveServerGone.load()) jack_deactivate(client);
    jack_client_close(client);
    client = nullptr;
}
