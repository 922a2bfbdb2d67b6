// The events the benchmarks of the filter and of the plugin play: one cycle
// of 1,000, as a keyboard with a wheel sends them.
#pragma once

#include "store/midi_status.h"

#include <cstdint>

constexpr uint32_t kCycleEvents = 1000;

// A played mix: notes struck and ended on several channels, bends, a
// controller, as a keyboard with a wheel sends them.
struct Events {
    unsigned char bytes[kCycleEvents][3];
    uint32_t frames[kCycleEvents];
};

inline void fillEvents(Events &events) {
    for (uint32_t i = 0; i < kCycleEvents; ++i) {
        unsigned char channel = static_cast<unsigned char>(i % 9);
        unsigned char key = static_cast<unsigned char>(36 + (i / 2) % 48);
        unsigned char *e = events.bytes[i];
        switch (i % 5) {
        case 0: e[0] = channelStatus(kNoteOn, channel), e[1] = key, e[2] = 100; break;
        case 1: e[0] = channelStatus(kNoteOff, channel), e[1] = key, e[2] = 64; break;
        case 2:
            e[0] = channelStatus(kPitchBend, channel), e[1] = 0,
            e[2] = static_cast<unsigned char>(i % 128);
            break;
        case 3: e[0] = channelStatus(kKeyPressure, channel), e[1] = key, e[2] = 30; break;
        default: e[0] = channelStatus(kControlChange, channel), e[1] = 1, e[2] = 20; break;
        }
        events.frames[i] = i; // one event a frame of a 1,024-frame cycle
    }
}
