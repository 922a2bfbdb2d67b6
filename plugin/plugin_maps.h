// The maps the plugin offers: the built-in one, the example maps (their text
// built in), and the user's own. Portable: no framework, no platform header.
#pragma once

#include "maps/map_context.h"

#include "mirror/note_map.h"

// The choices of the map parameter, in the order a DAW lists them. Appended
// to only: a DAW project keeps the number.
enum PluginMapChoice {
    PluginMapBuiltIn,
    PluginMapMirror,   // examples/maps/mirror-middle-c.txt
    PluginMapNegative, // examples/maps/negative-harmony-g.txt
    PluginMapDorian,   // examples/maps/d-dorian.txt
    PluginMapDrums,    // examples/maps/drum-remap.txt
    PluginMapUser,     // the user's map: kept in the state, first read from NOTEMAP.DAT
    kPluginMapChoices
};

// The key parameter: 0 keeps the map's own key, 1-12 are C to B.
constexpr int kPluginKeyChoices = 13;

const char *pluginMapName(int choice);

// Whether the key parameter moves the map (the mirror's axis, the negative
// harmony's key).
bool pluginMapKeyed(int choice);

// The key parameter's label: "As the map says", "C", "Db", ... "B".
const char *pluginKeyName(int key);

// The image of the built-in map or an example (not PluginMapUser) in key,
// compiled in maps.
// False when it does not compile, which a test of the examples rules out.
bool buildPluginMap(MapContext &maps, unsigned char *image, int choice, int key);

// The image's 16 rows as a text map that compiles back to them (a "map"
// line a channel), for a binary NOTEMAP.DAT to be kept as text. Returns the
// length written, or -1 when size is too small.
int writeMapRowsAsText(const unsigned char *image, char *text, int size);

// The room writeMapRowsAsText needs at most, its NUL counted.
constexpr int kMapRowsTextMax = kNoteMapChannels * (8 + kNotesPerChannel * 8) + 1;
