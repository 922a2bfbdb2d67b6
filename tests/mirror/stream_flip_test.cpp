/*
 * Checks the live MIDI filter without an audio server: events written as hex go in, and the bytes
 * that come out are compared with expected ones. The early tests push single events through
 * filterEvent by way of filtered(), under a map made from the built-in image or from map text.
 * Between those calls SoundingNotes carries what is held, so the order of the events matters and a
 * case has to start from cleared notes. Later tests run whole cycles through LivePorts callbacks
 * backed by vectors. The last group drives a LiveState, where a map is prepared in the spare slot,
 * published, and taken up by the next cycle.
 */
#include "maps/map_text.h"
#include "mirror/mirror_track.h"
#include "mirror/stream_flip.h"
#include "testing/built_in_map.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// --- Ports made of arrays ---------------------------------------------------

struct Recorded {
    uint32_t frame;
    Bytes bytes;
};

// The events a cycle reads, each with its frame and its own bytes.
struct InputEvents {
    // Parallel to events: index i in both vectors is one event. add() pushes to both, which keeps
    // them the same length, and readOf checks its index against events alone.
    std::vector<uint32_t> frames;
    std::vector<Bytes> events;
    void add(uint32_t frame, const Bytes &bytes) {
        frames.push_back(frame);
        events.push_back(bytes);
    }
};

// What a cycle wrote, up to room events (as a full JACK buffer refuses more).
struct OutputEvents {
    std::vector<Recorded> written;
    // Counts events over the life of the object, not per call. A test can set it to 2, see a call
    // refused, then raise it and call again into the same list, as if a later buffer had space.
    size_t room = 100000;
};

uint32_t countOf(void *input) {
    return static_cast<uint32_t>(static_cast<InputEvents *>(input)->events.size());
}

// The event handed out points into the vector's own bytes and is not a copy, so the InputEvents
// must stay alive and unchanged while the cycle uses it.
bool readOf(void *input, uint32_t index, LiveEvent &event) {
    InputEvents &in = *static_cast<InputEvents *>(input);
    if (index >= in.events.size()) return false;
    event = {in.frames[index], in.events[index].data(), in.events[index].size()};
    return true;
}

// Copies the bytes, so a recorded event does not depend on the caller's buffer afterwards. A
// refused event leaves no trace in written; the false return is the caller's one sign that it must
// be sent again.
bool writeTo(void *output, uint32_t frame, const unsigned char *bytes, size_t size) {
    OutputEvents &out = *static_cast<OutputEvents *>(output);
    if (out.written.size() >= out.room) return false;
    out.written.push_back({frame, Bytes(bytes, bytes + size)});
    return true;
}

// Filled by position: count, read, write. The void pointers given along with these ports must be
// an InputEvents for the first two and an OutputEvents for the third, since the casts are
// unchecked.
const LivePorts kArrayPorts = {countOf, readOf, writeTo};

// --- Maps --------------------------------------------------------------------

LiveMap builtInMap(BendsChoice bends = BendsChoice::Mirror) {
    // The image is a local that ends with this function, so the prepared map has to stand without
    // it.
    unsigned char image[kNoteMapSize];
    startMapImage(image);
    LiveMap map;
    prepareLiveMap(map, image, bends);
    return map;
}

// The text is compiled over a built-in image, so channels the text does not name keep their
// built-in rows. A compile error is reported with the text but does not stop the helper, and the
// checks that follow then run on whatever the image holds.
LiveMap textMap(const char *text, BendsChoice bends = BendsChoice::Mirror) {
    unsigned char image[kNoteMapSize];
    startMapImage(image);
    EXPECT_EQ(compileMapText(maps, image, text), 0) << text;
    LiveMap map;
    prepareLiveMap(map, image, bends);
    return map;
}

// The result is read at the input's length, as a rewritten event keeps its size. It is copied
// before the local buffer goes away, and an event that is held back shows as empty Bytes.
Bytes filtered(const LiveMap &map, SoundingNotes &notes, const Bytes &event) {
    unsigned char out[kChannelMessageMax];
    const unsigned char *got = filterEvent(map, notes, event.data(), event.size(), out);
    return got ? Bytes(got, got + event.size()) : Bytes(); // nothing goes out
}

