// The NOTEFLIP.lv2 bundle through an LV2 host of the project's own, on
// liblilv: the turtle read as hosts read it, the plugin instantiated, its
// atom ports fed and read, its state saved and restored.
#include "plugin/plugin_ids.h"
#include "plugin_cycles.h"
#include "user_folder.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// --- The host's features ---------------------------------------------------------

std::map<std::string, LV2_URID> urids;

LV2_URID mapUri(LV2_URID_Map_Handle, const char *uri) {
    auto found = urids.find(uri);
    if (found != urids.end()) return found->second;
    LV2_URID id = static_cast<LV2_URID>(urids.size() + 1);
    urids[uri] = id;
    return id;
}

const char *unmapUrid(LV2_URID_Unmap_Handle, LV2_URID urid) {
    for (const auto &[uri, id] : urids)
        if (id == urid) return uri.c_str();
    return nullptr;
}

// The worker's requests, run when the test says (Lv2Plugin::work), as a
// host's worker thread runs them after the cycle.
std::vector<std::string> workAsked;

LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle, uint32_t size, const void *data) {
    workAsked.emplace_back(static_cast<const char *>(data), size);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status noResponse(LV2_Worker_Respond_Handle, uint32_t, const void *) {
    return LV2_WORKER_SUCCESS;
}

LV2_URID_Map uridMap = {nullptr, mapUri};
LV2_URID_Unmap uridUnmap = {nullptr, unmapUrid};
LV2_Worker_Schedule worker = {nullptr, scheduleWork};
int32_t blockLength = kCycleFrames;
LV2_Options_Option options[3];
LV2_Feature mapFeature = {LV2_URID__map, &uridMap};
LV2_Feature unmapFeature = {LV2_URID__unmap, &uridUnmap};
LV2_Feature workerFeature = {LV2_WORKER__schedule, &worker};
LV2_Feature optionsFeature = {LV2_OPTIONS__options, options};
const LV2_Feature *features[] = {&mapFeature, &unmapFeature, &workerFeature, &optionsFeature,
                                 nullptr};

void startOptions() {
    LV2_URID intType = mapUri(nullptr, LV2_ATOM__Int);
    options[0] = {LV2_OPTIONS_INSTANCE, 0,       mapUri(nullptr, LV2_BUF_SIZE__nominalBlockLength),
                  sizeof blockLength,   intType, &blockLength};
    options[1] = {LV2_OPTIONS_INSTANCE, 0,       mapUri(nullptr, LV2_BUF_SIZE__maxBlockLength),
                  sizeof blockLength,   intType, &blockLength};
    options[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
}

// --- One plugin instance ------------------------------------------------------------

// Room for a cycle's atom sequence, aligned as atoms must be.
constexpr size_t kSequenceBytes = 65536;
// The controls the host sets: Map, Key, Bends, Enabled and MPE.
constexpr int kControls = 5;

struct Lv2Plugin {
    LilvWorld *world = nullptr;
    const LilvPlugin *plugin = nullptr;
    LilvInstance *instance = nullptr;
    // Map, Key, Bends, Enabled and MPE as the host sets them; lost and the
    // Your map status as the plugin tells them.
    float controls[kControls] = {0, 0, 0, 1, 0};
    float told[2] = {-1, -1};
    float reload = 0; // the Reload map trigger
    alignas(8) unsigned char in[kSequenceBytes];
    alignas(8) unsigned char out[kSequenceBytes];
    alignas(8) unsigned char notify[4096];
    uint32_t eventsIn = 0, eventsOut = 0;
    // The Map file: a path to set (patch:Set) or a question (patch:Get) in
    // the next run's input, and the last path the plugin told on its notify
    // port (with how many times it told one).
    std::string mapFileToSet;
    bool askMapFile = false;
    std::string mapFileTold;
    int mapFileTellings = 0;
    uint32_t notifyRoom = sizeof notify - sizeof(LV2_Atom); // the notify port's size as given

    bool open() {
        startOptions();
        world = lilv_world_new();
        LilvNode *bundle = lilv_new_file_uri(world, nullptr, NOTEFLIP_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        LilvNode *uri = lilv_new_uri(world, NOTEFLIP_LV2_URI);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        if (!plugin) return false;
        instance = lilv_plugin_instantiate(plugin, 48000.0, features);
        if (!instance) return false;
        const char *symbols[] = {"map", "key", "bends", "enabled", "mpe", "lost", "usermap_status"};
        for (int i = 0; i < kControls + 2; ++i) {
            LilvNode *symbol = lilv_new_string(world, symbols[i]);
            const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbol);
            lilv_node_free(symbol);
            if (!port) return false;
            lilv_instance_connect_port(instance, lilv_port_get_index(plugin, port),
                                       i < kControls ? &controls[i] : &told[i - kControls]);
        }
        eventsIn = portIndex("lv2_events_in");
        eventsOut = portIndex("lv2_events_out");
        lilv_instance_connect_port(instance, eventsIn, in);
        lilv_instance_connect_port(instance, eventsOut, out);
        lilv_instance_connect_port(instance, portIndex("reload"), &reload);
        lilv_instance_connect_port(instance, portIndex("notify"), notify);
        workAsked.clear();
        lilv_instance_activate(instance);
        return true;
    }

    uint32_t portIndex(const char *name) {
        LilvNode *symbol = lilv_new_string(world, name);
        const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbol);
        lilv_node_free(symbol);
        return port ? lilv_port_get_index(plugin, port) : 0;
    }

    ~Lv2Plugin() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        if (world) lilv_world_free(world);
    }

    // The table's parameters as the ports take them: the bypass is the
    // Enabled port, the other way round.
    void set(int parameter, float value) {
        controls[parameter] = parameter == ParameterBypass ? 1 - value : value;
    }

    // The transport as a host tells it: a time:Position with its speed.
    static void tellTransport(LV2_Atom_Sequence *seq, bool playing) {
        auto *ev = lv2_atom_sequence_end(&seq->body, seq->atom.size);
        ev->time.frames = 0;
        auto *object = reinterpret_cast<LV2_Atom_Object *>(&ev->body);
        object->atom.type = mapUri(nullptr, LV2_ATOM__Object);
        object->body.id = 0;
        object->body.otype = mapUri(nullptr, LV2_TIME__Position);
        auto *speed = reinterpret_cast<LV2_Atom_Property_Body *>(object + 1);
        speed->key = mapUri(nullptr, LV2_TIME__speed);
        speed->context = 0;
        speed->value.type = mapUri(nullptr, LV2_ATOM__Float);
        speed->value.size = sizeof(float);
        *reinterpret_cast<float *>(speed + 1) = playing ? 1.0f : 0.0f;
        object->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Object_Body) +
                                                  sizeof(LV2_Atom_Property_Body) + sizeof(float));
        seq->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + object->atom.size);
    }

    // The host's patch message for the Map file, forged into the input.
    void patch(LV2_Atom_Sequence *seq) {
        if (mapFileToSet.empty() && !askMapFile) return;
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &uridMap);
        // The event's time, then the object forged after it, in the input's bytes.
        size_t at = sizeof(LV2_Atom) + seq->atom.size;
        int64_t frames = 0;
        std::memcpy(in + at, &frames, sizeof frames);
        uint8_t *body = in + at + sizeof frames;
        lv2_atom_forge_set_buffer(&forge, body, kSequenceBytes - at - sizeof frames);
        LV2_Atom_Forge_Frame frame;
        bool set = !mapFileToSet.empty();
        lv2_atom_forge_object(&forge, &frame, 0,
                              mapUri(nullptr, set ? LV2_PATCH__Set : LV2_PATCH__Get));
        lv2_atom_forge_key(&forge, mapUri(nullptr, LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, mapUri(nullptr, "urn:noteflip:param:mapfile"));
        if (set) {
            lv2_atom_forge_key(&forge, mapUri(nullptr, LV2_PATCH__value));
            lv2_atom_forge_path(&forge, mapFileToSet.c_str(),
                                static_cast<uint32_t>(mapFileToSet.size()));
        }
        lv2_atom_forge_pop(&forge, &frame);
        uint32_t size = reinterpret_cast<const LV2_Atom *>(body)->size;
        seq->atom.size += lv2_atom_pad_size(static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + size);
        mapFileToSet.clear();
        askMapFile = false;
    }

    // The patch:Set of the Map file the plugin told, if it told one.
    void readNotify() {
        auto *told = reinterpret_cast<LV2_Atom_Sequence *>(notify);
        if (told->atom.type != mapUri(nullptr, LV2_ATOM__Sequence)) return;
        LV2_ATOM_SEQUENCE_FOREACH(told, ev) {
            auto *object = reinterpret_cast<const LV2_Atom_Object *>(&ev->body);
            if (object->body.otype != mapUri(nullptr, LV2_PATCH__Set)) continue;
            const LV2_Atom *value = nullptr;
            lv2_atom_object_get(object, mapUri(nullptr, LV2_PATCH__value), &value, 0);
            if (!value || value->type != mapUri(nullptr, LV2_ATOM__Path)) continue;
            mapFileTold = static_cast<const char *>(LV2_ATOM_BODY_CONST(value));
            ++mapFileTellings;
        }
    }

    // What the worker was asked, done on this (the test's) thread.
    int work() {
        auto *iface = static_cast<const LV2_Worker_Interface *>(
            lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        int done = 0;
        for (const std::string &request : workAsked) {
            if (!iface) break;
            iface->work(lilv_instance_get_handle(instance), noResponse, nullptr,
                        static_cast<uint32_t>(request.size()), request.data());
            ++done;
        }
        workAsked.clear();
        return done;
    }

    // One run: the events in, what came out (room events of three bytes
    // fit the output).
    std::vector<TimedBytes> run(const std::vector<TimedBytes> &events, size_t room,
                                int transport = -1) {
        auto *seq = reinterpret_cast<LV2_Atom_Sequence *>(in);
        seq->atom.type = mapUri(nullptr, LV2_ATOM__Sequence);
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->body.unit = 0;
        seq->body.pad = 0;
        if (transport >= 0) tellTransport(seq, transport == 1);
        patch(seq);
        for (const TimedBytes &e : events) {
            auto *ev = lv2_atom_sequence_end(&seq->body, seq->atom.size);
            ev->time.frames = e.frame;
            ev->body.type = mapUri(nullptr, LV2_MIDI__MidiEvent);
            ev->body.size = static_cast<uint32_t>(e.bytes.size());
            std::memcpy(ev + 1, e.bytes.data(), e.bytes.size());
            seq->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + ev->body.size);
        }
        auto *got = reinterpret_cast<LV2_Atom_Sequence *>(out);
        // An output port's size says its room, as hosts give it.
        size_t roomBytes = room * lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3);
        got->atom.size = static_cast<uint32_t>(std::min(sizeof(LV2_Atom_Sequence_Body) + roomBytes,
                                                        kSequenceBytes - sizeof(LV2_Atom)));
        got->atom.type = mapUri(nullptr, LV2_ATOM__Chunk);
        auto *toTell = reinterpret_cast<LV2_Atom_Sequence *>(notify);
        toTell->atom.size = notifyRoom;
        toTell->atom.type = mapUri(nullptr, LV2_ATOM__Chunk);
        lilv_instance_run(instance, kCycleFrames);
        readNotify();
        std::vector<TimedBytes> result;
        if (got->atom.type != mapUri(nullptr, LV2_ATOM__Sequence)) return result;
        LV2_ATOM_SEQUENCE_FOREACH(got, ev) {
            const auto *data = reinterpret_cast<const unsigned char *>(ev + 1);
            result.push_back(
                {static_cast<uint32_t>(ev->time.frames), Bytes(data, data + ev->body.size)});
        }
        return result;
    }
};

