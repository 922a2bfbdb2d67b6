// A VST3 host of the project's own, for the plugin's tests: it opens the
// bundle's module, makes the one component and plays cycles through it as a
// DAW does, controllers, bends, pressure and program changes given as the
// changes of the parameters the plugin's MIDI mapping names. Not part of any
// plugin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Vst3Midi {
    uint32_t frame;
    std::vector<unsigned char> bytes;
};

struct Vst3Parameter {
    uint32_t id;
    std::string title;
    int32_t stepCount;
    int32_t flags;
};

class Vst3Host {
  public:
    Vst3Host();
    ~Vst3Host();
    Vst3Host(const Vst3Host &) = delete;
    Vst3Host &operator=(const Vst3Host &) = delete;

    // Loads the module at path and makes the component; its first problem in error.
    bool open(const char *path);
    void close();

    bool activate(int32_t maxFrames);
    void deactivate();

    void clearInput();
    void addMidi(uint32_t frame, const std::vector<unsigned char> &bytes);
    void addParameter(uint32_t frame, uint32_t id, double plain);

    // One process call; what the plugin sent, up to room events.
    bool process(int32_t frames, bool playing, bool transportTold, size_t room);
    std::vector<Vst3Midi> output;

    std::vector<Vst3Parameter> parameters();
    bool parameter(uint32_t id, double &plain);
    std::string parameterText(uint32_t id);
    // A parameter set in the host's editor: through the controller, on the
    // host's main thread (the test's).
    bool setParameter(uint32_t id, double plain);
    int restarts = 0; // the component's restart_component calls

    bool saveState(std::string &data);
    bool loadState(const std::string &data);

    std::string error;
    std::vector<unsigned char> classId; // the factory's one class, as open found it

  private:
    struct Parts;
    Parts *parts;
};