class LiveFilter : public ::testing::Test {
  protected:
    // Clears the notes before a test's first event. Tests that loop over cases in one body clear
    // them again themselves, because this runs once per test.
    void SetUp() override { clearSoundingNotes(notes); }
    SoundingNotes notes;
};

// --- Single events -------------------------------------------------------------

TEST_F(LiveFilter, EveryKeyOfTheBuiltInMapOnEveryChannelGoesToItsRowAndBack) {
    // Each strike is released before the next one. On channels such as 6, notes 120 to 127 share
    // key 0, and a key still held there would hold back the note-off of another. The velocities
    // 0x64 and 0x21 differ to show that each passes through untouched.
    LiveMap map = builtInMap();
    for (int c = 0; c < 16; ++c)
        for (int n = 0; n < 128; ++n) {
            unsigned char key = static_cast<unsigned char>(builtInKey(c, n));
            unsigned char on = static_cast<unsigned char>(0x90 | c);
            unsigned char off = static_cast<unsigned char>(0x80 | c);
            ASSERT_EQ(filtered(map, notes, {on, static_cast<unsigned char>(n), 0x64}),
                      (Bytes{on, key, 0x64}))
                << "channel " << c + 1 << " note " << n;
            ASSERT_EQ(filtered(map, notes, {off, static_cast<unsigned char>(n), 0x21}),
                      (Bytes{off, key, 0x21}))
                << "channel " << c + 1 << " note " << n;
        }
}

TEST_F(LiveFilter, EveryKeyOfATextMapGoesWhereItsRuleSays) {
    // Channel 1 a mirror around middle C, channel 2 up a fifth (folded at the
    // top), channel 10 two drums swapped; the rest stay built in.
    LiveMap map = textMap("1: mirror C4\n2: transpose 7\n10: map 36=38 38=36\n");
    for (int n = 0; n < 128; ++n) {
        // Mirroring around C4 (60) gives 60 + (60 - n). Notes above 120 fall below 0 and are
        // raised by whole octaves: n = 127 gives -7, (11 + 7) / 12 is 1, and the key is 5. The
        // fifth folds the other way: n = 121 gives 128, which is over 127 and becomes 116.
        int mirrored = 120 - n;
        int expectations[3][2] = {
            {0, mirrored < 0 ? mirrored + 12 * ((11 - mirrored) / 12) : mirrored},
            {1, n + 7 <= 127 ? n + 7 : n + 7 - 12},
            {9, n == 36   ? 38
                : n == 38 ? 36
                          : n}};
        for (auto &expected : expectations) {
            unsigned char on = static_cast<unsigned char>(0x90 | expected[0]);
            // No note-offs are sent here, so the notes pile up as held. That does not disturb the
            // result: each note is struck once per channel, and a note-on goes out even when
            // another held note already has its key.
            Bytes got = filtered(map, notes, {on, static_cast<unsigned char>(n), 0x40});
            ASSERT_EQ(got[1], expected[1]) << "channel " << expected[0] + 1 << " note " << n;
        }
    }
}

struct EventCase {
    const char *what;
    BendsChoice bends;
    const char *in;
    const char *out;
};

