// The state NOTEFLIP's CLAP and VST3 plugins saved up to 0.9.4, when the
// DISTRHO Plugin Framework carried them: NUL-terminated strings, a section
// of key and value pairs (the user's map under "usermap") and one of
// parameter symbols and their values as decimal text, each between its
// begin and end markers, then the byte FE. A DAW project made with those
// releases holds it; the plugins read it so that such a project reopens as
// it was saved.
#pragma once

#include "plugin/plugin_engine.h"

#include <cstddef>

struct EarlierState {
    const char *userMap; // into the bytes read; null when the state holds none
    size_t userMapLength;
    double values[kPluginControls]; // as written, for the parameters given
    bool given[kPluginControls];
};

// False, with state unusable, for bytes of any other layout or cut short
// before their end: a state half read must change nothing.
bool parseEarlierState(const char *bytes, size_t length, EarlierState &state);
