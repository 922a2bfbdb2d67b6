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
    // The parameters below are named by their place in the plugin's list,
    // as the tests' table numbers them; the host finds their ids in the list,
    // as a DAW does.
    void addParameter(uint32_t frame, int listed, double plain);
    // A point of an automation lane as a project keeps it: the parameter's
    // id and a normalised value.
    void addLanePoint(uint32_t frame, uint32_t id, double normalised);

    // One process call; what the plugin sent, up to room events.
    bool process(int32_t frames, bool playing, bool transportTold, size_t room);
    std::vector<Vst3Midi> output;

    std::vector<Vst3Parameter> parameters();
    // The id the plugin's MIDI mapping gives a controller (0-127), channel
    // pressure (128), pitch bend (129) or program change (130).
    bool mappedId(int channel, int number, uint32_t &id);
    bool parameter(int listed, double &plain);
    std::string parameterText(int listed);
    // A parameter set in the host's editor: through the controller, on the
    // host's main thread (the test's).
    bool setParameter(int listed, double plain);
    // The changes the last process call sent out, handed to the controller
    // on the host's main thread, as DAWs do with a processor's output.
    void forwardOutput();
    int restarts = 0; // the component's restart_component calls

    bool saveState(std::string &data);
    bool loadState(const std::string &data);

    std::string error;
    std::vector<unsigned char> classId; // the factory's one class, as open found it

  private:
    struct Parts;
    Parts *parts;
};