// Bends are 14-bit values with the low seven bits first, and the mirror is 16,384 minus the value.
// 7F 5F is 95 * 128 + 127 = 12,287, which gives 4,097, or 32 * 128 + 1, sent as 01 20. The centre
// 8,192 maps to itself, and 0 would give 16,384, one too many, so it stops at 16,383 (7F 7F).
// Events that are cut short or have bit 7 set in a data byte are expected back unchanged.
const EventCase kEvents[] = {
    {"note-on, channel 1", BendsChoice::Mirror, "90 3C 64", "90 43 64"},
    {"note-on, channel 7, octave mirror", BendsChoice::Mirror, "96 3C 64", "96 47 64"},
    {"drums kept", BendsChoice::Mirror, "99 24 7F", "99 24 7F"},
    {"note-on of velocity 0 is an end", BendsChoice::Mirror, "90 3C 00", "90 43 00"},
    {"key pressure without a note", BendsChoice::Mirror, "A0 3C 40", "A0 43 40"},
    {"bend centre stays", BendsChoice::Mirror, "E0 00 40", "E0 00 40"},
    {"lowest bend becomes highest", BendsChoice::Mirror, "E0 00 00", "E0 7F 7F"},
    {"bend 12,287 becomes 4,097", BendsChoice::Mirror, "E0 7F 5F", "E0 01 20"},
    {"bend on the drums, mirror", BendsChoice::Mirror, "E9 00 60", "E9 00 20"},
    {"bend kept", BendsChoice::Keep, "E0 00 60", "E0 00 60"},
    {"follow: channel 1 runs downward", BendsChoice::Follow, "E0 00 60", "E0 00 20"},
    {"follow: channel 7 runs downward", BendsChoice::Follow, "E6 00 60", "E6 00 20"},
    {"follow: the drums do not", BendsChoice::Follow, "E9 00 60", "E9 00 60"},
    {"controller", BendsChoice::Mirror, "B0 07 64", "B0 07 64"},
    {"program change", BendsChoice::Mirror, "C0 3C", "C0 3C"},
    {"channel pressure", BendsChoice::Mirror, "D0 3C", "D0 3C"},
    {"short sysex with note bytes in it", BendsChoice::Mirror, "F0 90 3C 64 F7", "F0 90 3C 64 F7"},
    {"song position", BendsChoice::Mirror, "F2 10 20", "F2 10 20"},
    {"clock, start, stop", BendsChoice::Mirror, "F8", "F8"},
    {"start", BendsChoice::Mirror, "FA", "FA"},
    {"stop", BendsChoice::Mirror, "FC", "FC"},
    {"a note-on cut short", BendsChoice::Mirror, "90 3C", "90 3C"},
    {"a key with bit 7 set", BendsChoice::Mirror, "90 BC 64", "90 BC 64"},
    {"a velocity with bit 7 set", BendsChoice::Mirror, "90 3C E4", "90 3C E4"},
    {"a bend with bit 7 set", BendsChoice::Mirror, "E0 80 60", "E0 80 60"},
};

TEST_F(LiveFilter, EachKindOfEventComesOutAsItsRuleSays) {
    for (const EventCase &c : kEvents) {
        // Several rows strike the same note, so each starts with nothing held and is judged on its
        // own.
        clearSoundingNotes(notes);
        EXPECT_EQ(filtered(builtInMap(c.bends), notes, hex(c.in)), hex(c.out)) << c.what;
    }
}

TEST_F(LiveFilter, FollowDecidesByTheRowsOfATextMap) {
    // Channel 1 kept, channel 10 mirrored: follow turns the bends around.
    LiveMap map = textMap("1: keep\n10: mirror E4\n", BendsChoice::Follow);
    // The reverse of the built-in rows, where channel 1 runs downward and the drums are kept. 00
    // 60 is 12,288, and turned around it is 4,096, or 00 20, so the answer must come from the rows
    // and not from the channel number.
    EXPECT_EQ(filtered(map, notes, hex("E0 00 60")), hex("E0 00 60"));
    EXPECT_EQ(filtered(map, notes, hex("E9 00 60")), hex("E9 00 20"));
}

// --- Sounding notes ---------------------------------------------------------------

struct StepCase {
    const char *what;
    // Each step: the map it is played under (0 built in, 1 all kept), in, out.
    struct Step {
        // An index into the maps array of the test that plays the steps, so both must keep the
        // same order.
        int map;
        // Null marks the end of a shorter sequence. Steps left out of an initializer are zeroed,
        // which makes their in null; a sequence that fills all six ends with the array.
        const char *in;
        const char *out;
    } steps[6];
};

