// The MIDI status values the program reads and rewrites, named once.
#pragma once

// Channel messages: the high nibble of the status, the channel in the low one.
constexpr unsigned char kNoteOff = 0x80;
constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kKeyPressure = 0xA0;
constexpr unsigned char kControlChange = 0xB0;
constexpr unsigned char kProgramChange = 0xC0;
constexpr unsigned char kChannelPressure = 0xD0;
constexpr unsigned char kPitchBend = 0xE0;

// System messages, and the file's own: meta events and system exclusive.
constexpr unsigned char kSysExStatus = 0xF0;
constexpr unsigned char kTimeCode = 0xF1;
constexpr unsigned char kSongPosition = 0xF2;
constexpr unsigned char kSongSelect = 0xF3;
constexpr unsigned char kSysExEscape = 0xF7;
constexpr unsigned char kMetaStatus = 0xFF;

// Meta event types.
constexpr int kMetaEndOfTrack = 0x2F;
constexpr int kMetaTempo = 0x51; // FF 51 03 tt tt tt: microseconds per quarter note
constexpr int kMetaMeter = 0x58; // FF 58 04 nn dd cc bb: nn over 2 to the dd

// The controllers the program watches. After All Sound Off, and All Notes
// Off with the mode messages from 124 up that imply it, a receiver has no
// note sounding on the channel; Reset All Controllers lifts its pedals.
constexpr unsigned char kSustainPedal = 64;
constexpr unsigned char kSostenutoPedal = 66;
constexpr unsigned char kSoftPedal = 67;
constexpr unsigned char kAllSoundOff = 120;
constexpr unsigned char kResetControllers = 121;
constexpr unsigned char kAllNotesOff = 123;
// A pedal's value from 64 up holds it down.
constexpr unsigned char kPedalDown = 64;

// A status byte (as against a data byte), and the channel messages among them.
inline bool isStatusByte(unsigned char byte) {
    return byte >= kNoteOff;
}
inline bool isDataByte(unsigned char byte) {
    return byte < kNoteOff;
}
inline bool isChannelStatus(unsigned char byte) {
    return byte >= kNoteOff && byte < kSysExStatus;
}

// The status of a channel message of kind (kNoteOn ...) on channel (0-15).
inline unsigned char channelStatus(unsigned char kind, int channel) {
    return static_cast<unsigned char>(kind | (channel & 0x0F));
}

// The kinds of channel message, by their status's high nibble.
enum class MessageKind : unsigned char {
    NoteOff = kNoteOff,
    NoteOn = kNoteOn,
    KeyPressure = kKeyPressure,
    ControlChange = kControlChange,
    ProgramChange = kProgramChange,
    ChannelPressure = kChannelPressure,
    PitchBend = kPitchBend,
};

// The message kind and channel of a channel status.
inline MessageKind statusKind(unsigned char status) {
    return static_cast<MessageKind>(status & 0xF0);
}
inline int statusChannel(unsigned char status) {
    return status & 0x0F;
}

// A channel message's length with its status byte: 2 for program change and
// channel pressure (0xC0..0xDF), which carry one data byte, 3 for the others.
// Computed, not looked up: every event of every walk passes here.
inline int channelMessageLength(unsigned char status) {
    return 3 - ((status & 0xE0) == kProgramChange);
}

// The system messages that carry their length after the status (and a meta
// event's type): system exclusive, its escape, and meta events.
inline bool hasLengthField(unsigned char status) {
    return status == kSysExStatus || status == kSysExEscape || status == kMetaStatus;
}

// Any other system message's length with its status byte. System common and
// real-time messages have no place in a file, but some files carry them, and
// a stream does: time code and song select take one data byte, song position
// two, the others none. They leave running status as it was.
inline int systemMessageLength(unsigned char status) {
    return status == kSongPosition ? 3 : (status == kTimeCode || status == kSongSelect) ? 2 : 1;
}

// A note-on of a velocity above 0 sounds a note; one of velocity 0 is a
// note-off. The notes counted are those that sound.
inline bool isNoteOn(unsigned char status) {
    return statusKind(status) == MessageKind::NoteOn;
}
