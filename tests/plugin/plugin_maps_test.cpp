/*
 * Checks the plugin's built-in maps as images of one output note per channel and note. Each test
 * has images built by choice and key, or compiled from rule text, then looks at the result or
 * compares two of them byte by byte over the first kNoteMapEntries bytes. The buffers start
 * uninitialised, so a builder's success is asserted before its image is compared.
 */
#include "maps/map_compile.h"
#include "maps/map_rules.h"
#include "plugin/plugin_maps.h"
#include "testing/test_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

TEST(PluginMaps, EveryMapCompilesInEveryKey) {
    unsigned char image[kNoteMapSize];
    for (int m = 0; m < kPluginMapChoices; ++m) {
        if (m == PluginMapUser) {
            EXPECT_FALSE(buildPluginMap(maps, image, m, 0)); // comes from the state, not from here
            continue;
        }
        EXPECT_STRNE(pluginMapName(m), "");
        for (int k = 0; k < kPluginKeyChoices; ++k)
            EXPECT_TRUE(buildPluginMap(maps, image, m, k))
                << pluginMapName(m) << " in " << pluginKeyName(k);
    }
}

// The keyed maps compared with the rule written out for that key.
TEST(PluginMaps, TheKeyMovesTheMirrorAndTheNegativeHarmony) {
    struct Case {
        int map;
        int key;
        // The rule expected for that key: key 0 is the map's own, and 1 to 12 run from C up to B,
        // so 3 gives D4 and 12 gives B4.
        const char *text;
    } cases[] = {
        {PluginMapMirror, 0, "all: mirror C4\n10: keep\n"},
        {PluginMapMirror, 3, "all: mirror D4\n10: keep\n"},
        {PluginMapMirror, 12, "all: mirror B4\n10: keep\n"},
        {PluginMapNegative, 0, "all: negative G\n10: keep\n"},
        {PluginMapNegative, 1, "all: negative C\n10: keep\n"},
        {PluginMapNegative, 7, "all: negative F#\n10: keep\n"},
    };
    for (const Case &c : cases) {
        unsigned char got[kNoteMapSize], want[kNoteMapSize];
        ASSERT_TRUE(buildPluginMap(maps, got, c.map, c.key));
        startMapImage(want);
        ASSERT_EQ(compileMapText(maps, want, c.text), 0);
        EXPECT_EQ(std::memcmp(got, want, kNoteMapEntries), 0) << c.text;
    }
    EXPECT_TRUE(pluginMapKeyed(PluginMapMirror));
    EXPECT_FALSE(pluginMapKeyed(PluginMapDorian));
    EXPECT_FALSE(pluginMapKeyed(PluginMapBuiltIn));
}

TEST(PluginMaps, AnotherKeyChangesNothingOfAMapWithoutOne) {
    unsigned char plain[kNoteMapSize], keyed[kNoteMapSize];
    ASSERT_TRUE(buildPluginMap(maps, plain, PluginMapDrums, 0));
    ASSERT_TRUE(buildPluginMap(maps, keyed, PluginMapDrums, 5));
    EXPECT_EQ(std::memcmp(plain, keyed, kNoteMapEntries), 0);
    // A row holds 128 notes, so channel index 9 (MIDI channel 10), note 35 is entry 1187.
    EXPECT_EQ(plain[9 * 128 + 35], 36); // the drum remap's first line
}

TEST(PluginMaps, RowsWrittenAsTextCompileBackToThem) {
    // The fixed seed gives the same rows on every run, so a failure repeats.
    std::mt19937 random(19);
    unsigned char rows[kNoteMapSize];
    startMapImage(rows);
    for (int i = 0; i < kNoteMapEntries; ++i)
        rows[i] = static_cast<unsigned char>(random() % 128);
    // The first and last entries are set to the highest and lowest note, so both extremes are
    // covered whatever was drawn.
    rows[0] = 127;
    rows[kNoteMapEntries - 1] = 0;
    static char text[kMapRowsTextMax];
    ASSERT_GT(writeMapRowsAsText(rows, text, sizeof text), 0);
    unsigned char back[kNoteMapSize];
    startMapImage(back);
    ASSERT_EQ(compileMapText(maps, back, text), 0);
    EXPECT_EQ(std::memcmp(rows, back, kNoteMapEntries), 0);
    // A text that does not fit is refused with -1.
    char tooSmall[100];
    EXPECT_EQ(writeMapRowsAsText(rows, tooSmall, sizeof tooSmall), -1);
}

} // namespace