// The rule behind these rows: a note keeps the key it was first sent to until it ends, whatever
// map is in play. Strikes of one note are counted, and each gets its own note-off. When different
// notes share a key, a release is held back while another still holds it: on channel 7 notes 0x78
// and 0x79 both go to 0, so releasing 0x78 sends nothing and ending 0x79 sends the end. A release
// with nothing held goes through the current map, and is held back too if its key is sounding for
// another note.
const StepCase kSequences[] = {
    {"a note-off after a map change goes to the old key",
     {{0, "90 3C 64", "90 43 64"}, {1, "80 3C 40", "80 43 40"}, {1, "90 3C 64", "90 3C 64"}}},
    {"a note-on of velocity 0 ends it as well",
     {{0, "91 30 64", "91 4F 64"}, {1, "91 30 00", "91 4F 00"}}},
    {"a key struck again before its end goes to the first key, ended twice",
     {{0, "90 3C 64", "90 43 64"},
      {1, "90 3C 50", "90 43 50"},
      {1, "80 3C 40", "80 43 40"},
      {1, "80 3C 40", "80 43 40"},
      {1, "90 3C 64", "90 3C 64"}}},
    {"key pressure reaches the key that sounds, old map or new",
     {{0, "A2 3C 10", "A2 43 10"},
      {1, "92 3C 64", "92 3C 64"},
      {0, "A2 3C 20", "A2 3C 20"},
      {0, "82 3C 40", "82 3C 40"},
      {0, "A2 3C 30", "A2 43 30"}}},
    {"a note-off for a note never started goes through the map in play",
     {{0, "80 3C 40", "80 43 40"}, {1, "80 3C 40", "80 3C 40"}}},
    {"channels are apart: the same key on two channels",
     {{0, "90 3C 64", "90 43 64"},
      {1, "95 3C 64", "95 3C 64"},
      {0, "85 3C 40", "85 3C 40"},
      {1, "80 3C 40", "80 43 40"}}},
    {"two held keys on one key: only the last release ends it",
     {{0, "96 78 64", "96 00 64"},
      {0, "96 79 64", "96 00 64"},
      {0, "86 78 40", ""},
      {0, "A6 79 20", "A6 00 20"},
      {0, "96 79 00", "96 00 00"},
      {0, "86 78 40", "86 00 40"}}},
    {"a shared key released in either order, across a map change",
     {{0, "96 78 64", "96 00 64"},
      {1, "96 00 64", "96 00 64"},
      {1, "86 00 40", ""},
      {1, "86 78 40", "86 00 40"}}},
    {"a note-off never started leaves a held key on its key sounding",
     {{1, "90 43 64", "90 43 64"}, {0, "80 3C 40", ""}, {0, "80 43 40", "80 43 40"}}},
    {"All Notes Off forgets the channel's notes: the next map plays",
     {{0, "90 3C 64", "90 43 64"},
      {0, "91 3C 64", "91 43 64"},
      {0, "B0 7B 00", "B0 7B 00"},
      {1, "90 3C 64", "90 3C 64"},
      {1, "80 3C 40", "80 3C 40"},
      {1, "81 3C 40", "81 43 40"}}},
    {"All Sound Off and the mode messages forget them as well",
     {{0, "90 3C 64", "90 43 64"},
      {0, "B0 78 00", "B0 78 00"},
      {0, "91 3C 64", "91 43 64"},
      {0, "B1 7E 01", "B1 7E 01"},
      {1, "80 3C 40", "80 3C 40"},
      {1, "81 3C 40", "81 3C 40"}}},
};

TEST_F(LiveFilter, NoteOffsAndPressureFollowTheKeysTheirNotesWentTo) {
    // This local array hides the maps object that textMap passes to the compiler; textMap still
    // sees the outer one.
    LiveMap maps[2] = {builtInMap(), textMap("all: keep\n")};
    for (const StepCase &c : kSequences) {
        clearSoundingNotes(notes);
        for (const StepCase::Step &step : c.steps) {
            // Stops at the first zeroed step, before hex would be given a null pointer.
            if (!step.in) break;
            EXPECT_EQ(filtered(maps[step.map], notes, hex(step.in)), hex(step.out))
                << c.what << ": " << step.in;
        }
    }
}

TEST_F(LiveFilter, EveryModeMessageAndAllSoundOffForgetsTheNotesButNoOtherController) {
    LiveMap maps[2] = {builtInMap(), textMap("all: keep\n")};
    for (int controller = 0; controller < 128; ++controller) {
        clearSoundingNotes(notes);
        // The note goes to 0x43 under the built-in map. Its release is then played under the
        // all-kept map, so the two outcomes differ: 0x43 if the note is still remembered, 0x3C if
        // the controller made the filter forget it.
        filtered(maps[0], notes, hex("92 3C 64"));
        Bytes cc = {0xB2, static_cast<unsigned char>(controller), 0};
        EXPECT_EQ(filtered(maps[0], notes, cc), cc);
        // 120 is All Sound Off, 123 is All Notes Off and 124 to 127 are the mode messages. 121
        // (Reset All Controllers) and 122 (Local Control) lie between them and must leave the
        // notes alone.
        bool forgets = controller == 120 || controller >= 123;
        EXPECT_EQ(filtered(maps[1], notes, hex("82 3C 40")), hex(forgets ? "82 3C 40" : "82 43 40"))
            << "controller " << controller;
    }
}

