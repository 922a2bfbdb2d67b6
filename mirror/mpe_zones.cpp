/*
 * Follows the controller stream of each channel to learn which MPE zones are configured. Parameter
 * selections are stored per channel, and a later data entry on a master channel turns a matching
 * selection into a zone size. Forced choices go through the same sizing step, so both routes keep
 * the two zones from overlapping. The state must be zeroed before the first choice or controller
 * is taken.
 */
#include "mirror/mpe_zones.h"

#include "store/midi_status.h"

#include <cstring>

// The controllers of a registered parameter's selection and its value.
constexpr int kDataEntry = 6;
constexpr int kNrpnLow = 98;
constexpr int kNrpnHigh = 99;
constexpr int kRpnLow = 100;
constexpr int kRpnHigh = 101;
constexpr int kMpeRpn = 6; // RPN 0/6: the MPE Configuration Message
// Marks a stored number as selected, so that a selected 0 differs from the zeroed start.
constexpr unsigned char kSelected = 0x80;

static constexpr char kMpeChoiceNames[kMpeChoiceCount][6] = {"auto", "off", "lower", "upper"};

const char *mpeChoiceName(MpeChoice choice) {
    int c = static_cast<int>(choice);
    return c < kMpeChoiceCount ? kMpeChoiceNames[c] : "?";
}

std::optional<MpeChoice> parseMpeChoice(const char *word) {
    for (int c = 0; c < kMpeChoiceCount; ++c)
        if (std::strcmp(word, kMpeChoiceNames[c]) == 0) return static_cast<MpeChoice>(c);
    return std::nullopt;
}

void startMpeZones(MpeZones &zones) {
    std::memset(&zones, 0, sizeof zones);
}

// A zone of members leaves the other at most the channels past its own
// master and members, less the other's master: 14 - members.
static unsigned char shrunk(unsigned char other, int members) {
    int room = kMpeMembersMost - 1 - members;
    // A full zone of 15 gives -1 here, which would wrap to 255 as an unsigned char.
    if (room < 0) room = 0;
    return other > room ? static_cast<unsigned char>(room) : other;
}

// Any master but the lower one counts as the upper, so callers pass only those two. With 7 and 7
// configured, a lower zone of 10 cuts the upper to 4.
static void configureZone(MpeZones &zones, int master, int members) {
    if (members > kMpeMembersMost) members = kMpeMembersMost;
    if (master == kLowerMaster) {
        zones.lower = static_cast<unsigned char>(members);
        zones.upper = shrunk(zones.upper, members);
    } else {
        zones.upper = static_cast<unsigned char>(members);
        zones.lower = shrunk(zones.lower, members);
    }
}

void takeMpeChoice(MpeZones &zones, MpeChoice choice) {
    if (choice == MpeChoice::Lower) configureZone(zones, kLowerMaster, kMpeMembersMost);
    if (choice == MpeChoice::Upper) configureZone(zones, kUpperMaster, kMpeMembersMost);
}

bool watchMpeController(MpeZones &zones, int channel, int controller, int value) {
    channel &= 0x0F;
    unsigned char v = static_cast<unsigned char>(value & 0x7F);
    switch (controller) {
    case kRpnHigh: zones.rpnHigh[channel] = kSelected | v; return false;
    case kRpnLow: zones.rpnLow[channel] = kSelected | v; return false;
    case kNrpnHigh:
    case kNrpnLow:
    case kResetControllers:
        // Data entry goes to a non-registered parameter now, or to none.
        zones.rpnHigh[channel] = 0;
        zones.rpnLow[channel] = 0;
        return false;
    case kDataEntry: break;
    default: return false;
    }
    if (channel != kLowerMaster && channel != kUpperMaster) return false;
    // The pair must read 0x80, 0x86. It stays selected afterwards, so another data entry resizes
    // the zone again.
    if (zones.rpnHigh[channel] != kSelected || zones.rpnLow[channel] != (kSelected | kMpeRpn))
        return false;
    configureZone(zones, channel, v);
    return true;
}

void mpeZonesInPlay(MpeChoice choice, const MpeZones &zones, int &lower, int &upper) {
    // Off hides the stored zones without clearing them.
    bool off = choice == MpeChoice::Off;
    lower = off ? 0 : zones.lower;
    upper = off ? 0 : zones.upper;
}
