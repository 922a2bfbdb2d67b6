// The names DAWs know NOTEFLIP by. They never change once shipped: a DAW
// project refers to the plugin by them, and a changed one is another plugin
// to every project saved before.
#pragma once

#define NOTEFLIP_PLUGIN_NAME "NOTEFLIP"
#define NOTEFLIP_PLUGIN_BRAND "NOTEFLIP"

// The LV2 plugin's URI, and the prefix of its state's keys (the user's map
// is urn:noteflip:state:usermap in a saved LV2 state).
#define NOTEFLIP_LV2_URI "urn:noteflip:plugin:noteflip"
#define NOTEFLIP_LV2_STATE_PREFIX "urn:noteflip:state:"

// The CLAP plugin's id.
#define NOTEFLIP_CLAP_ID "org.noteflip.noteflip"

// The VST3 class id, byte for byte as the first builds (made with the
// DISTRHO Plugin Framework) gave it to hosts on Linux and Windows alike: the
// words 'DPF ', 'clas', 'NFlp' and 0, each stored least significant byte
// first. A host finds the plugin of a saved project by these bytes; written
// with V3_ID instead, the same words make other bytes, which no project
// saved with those builds names.
#define NOTEFLIP_VST3_CLASS_BYTES                                                                  \
    0x20, 0x46, 0x50, 0x44, 0x73, 0x61, 0x6C, 0x63, 0x70, 0x6C, 0x46, 0x4E, 0x00, 0x00, 0x00, 0x00

// The state key of the user's note map, kept as map text.
#define NOTEFLIP_STATE_USER_MAP "usermap"

// Where a DAW's plugin list sends the user for the plugin and its manual:
// the pages installed with it (the build names their folder), since the
// project has no web address of its own to give.
#ifndef NOTEFLIP_PLUGIN_DOCS
#define NOTEFLIP_PLUGIN_DOCS "file:///usr/share/doc/noteflip/docs"
#endif
#define NOTEFLIP_PLUGIN_URL NOTEFLIP_PLUGIN_DOCS "/plugins.md"
#define NOTEFLIP_PLUGIN_MANUAL_URL NOTEFLIP_PLUGIN_DOCS "/plugins.md"