TEST_F(LiveFilter, TheEndLiftsThePedalsHeldDownBeforeTheNoteOffs) {
    LiveMap map = builtInMap();
    // A pedal counts as down from value 64: 0x40 leaves the sostenuto owed a lift, while 0x3F (63)
    // has already lifted the soft pedal. The reset on channel 6 clears its pedal as well, so
    // neither soft pedal appears among the ends.
    const char *played[] = {
        "B0 40 7F",             // sustain down on channel 1
        "90 3C 64", "80 3C 40", // played and released under it
        "B3 42 40",             // sostenuto down on channel 4 (64 is down)
        "B3 43 7F", "B3 43 3F", // soft pedal down and up again
        "B5 43 7F", "B5 79 00", // soft pedal on channel 6, then Reset All Controllers
        "BF 40 7F", "9F 24 64", // channel 16: sustain, and a held note
    };
    for (const char *event : played)
        filtered(map, notes, hex(event));
    OutputEvents out;
    // Space for two of the four ends. The first call has to return false, and the second must go
    // on with the third end and not repeat the two already written.
    out.room = 2;
    EXPECT_FALSE(endSoundingNotes(notes, kArrayPorts, &out, 7));
    out.room = 100;
    EXPECT_TRUE(endSoundingNotes(notes, kArrayPorts, &out, 7));
    // All pedal lifts come first, in channel order, then the note-offs. Channel 16 shows it: its
    // pedal goes before its own note. Note 0x3C on channel 1 was released while the pedal was
    // down, so it is owed nothing more.
    const char *ends[] = {"B0 40 00", "B3 42 00", "BF 40 00", "8F 24 40"};
    ASSERT_EQ(out.written.size(), std::size(ends));
    for (size_t i = 0; i < std::size(ends); ++i)
        EXPECT_EQ(out.written[i].bytes, hex(ends[i])) << i;
    // A fresh output shows that the finished call left no debts behind: another end writes nothing
    // and still reports success.
    OutputEvents again;
    EXPECT_TRUE(endSoundingNotes(notes, kArrayPorts, &again, 0));
    EXPECT_TRUE(again.written.empty());
}

TEST_F(LiveFilter, AKeyStruckMoreThan255TimesStillEnds) {
    LiveMap map = builtInMap();
    // The count of strikes stops at 255. Had it wrapped at eight bits, 300 strikes would leave 300
    // - 256 = 44 note-offs; a count that wraps at exactly 256 would leave none and the key would
    // hang.
    for (int i = 0; i < 300; ++i)
        filtered(map, notes, hex("90 3C 64"));
    OutputEvents out;
    EXPECT_TRUE(endSoundingNotes(notes, kArrayPorts, &out, 0));
    ASSERT_EQ(out.written.size(), 255u);
    EXPECT_EQ(out.written.back().bytes, hex("80 43 40"));
}

// --- Cycles ----------------------------------------------------------------------

TEST_F(LiveFilter, ACycleKeepsEveryEventItsFrameAndItsOrder) {
    Bytes sysex = hex("F0 7E 7F 09 01");
    // The remainder keeps the filler below 0x80, as a byte with bit 7 set would be a status byte
    // inside the sysex. With five bytes before and the F7 after, the length is 5 + 600 + 1 = 606.
    for (int i = 0; i < 600; ++i)
        sysex.push_back(static_cast<unsigned char>(i % 128));
    sysex.push_back(0xF7);
    InputEvents in;
    in.add(0, hex("F8"));       // clock
    in.add(0, hex("90 3C 64")); // note-on at the same frame, after it
    in.add(17, sysex);          // 606 bytes
    in.add(17, hex("B0 40 7F"));
    in.add(255, hex("E0 00 00"));
    in.add(1023, hex("80 3C 40"));
    OutputEvents out;
    // Two pairs of events share a frame, so order cannot be recovered from the frame numbers; it
    // has to come from reading and writing the events in sequence. The sysex must come through
    // whole, far longer than a channel message.
    filterEvents(builtInMap(), notes, kArrayPorts, &in, &out);
    const Recorded expected[] = {
        {0, hex("F8")},        {0, hex("90 43 64")},   {17, sysex},
        {17, hex("B0 40 7F")}, {255, hex("E0 7F 7F")}, {1023, hex("80 43 40")}};
    ASSERT_EQ(out.written.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(out.written[i].frame, expected[i].frame) << "event " << i;
        EXPECT_EQ(out.written[i].bytes, expected[i].bytes) << "event " << i;
    }
}