class Lv2 : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(p.open()) << "the bundle at " NOTEFLIP_LV2_BUNDLE; }
    Lv2Plugin p;
};

TEST_F(Lv2, TheTurtleTellsAMidiPluginWithItsParameters) {
    LilvNode *name = lilv_plugin_get_name(p.plugin);
    EXPECT_STREQ(lilv_node_as_string(name), "NOTEFLIP");
    lilv_node_free(name);
    // Events in and out, Map, Key, Bends, Enabled, MPE; the events lost and
    // Your map told; Reload map; the notify port.
    EXPECT_EQ(lilv_plugin_get_num_ports(p.plugin), 11u);
    LilvNode *mpe = lilv_new_string(p.world, "mpe");
    const LilvPort *mpePort = lilv_plugin_get_port_by_symbol(p.plugin, mpe);
    lilv_node_free(mpe);
    ASSERT_NE(mpePort, nullptr);
    LilvScalePoints *points = lilv_port_get_scale_points(p.plugin, mpePort);
    std::vector<std::string> labels(4);
    LILV_FOREACH(scale_points, i, points) {
        const LilvScalePoint *point = lilv_scale_points_get(points, i);
        int value = lilv_node_as_int(lilv_scale_point_get_value(point));
        ASSERT_TRUE(value >= 0 && value < 4) << value;
        labels[value] = lilv_node_as_string(lilv_scale_point_get_label(point));
    }
    lilv_scale_points_free(points);
    EXPECT_EQ(labels, (std::vector<std::string>{"Auto", "Off", "Lower zone", "Upper zone"}));
    LilvNode *type = lilv_new_uri(p.world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#type");
    LilvNode *midiPlugin = lilv_new_uri(p.world, "http://lv2plug.in/ns/lv2core#MIDIPlugin");
    EXPECT_TRUE(lilv_world_ask(p.world, lilv_plugin_get_uri(p.plugin), type, midiPlugin));
    lilv_node_free(type);
    lilv_node_free(midiPlugin);
    LilvNode *license = lilv_new_uri(p.world, "http://usefulinc.com/ns/doap#license");
    LilvNode *mit = lilv_new_uri(p.world, "http://opensource.org/licenses/mit");
    EXPECT_TRUE(lilv_world_ask(p.world, lilv_plugin_get_uri(p.plugin), license, mit));
    lilv_node_free(license);
    lilv_node_free(mit);
    // Room in the atom ports for a dense cycle whatever the host's default.
    LilvNode *minimumSize = lilv_new_uri(p.world, LV2_RESIZE_PORT__minimumSize);
    for (const char *symbol : {"lv2_events_in", "lv2_events_out"}) {
        LilvNode *name = lilv_new_string(p.world, symbol);
        const LilvPort *port = lilv_plugin_get_port_by_symbol(p.plugin, name);
        lilv_node_free(name);
        ASSERT_NE(port, nullptr) << symbol;
        LilvNodes *sizes = lilv_port_get_value(p.plugin, port, minimumSize);
        ASSERT_NE(sizes, nullptr) << symbol;
        EXPECT_GE(lilv_node_as_int(lilv_nodes_get_first(sizes)), 530 * 24) << symbol;
        lilv_nodes_free(sizes);
    }
    lilv_node_free(minimumSize);
}

TEST_F(Lv2, EveryCycleOfTheTableComesOutAsItMust) {
    int index = 0;
    for (const Cycle &c : pluginCycles()) {
        if (c.reactivated) {
            lilv_instance_deactivate(p.instance);
            lilv_instance_activate(p.instance);
        }
        for (auto [parameter, value] : c.parameters)
            p.set(parameter, value);
        // LV2's output tells its room: the note-offs go first.
        EXPECT_EQ(p.run(c.in, c.room, c.transport), c.expected(true))
            << "cycle " << index << ": " << c.what;
        if (c.expectedLost(true) >= 0) {
            EXPECT_EQ(p.told[0], c.expectedLost(true)) << "cycle " << index << ": " << c.what;
        }
        ++index;
    }
}

// --- State ---------------------------------------------------------------------------

const char *const kControlSymbols[kControls] = {"map", "key", "bends", "enabled", "mpe"};

const void *portValue(const char *symbol, void *data, uint32_t *size, uint32_t *type) {
    static float value;
    auto *p = static_cast<Lv2Plugin *>(data);
    const char *const *symbols = kControlSymbols;
    for (int i = 0; i < kControls; ++i)
        if (std::strcmp(symbol, symbols[i]) == 0) {
            value = p->controls[i];
            *size = sizeof value;
            *type = mapUri(nullptr, LV2_ATOM__Float);
            return &value;
        }
    *size = 0;
    return nullptr;
}

void setPortValue(const char *symbol, void *data, const void *value, uint32_t, uint32_t) {
    auto *p = static_cast<Lv2Plugin *>(data);
    for (int i = 0; i < kControls; ++i)
        if (std::strcmp(symbol, kControlSymbols[i]) == 0)
            p->controls[i] = *static_cast<const float *>(value);
}

// The instance's state as a host keeps it: turtle.
std::string savedState(Lv2Plugin &p) {
    LilvState *state =
        lilv_state_new_from_instance(p.plugin, p.instance, &uridMap, nullptr, nullptr, nullptr,
                                     nullptr, portValue, &p, 0, features);
    if (!state) return "";
    char *text = lilv_state_to_string(p.world, &uridMap, &uridUnmap, state,
                                      "urn:noteflip:test-state", nullptr);
    std::string saved = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return saved;
}

bool restoreState(Lv2Plugin &p, const std::string &saved) {
    LilvState *state = lilv_state_new_from_string(p.world, &uridMap, saved.c_str());
    if (!state) return false;
    lilv_state_restore(state, p.instance, setPortValue, &p, 0, features);
    lilv_state_free(state);
    return true;
}

TEST(Lv2State, EveryParameterAndTheUsersMapRestore) {
    UserFolder folder(kSavedUserMap);
    std::string saved;
    {
        Lv2Plugin made;
        ASSERT_TRUE(made.open());
        made.controls[ParameterMap] = MapUser;
        made.controls[ParameterKey] = KeyD;
        made.controls[ParameterBends] = 1;
        made.controls[ParameterMpe] = 2;
        made.run({}, 100);
        saved = savedState(made);
    }
    folder.empty();
    for (const StateCase &c : stateCases()) {
        Lv2Plugin opened;
        ASSERT_TRUE(opened.open());
        ASSERT_TRUE(restoreState(opened, edited(saved, c))) << c.what;
        EXPECT_EQ(opened.controls[ParameterMap], MapUser) << c.what;
        EXPECT_EQ(opened.controls[ParameterKey], KeyD) << c.what;
        EXPECT_EQ(opened.controls[ParameterBends], 1) << c.what;
        EXPECT_EQ(opened.controls[ParameterMpe], 2) << c.what;
        EXPECT_EQ(opened.run({{1, hex("90 3C 64")}}, 100), (std::vector<TimedBytes>{{1, c.played}}))
            << c.what;
        EXPECT_EQ(opened.told[1], c.status) << c.what;
        // Saved again, the map is as the user wrote it, mistake and all.
        std::string again = savedState(opened);
        std::string map = c.from ? edited(kSavedUserMap, c) : kSavedUserMap;
        EXPECT_EQ(again.find("transpose") == std::string::npos, map.empty()) << again;
        EXPECT_NE(again.find(map), std::string::npos) << c.what << ": " << again;
    }
}

// A project saved with the framework-built LV2 plugin of 0.9.4 (its state as
// lilv wrote it), opened on a machine without NOTEMAP.DAT: the same URIs and
// symbols, so Map, Key, Bends and the map restore as saved, MPE and the
// bypass, which it did not have, as they were.
TEST(Lv2State, AProjectOfTheFrameworkBuildReopensAsSaved) {
    UserFolder folder("");
    folder.empty();
    for (const StateCase &c : stateCases()) {
        Lv2Plugin opened;
        ASSERT_TRUE(opened.open());
        ASSERT_TRUE(restoreState(opened, edited(kFrameworkLv2State, c))) << c.what;
        EXPECT_EQ(opened.controls[ParameterMap], MapUser) << c.what;
        EXPECT_EQ(opened.controls[ParameterKey], KeyD) << c.what;
        EXPECT_EQ(opened.controls[ParameterBends], 1) << c.what;
        EXPECT_EQ(opened.controls[ParameterMpe], 0) << c.what;
        EXPECT_EQ(opened.controls[ParameterBypass], 1) << c.what; // Enabled
        EXPECT_EQ(opened.run({{1, hex("90 3C 64")}}, 100), (std::vector<TimedBytes>{{1, c.played}}))
            << c.what;
        EXPECT_EQ(opened.told[1], c.status) << c.what;
    }
}

// A state with the port values only (a preset, or the default state jalv
// applies when it starts) leaves the user's map as it was: only a saved
// "usermap", empty or not, replaces it.
TEST(Lv2State, PortValuesAloneKeepTheUsersMap) {
    UserFolder folder("1: transpose 12\n");
    Lv2Plugin p;
    ASSERT_TRUE(p.open());
    const std::string preset = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                               "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                               "<urn:noteflip:test-preset> a pset:Preset ;\n"
                               "    lv2:appliesTo <" NOTEFLIP_LV2_URI "> ;\n"
                               "    lv2:port [ lv2:symbol \"map\" ; pset:value 5.0 ] .\n";
    ASSERT_TRUE(restoreState(p, preset));
    EXPECT_EQ(p.controls[ParameterMap], MapUser);
    EXPECT_EQ(p.run({{1, hex("90 3C 64")}}, 100), (std::vector<TimedBytes>{{1, hex("90 48 64")}}));
    EXPECT_EQ(p.told[1], UserMapPlays);
}

// A project made where the user's NOTEMAP.DAT says "1: transpose 12", its
// state kept as a host keeps it, opened on a machine without one.
TEST(Lv2State, AProjectPlaysTheUsersMapOnAMachineWithoutIt) {
    UserFolder folder("1: transpose 12\n");
    std::string saved;
    {
        Lv2Plugin made;
        ASSERT_TRUE(made.open());
        made.controls[ParameterMap] = MapUser;
        EXPECT_EQ(made.run({{1, hex("90 3C 64")}}, 100),
                  (std::vector<TimedBytes>{{1, hex("90 48 64")}}));
        LilvState *state =
            lilv_state_new_from_instance(made.plugin, made.instance, &uridMap, nullptr, nullptr,
                                         nullptr, nullptr, portValue, &made, 0, features);
        ASSERT_NE(state, nullptr);
        char *text = lilv_state_to_string(made.world, &uridMap, &uridUnmap, state,
                                          "urn:noteflip:test-state", nullptr);
        ASSERT_NE(text, nullptr);
        saved = text;
        lilv_free(text);
        lilv_state_free(state);
    }
    // Kept as the map's text, under the key that never changes.
    EXPECT_NE(saved.find("transpose 12"), std::string::npos) << saved;
    EXPECT_NE(saved.find(NOTEFLIP_LV2_STATE_PREFIX NOTEFLIP_STATE_USER_MAP), std::string::npos)
        << saved;
    folder.empty();
    Lv2Plugin opened;
    ASSERT_TRUE(opened.open());
    EXPECT_EQ(opened.run({{1, hex("90 3C 64")}, {2, hex("80 3C 40")}}, 100),
              (std::vector<TimedBytes>{{1, hex("90 43 64")}, {2, hex("80 43 40")}}));
    LilvState *state = lilv_state_new_from_string(opened.world, &uridMap, saved.c_str());
    ASSERT_NE(state, nullptr);
    lilv_state_restore(state, opened.instance, setPortValue, &opened, 0, features);
    lilv_state_free(state);
    EXPECT_EQ(opened.controls[ParameterMap], MapUser);
    EXPECT_EQ(opened.run({{1, hex("90 3C 64")}}, 100),
              (std::vector<TimedBytes>{{1, hex("90 48 64")}}));
}

// A NOTEMAP.DAT no program takes plays the built-in map as "Your map", which
// the status port tells (its words are the other formats' business).
TEST(Lv2UserMap, ANoteMapDatRefusedPlaysTheBuiltInMap) {
    for (const RefusedMapCase &c : refusedMapCases()) {
        UserFolder folder("");
        if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        Lv2Plugin p;
        ASSERT_TRUE(p.open());
        p.controls[ParameterMap] = MapUser;
        EXPECT_EQ(p.run({{1, hex("90 3C 64")}}, 100),
                  (std::vector<TimedBytes>{{1, hex("90 43 64")}}))
            << c.what;
        EXPECT_EQ(p.told[1], UserMapMistake) << c.what;
    }
}

// --- Reload map and the Map file: read by the host's worker ----------------------------

// Reload map as a host's trigger: set for one cycle, read by the worker
// (never in run); the held note ends on its key, the status port tells.
TEST(Lv2UserMap, ReloadMapReadsNoteMapDatAgainInTheWorker) {
    for (const ReloadCase &c : reloadCases()) {
        UserFolder folder("1: transpose 12\n");
        Lv2Plugin p;
        ASSERT_TRUE(p.open());
        p.controls[ParameterMap] = MapUser;
        ASSERT_EQ(p.run({{1, hex("90 3C 64")}}, 100),
                  (std::vector<TimedBytes>{{1, hex("90 48 64")}}))
            << c.what;
        if (c.gone) {
            folder.empty();
        } else if (c.fifo) {
            ASSERT_TRUE(folder.fifo()) << c.what;
        } else {
            folder.write(c.map);
        }
        p.reload = 1;
        p.run({}, 100);
        p.reload = 0;
        p.run({}, 100);
        EXPECT_EQ(workAsked.size(), 1u) << c.what << ": one request for one press";
        EXPECT_EQ(savedState(p).find("transpose 12") != std::string::npos, true)
            << c.what << ": read in run";
        EXPECT_EQ(p.work(), 1) << c.what;
        Bytes struck = {0x90, c.key, 0x64};
        EXPECT_EQ(p.run({{2, hex("80 3C 40")}, {3, hex("90 3C 64")}}, 100),
                  (std::vector<TimedBytes>{{2, hex("80 48 40")}, {3, struck}}))
            << c.what;
        EXPECT_EQ(p.told[1], c.status) << c.what;
    }
}

// A map file the user picks in the host's editor (a patch:Set of the Map
// file parameter): read by the worker, told back on the notify port, kept in
// the state with the map's text; a project reopened where the file is gone
// plays the saved text, and Reload map reads the file at that path again.
TEST(Lv2UserMap, AMapFileChosenInTheHostPlaysAndIsKept) {
    UserFolder folder("1: transpose 12\n");
    std::string chosen = testFolder() + "/chosen map.txt";
    writeFile(chosen, hex("31 3A 20 74 72 61 6E 73 70 6F 73 65 20 35 0A")); // "1: transpose 5\n"
    std::string saved;
    {
        Lv2Plugin made;
        ASSERT_TRUE(made.open());
        made.controls[ParameterMap] = MapUser;
        made.mapFileToSet = chosen;
        made.run({}, 100);
        ASSERT_EQ(made.work(), 1);
        EXPECT_EQ(made.run({{1, hex("90 3C 64")}}, 100),
                  (std::vector<TimedBytes>{{1, hex("90 41 64")}}));
        EXPECT_EQ(made.mapFileTold, chosen);
        EXPECT_EQ(made.told[1], UserMapPlays);
        saved = savedState(made);
    }
    EXPECT_NE(saved.find("transpose 5"), std::string::npos) << saved;
    EXPECT_NE(saved.find("chosen%20map.txt"), std::string::npos) << saved; // as a file URI
    std::remove(chosen.c_str());
    Lv2Plugin opened;
    ASSERT_TRUE(opened.open());
    ASSERT_TRUE(restoreState(opened, saved));
    EXPECT_EQ(opened.run({{1, hex("90 3C 64")}}, 100),
              (std::vector<TimedBytes>{{1, hex("90 41 64")}}));
    EXPECT_EQ(opened.mapFileTold, chosen);
    EXPECT_EQ(opened.work(), 0) << "the file read on restoring";
    // A host's question is answered with the same path.
    int tellings = opened.mapFileTellings;
    opened.askMapFile = true;
    opened.run({}, 100);
    EXPECT_EQ(opened.mapFileTellings, tellings + 1);
    writeFile(chosen, hex("31 3A 20 74 72 61 6E 73 70 6F 73 65 20 32 0A")); // "1: transpose 2\n"
    opened.reload = 1;
    opened.run({}, 100);
    ASSERT_EQ(opened.work(), 1);
    opened.reload = 0;
    // The C4 struck before ends on its key; the next plays the file's new map.
    EXPECT_EQ(opened.run({{1, hex("80 3C 40")}, {2, hex("90 3C 64")}}, 100),
              (std::vector<TimedBytes>{{1, hex("80 41 40")}, {2, hex("90 3E 64")}}));
}

// A notify port with too little room for the path gets a sequence with
// nothing in it, and the path at the first cycle with room.
TEST(Lv2UserMap, AMapFileIsToldWhenTheNotifyPortHasRoom) {
    UserFolder folder("");
    std::string chosen = testFolder() + "/" + std::string(200, 'm') + ".txt";
    writeFile(chosen, hex("31 3A 20 6B 65 65 70 0A")); // "1: keep\n"
    Lv2Plugin p;
    ASSERT_TRUE(p.open());
    p.mapFileToSet = chosen;
    p.run({}, 100);
    ASSERT_EQ(p.work(), 1);
    p.notifyRoom = 200;
    p.run({}, 100);
    auto *told = reinterpret_cast<const LV2_Atom_Sequence *>(p.notify);
    EXPECT_EQ(told->atom.type, mapUri(nullptr, LV2_ATOM__Sequence));
    EXPECT_EQ(told->atom.size, sizeof(LV2_Atom_Sequence_Body));
    EXPECT_EQ(p.mapFileTellings, 0);
    p.notifyRoom = sizeof p.notify - sizeof(LV2_Atom);
    p.run({}, 100);
    EXPECT_EQ(p.mapFileTellings, 1);
    EXPECT_EQ(p.mapFileTold, chosen);
}

// A chosen file that is no map the programs take leaves the map in play;
// the path is kept, for a Reload once the file is mended.
TEST(Lv2UserMap, AMapFileWithAMistakeLeavesTheMapInPlay) {
    UserFolder folder("1: transpose 12\n");
    std::string chosen = testFolder() + "/mistaken.txt";
    writeFile(chosen,
              hex("31 3A 20 6B 65 65 70 0A 62 65 6E 64 73 3A 20 6B 65 70 0A")); // bends: kep
    Lv2Plugin p;
    ASSERT_TRUE(p.open());
    p.controls[ParameterMap] = MapUser;
    p.mapFileToSet = chosen;
    p.run({}, 100);
    ASSERT_EQ(p.work(), 1);
    EXPECT_EQ(p.run({{1, hex("90 3C 64")}}, 100), (std::vector<TimedBytes>{{1, hex("90 48 64")}}));
    EXPECT_EQ(p.told[1], UserMapNotReloaded);
    EXPECT_EQ(p.mapFileTold, chosen);
    writeFile(chosen, hex("31 3A 20 6B 65 65 70 0A")); // "1: keep\n"
    p.reload = 1;
    p.run({}, 100);
    ASSERT_EQ(p.work(), 1);
    p.reload = 0;
    EXPECT_EQ(p.run({{1, hex("80 3C 40")}, {2, hex("90 3C 64")}}, 100),
              (std::vector<TimedBytes>{{1, hex("80 48 40")}, {2, hex("90 3C 64")}}));
    EXPECT_EQ(p.told[1], UserMapPlays);
}

} // namespace
