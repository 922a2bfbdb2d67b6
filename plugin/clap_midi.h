// How many of a CLAP MIDI event's three bytes are the message: CLAP gives
// every short message three, and a receiver must not take the padding for
// data. Shared by the plugin and the project's CLAP host.
#pragma once

#include "store/track_events.h"

#include <cstddef>

inline size_t clapMidiLength(unsigned char status) {
    if (status < 0xF0) return static_cast<size_t>(channelMessageLength(status));
    // Song position takes two data bytes, time code and song select one,
    // the others none.
    return status == 0xF2 ? 3 : status == 0xF1 || status == 0xF3 ? 2 : 1;
}