TEST_F(LiveFilter, TheEndSendsEveryOwedNoteOffEvenWhenTheOutputFillsUp) {
    LiveMap map = builtInMap();
    // Note 0x3C on channel 1 is struck twice and owes two note-offs. Note 0x40 went to 0x3F and is
    // released below, so it owes none.
    const char *strikes[] = {"90 3C 64", "90 3C 64", "96 3C 64", "9F 7F 01", "90 40 64"};
    for (const char *strike : strikes)
        filtered(map, notes, hex(strike));
    filtered(map, notes, hex("80 40 40")); // ended already: owes nothing
    OutputEvents out;
    // The output fills after both note-offs for key 0x43. The retry must resume at channel 7,
    // which makes four in all; sending again from the start would make six.
    out.room = 2;
    EXPECT_FALSE(endSoundingNotes(notes, kArrayPorts, &out, 99));
    out.room = 100;
    EXPECT_TRUE(endSoundingNotes(notes, kArrayPorts, &out, 99));
    const char *offs[] = {"80 43 40", "80 43 40", "86 47 40", "8F 7F 40"};
    ASSERT_EQ(out.written.size(), std::size(offs));
    for (size_t i = 0; i < std::size(offs); ++i) {
        EXPECT_EQ(out.written[i].bytes, hex(offs[i]));
        EXPECT_EQ(out.written[i].frame, 99u);
    }
    OutputEvents again;
    EXPECT_TRUE(endSoundingNotes(notes, kArrayPorts, &again, 0));
    EXPECT_TRUE(again.written.empty());
}

// --- MPE zones ---------------------------------------------------------------------

// MPE Configuration Messages (RPN 0/6 on channel 1 or 16, then data entry 6 =
// the members) and C4 (60) on members 2, 9 and 12: under the built-in map 60
// becomes 43 on channels 1-5, 47 on 6-9 and stays 3C on 10-16.
#define LIVE_LOWER_15 "B0 65 00  B0 64 06  B0 06 0F  "
// The same parameter selection with a data entry of 0 members, which takes the zone away.
#define LIVE_LOWER_OFF "B0 65 00  B0 64 06  B0 06 00  "
#define LIVE_UPPER_15 "BF 65 00  BF 64 06  BF 06 0F  "
#define LIVE_MEMBERS "91 3C 64  98 3C 64  9B 3C 64  "

struct MpeStream {
    const char *what;
    MpeChoice mpe;
    BendsChoice bends;
    const char *in;  // three-byte events
    const char *out; // what goes out, event by event
};

// Neighbouring string literals join into one stream, and the configuration messages are expected
// to pass through as they are. Channel 9 shows the zone at work: 60 becomes 0x47 by its own row
// and 0x43 by channel 1's. A note held while a zone comes or goes still ends on the key it was
// struck on; the next strike takes the new row. In the last row channel 12's bend is kept at
// first, then turned around once channel 1's downward row rules it.
const MpeStream kMpeStreams[] = {
    {"a lower zone: members 2, 9 and 12 as channel 1", MpeChoice::Auto, BendsChoice::Mirror,
     LIVE_LOWER_15 LIVE_MEMBERS, LIVE_LOWER_15 "91 43 64  98 43 64  9B 43 64"},
    {"the same with mpe off", MpeChoice::Off, BendsChoice::Mirror, LIVE_LOWER_15 LIVE_MEMBERS,
     LIVE_LOWER_15 "91 43 64  98 47 64  9B 3C 64"},
    {"no message", MpeChoice::Auto, BendsChoice::Mirror, LIVE_MEMBERS,
     "91 43 64  98 47 64  9B 3C 64"},
    {"an upper zone: channels 1 and 9 as channel 16", MpeChoice::Auto, BendsChoice::Mirror,
     LIVE_UPPER_15 "90 3C 64  98 3C 64", LIVE_UPPER_15 "90 3C 64  98 3C 64"},
    {"a zone turned off by 0 members", MpeChoice::Auto, BendsChoice::Mirror,
     LIVE_LOWER_15 "98 3C 64  88 3C 40  " LIVE_LOWER_OFF "98 3C 64",
     LIVE_LOWER_15 "98 43 64  88 43 40  " LIVE_LOWER_OFF "98 47 64"},
    {"a note held while the zone goes ends on its key", MpeChoice::Auto, BendsChoice::Mirror,
     LIVE_LOWER_15 "98 3C 64  " LIVE_LOWER_OFF "A8 3C 30  88 3C 40  98 3C 64",
     LIVE_LOWER_15 "98 43 64  " LIVE_LOWER_OFF "A8 43 30  88 43 40  98 47 64"},
    {"a note held while a zone comes ends on its key", MpeChoice::Auto, BendsChoice::Mirror,
     "98 3C 64  " LIVE_LOWER_15 "98 3C 00  98 3C 64",
     "98 47 64  " LIVE_LOWER_15 "98 47 00  98 43 64"},
    {"a lower zone forced", MpeChoice::Lower, BendsChoice::Mirror, LIVE_MEMBERS,
     "91 43 64  98 43 64  9B 43 64"},
    {"an upper zone forced", MpeChoice::Upper, BendsChoice::Mirror, "91 3C 64  90 3C 64",
     "91 3C 64  90 3C 64"},
    {"a member's bends follow its master's row", MpeChoice::Auto, BendsChoice::Follow,
     "EB 00 60  " LIVE_LOWER_15 "EB 00 60", "EB 00 60  " LIVE_LOWER_15 "EB 00 20"},
};

