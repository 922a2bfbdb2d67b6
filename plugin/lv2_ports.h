// The LV2 plugin's port indices, shared by the plugin and the program that
// writes its turtle. Appended to only: a host may keep the indices.
#pragma once

#include "plugin/plugin_engine.h"

constexpr unsigned kLv2PortEventsIn = 0;
constexpr unsigned kLv2PortEventsOut = 1;
// Map, Key, Bends, the bypass as the port designated lv2:enabled (1 plays,
// 0 bypasses), then MPE: the host's parameters in their order.
constexpr unsigned kLv2PortFirstControl = 2;
constexpr int kLv2ControlPorts = kPluginControls;
// The events lost and what Your map plays, told to the host.
constexpr unsigned kLv2PortFirstTold = kLv2PortFirstControl + kLv2ControlPorts;
constexpr int kLv2ToldPorts = PluginParameterUserMap + 1 - kPluginControls;
// Reload map, a trigger the host sets for one cycle.
constexpr unsigned kLv2PortReload = kLv2PortFirstTold + kLv2ToldPorts;
static_assert(kLv2PortReload == kLv2PortFirstControl + PluginParameterReload,
              "each parameter's port at its index past the first control");
// Where the plugin tells the host the Map file parameter's value (patch:Set).
constexpr unsigned kLv2PortNotify = kLv2PortReload + 1;
constexpr unsigned kLv2PortCount = kLv2PortNotify + 1;

// The Map file parameter (an atom:Path the host's editor sets with
// patch:Set on the events input), and its key in the state.
#define NOTEFLIP_LV2_MAP_FILE "urn:noteflip:param:mapfile"
#define NOTEFLIP_LV2_STATE_MAP_FILE NOTEFLIP_LV2_STATE_PREFIX "mapfile"
// The longest path the parameter takes, its NUL counted: what a host's
// worker carries in one request.
constexpr unsigned kLv2MapFileMax = 2048;
// The notify port's room: one patch:Set with the longest path.
constexpr unsigned kLv2NotifyBytes = kLv2MapFileMax + 256;

// The smallest atom buffers the ports take: a cycle of 2,000 three-byte
// events (24 bytes each in a sequence) and a long sysex beside them.
constexpr unsigned kLv2MinimumBufferBytes = 65536;
