// The JACK side of noteflip-live: the client, its two MIDI ports, the process
// callback that runs the filter, and the connections asked for at start.
#pragma once

#include "mirror/stream_flip.h"

#include <regex.h>

// libjack's MIDI buffer calls as the filter's ports: the buffers are those of
// jack_port_get_buffer, the output cleared first.
extern const LivePorts kJackPorts;

// What the main thread hands over; it outlives the client.
extern LiveState liveState;

// Set by the server's shutdown callback when the server goes away.
extern std::atomic<bool> liveServerGone;

// Why the client could not be started: 0 when it was.
enum LiveJackError {
    LiveJackOk = 0,
    LiveJackNoServer,    // no JACK server running to connect to
    LiveJackNameTaken,   // a client of that name is already there
    LiveJackNameTooLong, // longer than liveClientNameMax()
    LiveJackFailed,      // the server refused the client, its ports or its activation
    LiveJackNoSuchPort,  // no port has the name, nor matches it, yet
    LiveJackNotConnected,
};

// Opens the client (never starting a server), registers "in" and "out",
// activates it. notify is called from a JACK thread when the server shuts the
// client down, registered when another client's port appears. Losing a
// connection to "in" counts up liveState.inputsLost. Returns a LiveJackError.
int openLiveClient(const char *name, void (*notify)(), void (*registered)());

// A port as --in or --out names it: the exact name, or else (when pattern is
// not null) any MIDI port of another client whose name the regular
// expression matches anywhere.
struct LivePortName {
    const char *name;
    const regex_t *pattern;
};

// Connects every port that port names to our "in" (input true) or our "out"
// to it, and calls connected with each name newly connected. Returns a
// LiveJackError: LiveJackNoSuchPort when none is there.
int connectLivePorts(const LivePortName &port, bool input,
                     void (*connected)(const char *name, bool input));

// The longest client name the server takes.
int liveClientNameMax();

// The client's name as the server gave it, such as "noteflip".
const char *liveClientName();

// Deactivates and closes the client.
void closeLiveClient();