TEST_F(LiveFilter, MpeZoneMembersPlayTheMastersRowAndHeldNotesEndOnTheirKeys) {
    unsigned char image[kNoteMapSize];
    startMapImage(image);
    for (const MpeStream &c : kMpeStreams) {
        // Cleared notes and a newly prepared map keep a zone from one stream out of the next. The
        // "no message" stream depends on this, as it expects channels 9 and 12 on their own rows
        // after streams that set up a zone.
        clearSoundingNotes(notes);
        LiveMap map;
        prepareLiveMap(map, image, c.bends, c.mpe);
        Bytes in = hex(c.in);
        Bytes out;
        // Splits the stream into three-byte events, since every message here has that size. The
        // outputs are joined and compared as a whole, so a lost event shows as a shift.
        for (size_t i = 0; i + 3 <= in.size(); i += 3) {
            Bytes got = filtered(map, notes, Bytes(in.begin() + i, in.begin() + i + 3));
            out.insert(out.end(), got.begin(), got.end());
        }
        EXPECT_EQ(out, hex(c.out)) << c.what;
    }
}

class LiveCycles : public ::testing::Test {
  protected:
    // The image is filled before the state starts from it. It stays built-in afterwards, and tests
    // prepare further maps from it.
    void SetUp() override {
        startMapImage(image);
        startLiveState(state, image, BendsChoice::Mirror);
    }
    // One cycle of 256 frames with one event at frame 5; what came out.
    std::vector<Recorded> cycle(const char *event = nullptr) {
        InputEvents in;
        if (event) in.add(5, hex(event));
        OutputEvents out;
        // Input and output are new for each cycle, so the result holds what this cycle alone
        // wrote, while state carries notes, zones and maps over. With 256 frames the last one is
        // 255.
        runLiveCycle(state, kArrayPorts, &in, &out, 256);
        return out.written;
    }
    unsigned char image[kNoteMapSize];
    LiveState state;
};

TEST_F(LiveCycles, ANewMapPlaysFromTheNextCycleAndTheSpareWaitsUntilThen) {
    // The order is fixed: take the spare, prepare it, then publish. After publishing there is no
    // spare until a cycle has run and taken the new map, so preparing another one must wait.
    LiveMap *spare = spareLiveMap(state);
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(cycle("90 3C 64")[0].bytes, hex("90 43 64"));
    unsigned char kept[kNoteMapSize];
    startMapImage(kept);
    ASSERT_EQ(compileMapText(maps, kept, "all: keep\n"), 0);
    prepareLiveMap(*spare, kept, BendsChoice::Keep);
    publishLiveMap(state);
    EXPECT_EQ(spareLiveMap(state), nullptr); // the audio thread has not taken it yet
    // Under the old map 0x30 would have gone to 0x4F, so the new map is already in play for the
    // first event of this cycle.
    EXPECT_EQ(cycle("90 30 64")[0].bytes, hex("90 30 64"));
    EXPECT_EQ(cycle("E0 00 60")[0].bytes, hex("E0 00 60")); // the new map's bends choice
    EXPECT_EQ(cycle("80 3C 40")[0].bytes, hex("80 43 40")); // struck under the old map
    // The new spare is the other map, the one the cycle stopped using. Writing to the first one
    // now would change the map being played.
    LiveMap *next = spareLiveMap(state);
    EXPECT_NE(next, nullptr);
    EXPECT_NE(next, spare);
}

