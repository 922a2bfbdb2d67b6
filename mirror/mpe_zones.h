// MPE zones: an MPE controller plays one instrument over many channels, one
// note a channel, and announces which channels with an MPE Configuration
// Message (RPN 6 on the zone's master channel: controller 101 = 0, 100 = 6,
// then data entry 6 = the number of member channels). While a zone is in
// play its member channels take the master channel's map row, so that the
// instrument flips as one. The file walk and the live filter watch the
// controllers through here alike.
#pragma once

#include <optional>

// What the flip does about MPE zones.
enum class MpeChoice : unsigned char {
    Auto,  // follow the configuration messages seen; none before the first
    Off,   // no zones: every channel its own row
    Lower, // a lower zone of 15 members from the choice on, until a message says otherwise
    Upper, // an upper zone of 15 members the same way
};
constexpr int kMpeChoiceCount = 4;

// The choice's word, "auto", "off", "lower" or "upper"; and back, nothing for another word.
const char *mpeChoiceName(MpeChoice choice);
std::optional<MpeChoice> parseMpeChoice(const char *word);

// The lower zone's master is channel 1 (0 here), its members 2 up to
// 1 + members; the upper zone's master is channel 16 (15), its members
// 15 - members + 1 up to 15. At most 15 members a zone.
constexpr int kLowerMaster = 0;
constexpr int kUpperMaster = 15;
constexpr int kMpeMembersMost = 15;

// What the stream has said so far: the parameter number each channel has
// selected for data entry and the zones configured. All zero is the start:
// nothing selected, no zone.
struct MpeZones {
    unsigned char rpnHigh[16]; // controller 101's value with bit 7 set; 0: none selected
    unsigned char rpnLow[16];  // controller 100's, the same way
    unsigned char lower;       // member channels of the lower zone
    unsigned char upper;       // and of the upper zone
};

void startMpeZones(MpeZones &zones);

// A choice taken (at the start, or changed while the stream runs): a forced
// zone replaces the zones the stream configured, until its next message;
// auto and off leave them as they are.
void takeMpeChoice(MpeZones &zones, MpeChoice choice);

// Watches one controller change on channel (0-15). Returns true when it was a
// configuration message, which may also have shrunk the other zone where the
// two would overlap.
bool watchMpeController(MpeZones &zones, int channel, int controller, int value);

// The zones in play under choice: none for off, else those configured.
void mpeZonesInPlay(MpeChoice choice, const MpeZones &zones, int &lower, int &upper);

// The channel whose map row a message on channel plays under choice: the
// master's for a member of a zone in play, else channel itself. Inline: every
// note and bend of the file walk and the live filter asks.
inline int mpeRowChannel(MpeChoice choice, const MpeZones &zones, int channel) {
    if (choice == MpeChoice::Off) return channel;
    if (channel > kLowerMaster && channel <= kLowerMaster + zones.lower) return kLowerMaster;
    if (channel < kUpperMaster && channel >= kUpperMaster - zones.upper) return kUpperMaster;
    return channel;
}
