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

// The smallest atom buffers the ports take: a cycle of 2,000 three-byte
// events (24 bytes each in a sequence) and a long sysex beside them.
constexpr unsigned kLv2MinimumBufferBytes = 65536;