TEST_F(LiveCycles, ClosingEndsTheSoundingNotesAtTheLastFrameThenStaysSilent) {
    cycle("90 3C 64");
    cycle("99 24 64");
    state.closing.store(true);
    // The closing cycle still filters its input first, at frame 5, so the note struck here needs
    // an end too. The note-offs follow at frame 255, in channel order and not in the order struck:
    // channel 1, 2, then 10.
    std::vector<Recorded> last = cycle("91 30 64"); // struck in the very cycle that closes
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0].bytes, hex("91 4F 64"));
    EXPECT_EQ(last[0].frame, 5u);
    const char *offs[] = {"80 43 40", "81 4F 40", "89 24 40"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(last[i + 1].bytes, hex(offs[i]));
        EXPECT_EQ(last[i + 1].frame, 255u);
    }
    EXPECT_TRUE(state.closed.load());
    // Once closed is set, even a cycle with input writes nothing, so no new note can start without
    // an end.
    EXPECT_TRUE(cycle("90 3C 64").empty());
}

TEST_F(LiveCycles, ALostInputEndsItsNotesAtTheStartOfTheNextCycle) {
    cycle("B2 40 7F");
    cycle("92 3C 64");
    cycle("96 78 64");
    // Raised between cycles, and acted on by the next one. The ends go out at frame 0, before that
    // cycle's own event at frame 5; in the other order the new note would be ended with the old
    // ones.
    state.inputsLost.fetch_add(1);
    std::vector<Recorded> next = cycle("90 30 64"); // from an input still connected
    // The pedal lift comes before the note-offs, as it does at the end of the stream. Note 0x78 on
    // channel 7 went to key 0, which is where its end has to go.
    const char *ends[] = {"B2 40 00", "82 43 40", "86 00 40"};
    ASSERT_EQ(next.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(next[i].bytes, hex(ends[i])) << i;
        EXPECT_EQ(next[i].frame, 0u) << i;
    }
    EXPECT_EQ(next[3].bytes, hex("90 4F 64"));
    // Once ended, the loss is not ended again: the new note sounds on.
    EXPECT_TRUE(cycle().empty());
    // The note struck after the loss is still remembered, and its release goes to 0x4F.
    EXPECT_EQ(cycle("80 30 40")[0].bytes, hex("80 4F 40"));
}

TEST_F(LiveCycles, AZoneOutlivesAMapChangeAndTheNewChoicePlaysItsNotes) {
    // The three messages arrive in separate cycles, so the half-finished parameter selection has
    // to be kept in the state from one cycle to the next.
    cycle("B0 65 00");
    cycle("B0 64 06");
    cycle("B0 06 0F");
    EXPECT_EQ(cycle("98 3C 64")[0].bytes, hex("98 43 64"));
    LiveMap *spare = spareLiveMap(state);
    ASSERT_NE(spare, nullptr);
    // Turning the choice off leaves the zone remembered but unused. Note 0x3E (62) then goes to
    // 0x45 (69) by channel 9's octave mirror, where channel 1's row would give 127 - 62 = 65.
    prepareLiveMap(*spare, image, BendsChoice::Mirror, MpeChoice::Off);
    publishLiveMap(state);
    EXPECT_EQ(cycle("98 3E 64")[0].bytes, hex("98 45 64")); // channel 9's own row
    EXPECT_EQ(cycle("88 3C 40")[0].bytes, hex("88 43 40")); // struck as channel 1
    spare = spareLiveMap(state);
    ASSERT_NE(spare, nullptr);
    prepareLiveMap(*spare, image, BendsChoice::Mirror, MpeChoice::Auto);
    publishLiveMap(state);
    // No configuration message was sent again, so 0x43 can come from nothing but the zone
    // remembered while the choice was off.
    EXPECT_EQ(cycle("98 3C 64")[0].bytes, hex("98 43 64")); // the zone seen before
    EXPECT_EQ(cycle("88 3E 40")[0].bytes, hex("88 45 40")); // struck under off
}

} // namespace
