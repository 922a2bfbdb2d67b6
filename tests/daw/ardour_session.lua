-- Functions for ardour_try.py, loaded into Ardour's headless Lua session tool
-- (ardour7-lua -i) and called one line at a time from its standard input.
-- Each prints what the driver reads back, on lines of its own that start
-- with "@@".

local midi = ARDOUR.DataType("midi")

-- One answer: its words joined by tabs (print here joins with spaces, and
-- Ardour's port names hold spaces).
local function say(...)
  local words = {}
  for i = 1, select("#", ...) do
    words[i] = tostring(select(i, ...))
  end
  print(table.concat(words, "\t"))
end
local ui = ARDOUR.TransportRequestSource.TRS_UI

-- The plugin of each format, as Ardour's plugin manager names it.
local formats = {
  lv2 = {"urn:noteflip:plugin:noteflip", ARDOUR.PluginType.LV2},
  vst3 = {"NOTEFLIP", ARDOUR.PluginType.VST3},
}

function nf_open(dir, name)
  AudioEngine:set_backend("JACK", "noteflip-ardour", "")
  -- load_session starts the engine itself: a second start of Ardour's JACK
  -- engine in one process fails, so the session is never made here.
  local s = load_session(dir, name)
  say("@@open", s ~= nil)
end

function nf_track(name)
  return Session:route_by_name(name):to_track()
end

function nf_plugin(name)
  return nf_track(name):nth_plugin(0)
end

-- A MIDI track named after the format, NOTEFLIP first in it, listening to
-- its input whether the transport rolls or not.
function nf_add(format)
  local list = Session:new_midi_track(ARDOUR.ChanCount(midi, 1), ARDOUR.ChanCount(midi, 1), false,
    ARDOUR.PluginInfo(), nil, nil, 1, format, ARDOUR.PresentationInfo.max_order,
    ARDOUR.TrackMode.Normal, true, false)
  local track = list:front()
  local proc = ARDOUR.LuaAPI.new_plugin(Session, formats[format][1], formats[format][2], "")
  assert(not proc:isnil(), "no NOTEFLIP " .. format)
  assert(track:add_processor_by_index(proc, 0, nil, true) == 0)
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput,
    PBD.GroupControlDisposition.NoGroup)
end

-- The track's input from source only, its output to sink only (JACK's
-- port names).
function nf_wire(format, source, sink)
  local track = nf_track(format)
  track:input():disconnect_all(nil)
  track:output():disconnect_all(nil)
  say("@@wire", track:input():nth(0):connect(source), track:output():nth(0):connect(sink))
end

-- The plugin's parameters as Ardour lists them: index, name, range, whether
-- Ardour lets it be automated, and its value.
function nf_parameters(format)
  local proc = nf_plugin(format)
  local plugin = proc:to_insert():plugin(0)
  local controls = 0
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_is_control(i) then
      local _, pd = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
      local automatable, value = false, ""
      if plugin:parameter_is_input(i) then
        local ok, al = pcall(ARDOUR.LuaAPI.plugin_automation, proc, controls)
        automatable = ok and al ~= nil and not al:isnil()
        value = ARDOUR.LuaAPI.get_processor_param(proc, controls)
        controls = controls + 1
      end
      say("@@parameter", i, plugin:parameter_is_input(i) and "in" or "out", pd[2].lower,
        pd[2].upper, automatable, value, plugin:parameter_label(i))
    end
  end
  say("@@count", plugin:parameter_count())
end

-- Sets the nth of the host's controls (0 Map, 1 Key, 2 Bends, 3 Bypass, 4 MPE).
function nf_set(format, n, value)
  say("@@set", ARDOUR.LuaAPI.set_processor_param(nf_plugin(format), n, value))
end

-- Ardour's own bypass: for a plugin with a designated bypass control the
-- insert switches that control and keeps running the plugin.
function nf_bypass(format, on)
  local insert = nf_plugin(format):to_insert()
  insert:enable(not on)
  say("@@bypass", format, on, insert:enabled())
end

function nf_roll()
  Session:request_roll(ui)
end

function nf_stop()
  Session:request_stop(false, false, ui)
end

function nf_rolling()
  say("@@rolling", Session:transport_rolling())
end

function nf_save()
  say("@@save", Session:save_state("", false, false, false, false, false))
end

-- Ardour's Deactivate: the plugin is not run at all while it is off.
function nf_active(format, on)
  local proc = nf_plugin(format)
  if on then proc:activate() else proc:deactivate() end
  say("@@active", format, on, proc:active())
end
