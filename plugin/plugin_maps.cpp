#include "plugin/plugin_maps.h"

#include "maps/map_compile.h"
#include "maps/map_notes.h"
#include "maps/map_rules.h"
#include "plugin/example_maps.h" // generated from examples/maps/*.txt

#include <cstdio>
#include <cstring>

namespace {

struct MapChoice {
    const char *name;
    const char *text;    // null: the built-in rows alone
    const char *keyRule; // the rule whose key the key parameter replaces, or null
    const char *octave;  // what follows the key in that rule: "4" for a note
};

const MapChoice kChoices[kPluginMapChoices] = {
    {"Built-in", nullptr, nullptr, nullptr},
    {"Mirror around middle C", kExampleMirrorMiddleC, "mirror", "4"},
    {"Negative harmony in G", kExampleNegativeHarmonyG, "negative", ""},
    {"D dorian mirror", kExampleDDorian, nullptr, nullptr},
    {"Drum remap", kExampleDrumRemap, nullptr, nullptr},
    {"Your map (NOTEMAP.DAT)", nullptr, nullptr, nullptr},
};

// The longest example map, with room for a longer key word.
constexpr int kExampleTextMax = 4096;

// text with the word after ": RULE " (the rule's key or axis) replaced by
// word; false when it does not fit or the rule is not there.
bool replaceRuleKey(const char *text, const char *rule, const char *word, char *out, int size) {
    char pattern[32];
    std::snprintf(pattern, sizeof pattern, ": %s ", rule);
    const char *at = std::strstr(text, pattern);
    if (!at) return false;
    const char *keyStart = at + std::strlen(pattern);
    const char *keyEnd = keyStart;
    while (*keyEnd && *keyEnd != ' ' && *keyEnd != '\n' && *keyEnd != '\r' && *keyEnd != '#')
        ++keyEnd;
    int n =
        std::snprintf(out, size, "%.*s%s%s", static_cast<int>(keyStart - text), text, word, keyEnd);
    return n >= 0 && n < size;
}

} // namespace

const char *pluginMapName(int choice) {
    return choice >= 0 && choice < kPluginMapChoices ? kChoices[choice].name : "";
}

bool pluginMapKeyed(int choice) {
    return choice >= 0 && choice < kPluginMapChoices && kChoices[choice].keyRule;
}

const char *pluginKeyName(int key) {
    return key == 0 ? "As the map says" : keyName(key - 1);
}

bool buildPluginMap(MapContext &maps, unsigned char *image, int choice, int key) {
    startMapImage(image);
    if (choice < 0 || choice >= kPluginMapChoices) return false;
    const MapChoice &c = kChoices[choice];
    if (!c.text) return choice == PluginMapBuiltIn;
    if (key == 0 || !c.keyRule) return compileMapText(maps, image, c.text) == 0;
    static char keyed[kExampleTextMax];
    char word[kNoteNameSize + 4];
    std::snprintf(word, sizeof word, "%s%s", keyName(key - 1), c.octave);
    if (!replaceRuleKey(c.text, c.keyRule, word, keyed, sizeof keyed)) return false;
    return compileMapText(maps, image, keyed) == 0;
}

int writeMapRowsAsText(const unsigned char *image, char *text, int size) {
    int used = 0;
    for (int c = 0; c < kNoteMapChannels; ++c) {
        int n = std::snprintf(text + used, size - used, "%d: map", c + 1);
        if (n < 0 || n >= size - used) return -1;
        used += n;
        for (int k = 0; k < kNotesPerChannel; ++k) {
            n = std::snprintf(text + used, size - used, " %d=%d", k,
                              image[c * kNotesPerChannel + k]);
            if (n < 0 || n >= size - used) return -1;
            used += n;
        }
        if (used + 1 >= size) return -1;
        text[used++] = '\n';
        text[used] = '\0';
    }
    return used;
}
