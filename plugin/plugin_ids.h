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

// The VST3 class id, as the first builds (made with the DISTRHO Plugin
// Framework) had it: {'DPF ', 'clas', 'NFlp', 0}, 44504620-636C6173-4E466C70-00000000.
// The four numbers for V3_ID.
#define NOTEFLIP_VST3_CLASS 0x44504620, 0x636C6173, 0x4E466C70, 0x00000000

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
