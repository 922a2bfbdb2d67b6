// How many of a CLAP MIDI event's three bytes are the message: CLAP gives
// every short message three, and a receiver must not take the padding for
// data. Shared by the plugin and the project's CLAP host.
#pragma once

#include "store/midi_status.h"

#include <cstddef>

inline size_t clapMidiLength(unsigned char status) {
    if (status < kSysExStatus) return static_cast<size_t>(channelMessageLength(status));
    return static_cast<size_t>(systemMessageLength(status));
}
