// Writes the LV2 bundle's manifest.ttl and NoteFlip.ttl from the plugin's own
// tables (its ports, their names and choices), so that the turtle and the
// plugin cannot disagree. Run at build time:
//   noteflip_lv2_turtle FOLDER BINARY
#include "noteflip_version.h"
#include "plugin/lv2_ports.h"
#include "plugin/plugin_engine.h"
#include "plugin/plugin_ids.h"

#include <cstdio>
#include <string>

namespace {

// Turns the plugin's parameter table and port numbers into the two turtle files of an LV2 bundle,
// as a command run with a folder and a binary's name. main writes the manifest first and the full
// description second, and stops at the first that fails. The description is one long turtle
// statement: writePlugin opens it, the port writers each add a block ending in a semicolon, and a
// lone full stop closes it, so nothing with another subject may be written in between. The helpers
// share only the open FILE, and check no write themselves.
const char kPrefixes[] = "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
                         "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                         "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                         "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                         "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
                         "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                         "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                         "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                         "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                         "@prefix rsz: <http://lv2plug.in/ns/ext/resize-port#> .\n"
                         "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                         "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
                         "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
                         "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n\n";

// A turtle string: quotes and backslashes escaped.
std::string quoted(const char *text) {
    std::string s = "\"";
    for (const char *c = text; *c; ++c) {
        // The backslash goes in ahead of the character it escapes, so a"b comes out as "a\"b".
        // Other characters pass unchanged; a line break may not stand in this short form of turtle
        // string, so the texts given must have none.
        if (*c == '"' || *c == '\\') s += '\\';
        s += *c;
    }
    return s + "\"";
}

// The events in also take the host's patch messages (the Map file
// parameter), as the port designated lv2:control.
void atomPort(std::FILE *f, unsigned index, bool input, const char *symbol, const char *name) {
    // The symbol and name go between the quotes as they are, without quoted(), so callers must
    // pass text that needs no escaping. The last argument finishes the atom:supports line: it
    // brings its own semicolon in both cases, and for the input also the designation.
    std::fprintf(f,
                 "    lv2:port [\n"
                 "        a lv2:%s, atom:AtomPort ;\n"
                 "        lv2:index %u ;\n"
                 "        lv2:symbol \"%s\" ;\n"
                 "        lv2:name \"%s\" ;\n"
                 "        rsz:minimumSize %u ;\n"
                 "        atom:bufferType atom:Sequence ;\n"
                 "        atom:supports midi:MidiEvent%s\n"
                 "    ] ;\n",
                 input ? "InputPort" : "OutputPort", index, symbol, name, kLv2MinimumBufferBytes,
                 input ? ", time:Position, patch:Message ;\n"
                         "        lv2:designation lv2:control ;"
                       : " ;");
}

// Where the plugin tells the Map file parameter's value: apart from the
// events out, so that no patch message reaches the next plugin's MIDI.
void notifyPort(std::FILE *f) {
    // The index comes from kLv2PortNotify and not from where the block stands in the file: hosts
    // go by lv2:index, so this block may follow the control ports whatever its number.
    std::fprintf(f,
                 "    lv2:port [\n"
                 "        a lv2:OutputPort, atom:AtomPort ;\n"
                 "        lv2:index %u ;\n"
                 "        lv2:symbol \"notify\" ;\n"
                 "        lv2:name \"Notify\" ;\n"
                 "        rsz:minimumSize %u ;\n"
                 "        atom:bufferType atom:Sequence ;\n"
                 "        atom:supports patch:Message ;\n"
                 "        lv2:designation lv2:control\n"
                 "    ] ;\n",
                 kLv2PortNotify, kLv2NotifyBytes);
}

// Writes the scale points as one comma-separated list, to follow an lv2:scalePoint already written
// by the caller. Reload, with a count of 2, gives "Ready" with value 0, a comma, then "Reload"
// with value 1. A count of 0 would leave the list empty, which turtle does not allow there.
void choices(std::FILE *f, int parameter) {
    int count = kPluginParameterInfo[parameter].count;
    for (int i = 0; i < count; ++i) {
        char label[kUserProblemMax];
        pluginChoiceLabel(parameter, i, label, sizeof label);
        std::fprintf(f, "%s[ rdfs:label %s ; rdf:value %d ]", i ? " ,\n            " : "",
                     quoted(label).c_str(), i);
    }
}

void controlPort(std::FILE *f, unsigned index, int parameter) {
    const PluginParameterInfo &p = kPluginParameterInfo[parameter];
    // Parameters from kPluginControls on are values the plugin reports, so they become outputs.
    // Reload lies outside the controls too, but the host sets it, so it stays an input.
    bool told = parameter >= kPluginControls && parameter != PluginParameterReload;
    std::fprintf(f,
                 "    lv2:port [\n"
                 "        a lv2:%s, lv2:ControlPort ;\n"
                 "        lv2:index %u ;\n",
                 told ? "OutputPort" : "InputPort", index);
    // The port's sense is the reverse of the engine's parameter, where 1 is "On" for the bypass:
    // enabled 1 means bypass 0. Whatever carries the value between the two has to turn it round.
    if (parameter == PluginParameterBypass) {
        // The host's bypass: 1 plays, 0 lets the events pass.
        std::fprintf(f, "        lv2:symbol \"enabled\" ;\n"
                        "        lv2:name \"Enabled\" ;\n"
                        "        lv2:designation lv2:enabled ;\n"
                        "        lv2:portProperty lv2:toggled ;\n"
                        "        lv2:default 1 ; lv2:minimum 0 ; lv2:maximum 1 ;\n"
                        "    ] ;\n");
        return;
    }
    std::fprintf(f,
                 "        lv2:symbol \"%s\" ;\n"
                 "        lv2:name %s ;\n"
                 "        rdfs:comment %s ;\n"
                 "        lv2:portProperty lv2:integer ;\n",
                 p.symbol, quoted(p.name).c_str(), quoted(p.description).c_str());
    // Set for one cycle, then back at Ready, as hosts treat a trigger.
    if (parameter == PluginParameterReload)
        std::fputs("        lv2:portProperty pprops:trigger ;\n", f);
    // The count of lost events is a number, not a choice, and its table entry has a count of 0.
    // Further down that would give a maximum of -1 and no scale points, so it gets a range of its
    // own and returns here.
    if (parameter == PluginParameterLost) {
        std::fprintf(f, "        lv2:default 0 ; lv2:minimum 0 ; lv2:maximum 1000000000 ;\n"
                        "    ] ;\n");
        return;
    }
    // Choices run from 0, so the maximum is one less than the count: 1 for Reload's two. The user
    // map's status starts at UserMapNoneSaved, the status the engine also sets before it looks for
    // a map file.
    std::fprintf(f,
                 "        lv2:portProperty lv2:enumeration ;\n"
                 "        lv2:default %d ; lv2:minimum 0 ; lv2:maximum %d ;\n"
                 "        lv2:scalePoint ",
                 parameter == PluginParameterUserMap ? UserMapNoneSaved : 0, p.count - 1);
    choices(f, parameter);
    std::fprintf(f, " ;\n    ] ;\n");
}

bool writePlugin(const std::string &path, const char *binary) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    // Turtle needs a prefix declared before its first use, so these go ahead of everything else.
    std::fputs(kPrefixes, f);
    // LV2 has only a minor and a micro version, so the major one is folded into the minor: 2.3.1
    // would give 2003 and 1. The order of releases holds while the minor number stays below 1000.
    // The binary is written unescaped between angle brackets, so it must already be a valid URI
    // reference; a bare file name is resolved against the bundle.
    std::fprintf(f,
                 "<" NOTEFLIP_LV2_URI ">\n"
                 "    a lv2:Plugin, lv2:MIDIPlugin, doap:Project ;\n"
                 "    doap:name \"" NOTEFLIP_PLUGIN_NAME "\" ;\n"
                 "    doap:license <http://opensource.org/licenses/mit> ;\n"
                 "    doap:homepage <" NOTEFLIP_PLUGIN_URL "> ;\n"
                 "    doap:maintainer [ foaf:name \"" NOTEFLIP_PLUGIN_BRAND "\" ] ;\n"
                 "    rdfs:comment \"Flips the notes played through a note map and mirrors pitch "
                 "bends.\" ;\n"
                 "    lv2:minorVersion %d ;\n"
                 "    lv2:microVersion %d ;\n"
                 "    lv2:binary <%s> ;\n"
                 "    lv2:requiredFeature urid:map ;\n"
                 "    lv2:optionalFeature lv2:hardRTCapable, work:schedule, state:mapPath ;\n"
                 "    lv2:extensionData state:interface, work:interface ;\n"
                 "    patch:writable <" NOTEFLIP_LV2_MAP_FILE "> ;\n",
                 NOTEFLIP_VERSION_MAJOR * 1000 + NOTEFLIP_VERSION_MINOR, NOTEFLIP_VERSION_PATCH,
                 binary);
    atomPort(f, kLv2PortEventsIn, true, "lv2_events_in", "Events Input");
    atomPort(f, kLv2PortEventsOut, false, "lv2_events_out", "Events Output");
    // A control's port number is its place in the parameter table added to kLv2PortFirstControl,
    // so moving or inserting a table entry renumbers the ports after it.
    for (int i = 0; i < kPluginParameterCount; ++i)
        controlPort(f, kLv2PortFirstControl + static_cast<unsigned>(i), i);
    notifyPort(f);
    // Ends the statement opened with the plugin's URI; turtle accepts the semicolon left by the
    // last port before this full stop.
    std::fputs("    .\n\n", f);
    // The file a user picks in the host's editor, read as Your map.
    std::fputs("<" NOTEFLIP_LV2_MAP_FILE ">\n"
               "    a lv2:Parameter ;\n"
               "    rdfs:label \"Map file\" ;\n"
               "    rdfs:comment \"A note map file, text or binary, read as Your map.\" ;\n"
               "    rdfs:range atom:Path .\n",
               f);
    // Closing writes out what is still buffered, so a failure at that point, as on a full disk, is
    // returned as false.
    return std::fclose(f) == 0;
}

// Hosts read the manifest to find the plugin, then follow rdfs:seeAlso for the rest. The file name
// there must match the one main gives writePlugin, and the URI must be the same in both files.
bool writeManifest(const std::string &path, const char *binary) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
                 "<" NOTEFLIP_LV2_URI ">\n"
                 "    a lv2:Plugin ;\n"
                 "    lv2:binary <%s> ;\n"
                 "    rdfs:seeAlso <NoteFlip.ttl> .\n",
                 binary);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: noteflip_lv2_turtle FOLDER BINARY\n");
        return 2;
    }
    std::string folder = argv[1];
    // The folder must exist already, since fopen creates the file but no directories. If the
    // manifest fails, the second file is not tried; if the second fails, the manifest stays
    // behind. The message names the folder in either case, and exit code 1 sets this apart from
    // the 2 of a wrong call.
    if (!writeManifest(folder + "/manifest.ttl", argv[2]) ||
        !writePlugin(folder + "/NoteFlip.ttl", argv[2])) {
        std::perror(folder.c_str());
        return 1;
    }
    return 0;
}
