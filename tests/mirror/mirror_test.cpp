/*
 * Builds small MIDI songs from hex text, links them into the job store, runs the mirror over the
 * stored tracks and compares the resulting bytes with bytes worked out by hand. The table tests
 * send one track of events through mirrored(), which links, mirrors and reads the track back;
 * tests with several tracks call link and then mirrorFirst or mirrorAll themselves. The store, the
 * map in flip and mirrorRun are shared globals. The map and both choices must therefore be set
 * before a run starts, and its counts read before the next one.
 */
#include "mirror/mirror_track.h"
#include "mirror/note_map.h"
#include "smf/song_load.h"
#include "store/track_events.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

namespace {

class Mirror : public ::testing::Test {
  protected:
    // GoogleTest calls this before each test, and the loops over tables call it again before each
    // case. It does not reset the two choices, which last as long as the fixture object.
    void SetUp() override {
        startJobStore();
        // Needed each time because a test may write rows of its own into this shared map.
        startMapImage(flip.noteMap);
    }
    // Links a format 0 song with these events (an end of track is added) and
    // returns the first track's events after the mirror.
    Bytes mirrored(const Bytes &events) {
        // One track at 96 ticks to the quarter note. The added end of track is 4 bytes long, the
        // length taken off again below.
        link(headerChunk(0, 1, 96) + trackChunk(events + hex("00 FF 2F 00")));
        mirrorFirst();
        Bytes track = storedChunk(store.slots[0].trackPos[0]);
        // Drops the chunk's 8-byte header, its name and length, and the end of track, which leaves
        // the events alone.
        return Bytes(track.begin() + 8, track.end() - 4);
    }
    // A run of the map under the bends choice over the first track, or all.
    void mirrorFirst() {
        // Each call starts a new run from the map and the choices as they are now, so the counts
        // begin at 0 and zones from an earlier run are gone.
        startMirrorRun(mirrorRun, flip.noteMap, bendsChoice, mpeChoice);
        mirrorFirstTrack(store, mirrorRun);
    }
    // Goes over the tracks as they are stored, so a first track that mirrorFirst has already
    // rewritten is mirrored a second time.
    void mirrorAll() {
        startMirrorRun(mirrorRun, flip.noteMap, bendsChoice, mpeChoice);
        mirrorAllTracks(store, mirrorRun);
    }
    BendsChoice bendsChoice = BendsChoice::Mirror;
    MpeChoice mpeChoice = MpeChoice::Auto;
    void link(const Bytes &image) {
        stageImage(image);
        // The ASSERT leaves only this method on failure; the caller goes on.
        ASSERT_EQ(linkSong(store, loadDetail, static_cast<int32_t>(image.size())), LoadLinked);
    }
};

struct MirrorCase {
    const char *what;
    // Events in hex, each with its delta time in front and without an end of track.
    const char *before;
    const char *after;
};

// Note 60 (3C) becomes 67 (43) on channel 1 and 71 (47) on channel 7. A bend has its low 7 bits
// first: 7F 5F is 95 * 128 + 127 = 12,287, and 16,384 less that is 4,097, or 32 * 128 + 1, written
// 01 20.
const MirrorCase kMirrors[] = {
    {"note on and off, channel 1", "00 90 3C 64  10 80 3C 40", "00 90 43 64  10 80 43 40"},
    {"note on of velocity 0", "00 90 3C 00", "00 90 43 00"},
    {"running status", "00 90 3C 64  10 3E 64  10 3C 00", "00 90 43 64  10 41 64  10 43 00"},
    {"octave mirror on channel 7", "00 96 3C 64  00 96 41 64", "00 96 47 64  00 96 42 64"},
    {"drums kept", "00 99 24 64  00 89 24 40", "00 99 24 64  00 89 24 40"},
    {"bend centre stays", "00 E0 00 40", "00 E0 00 40"},
    {"lowest bend becomes highest", "00 E0 00 00", "00 E0 7F 7F"},
    {"highest bend", "00 E0 7F 7F", "00 E0 01 00"},
    {"bend 12,287 becomes 4,097", "00 E0 7F 5F", "00 E0 01 20"},
    {"bend on the drum channel", "00 E9 00 60", "00 E9 00 20"},
    {"bend under running status", "00 E1 00 60  10 00 50", "00 E1 00 20  10 00 30"},
    {"key pressure follows its note", "00 90 3C 64  00 A0 3C 40  00 3C 30",
     "00 90 43 64  00 A0 43 40  00 43 30"},
    {"key pressure on channel 7 and the drums", "00 A6 3C 40  00 A9 24 40",
     "00 A6 47 40  00 A9 24 40"},
    {"controllers and programs untouched", "00 B0 07 64  00 C0 3C  00 D0 3C",
     "00 B0 07 64  00 C0 3C  00 D0 3C"},
    {"a tempo first, then notes", "00 FF 51 03 07 A1 20  00 90 3C 64",
     "00 FF 51 03 07 A1 20  00 90 43 64"},
    {"system exclusive untouched", "00 F0 03 90 3C F7  00 90 3C 64",
     "00 F0 03 90 3C F7  00 90 43 64"},
};

TEST_F(Mirror, RewritesNotesAndBendsAndNothingElse) {
    for (const MirrorCase &c : kMirrors) {
        SetUp();
        EXPECT_EQ(mirrored(hex(c.before)), hex(c.after)) << c.what;
    }
}

TEST_F(Mirror, BendValuesMirrorAroundTheCentre) {
    // A bend v becomes 16,384 - v, which keeps the centre 8,192 in place. For 0 that would be
    // 16,384, one more than 14 bits hold, so it is held at 16,383; 0 and 1 therefore give the same
    // value.
    const int cases[][2] = {{0, 16383},   {1, 16383},   {2, 16382},
                            {8191, 8193}, {8192, 8192}, {16383, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(mirrorBendValue(c[0]), c[1]) << c[0];
}

TEST_F(Mirror, TheBendsChoiceSaysWhichChannelsBendsMirror) {
    // Channel 1 mirrored, 7 octave-mirrored, 10 kept, 11 transposed up.
    for (int n = 0; n < 128; ++n)
        flip.noteMap[10 * 128 + n] = static_cast<unsigned char>(n < 126 ? n + 2 : n);
    // The same bend, 12,288, on channels 1, 7, 10 and 11; mirrored it is 4,096, or 00 20.
    const Bytes bends = hex("00 E0 00 60  00 E6 00 60  00 E9 00 60  00 EA 00 60");
    struct {
        BendsChoice choice;
        const char *after;
    } cases[] = {
        {BendsChoice::Mirror, "00 E0 00 20  00 E6 00 20  00 E9 00 20  00 EA 00 20"},
        {BendsChoice::Keep, "00 E0 00 60  00 E6 00 60  00 E9 00 60  00 EA 00 60"},
        {BendsChoice::Follow, "00 E0 00 20  00 E6 00 20  00 E9 00 60  00 EA 00 60"},
    };
    for (const auto &c : cases) {
        // SetUp is not called between these cases, as it would replace the transposed row of
        // channel 11 with the built-in one. Under "follow" that row leaves its bends alone: it
        // moves notes but does not turn them around.
        bendsChoice = c.choice;
        EXPECT_EQ(mirrored(bends), hex(c.after)) << bendsChoiceName(c.choice);
    }
    bendsChoice = BendsChoice::Mirror;
    EXPECT_EQ(parseBendsChoice("follow"), BendsChoice::Follow);
    // The words are matched with their case.
    EXPECT_EQ(parseBendsChoice("Follow"), std::nullopt);
}

TEST_F(Mirror, CountsTheNotesAndBendsItRewrote) {
    // Two notes start here, the second under running status, and two end: one by velocity 0, one
    // by a note-off. Both bends count, the drum channel's too.
    mirrored(hex("00 90 3C 64  00 90 3C 00  00 3E 64  00 80 3E 00  00 E0 00 60  00 E9 00 60"));
    EXPECT_EQ(mirrorRun.counts.notes, 2); // velocity-0 note-ons are note-offs
    EXPECT_EQ(mirrorRun.counts.bends, 2);
    Bytes t0 = trackChunk(hex("00 FF 51 03 07 A1 20  00 FF 2F 00"));
    Bytes t1 = trackChunk(hex("00 91 3C 64  00 3D 64  00 3E 00  00 FF 2F 00"));
    link(headerChunk(1, 2, 96) + t0 + t1);
    mirrorFirst();
    // The first track holds a tempo only, and the run did not touch the second, so the new run's
    // count is 0.
    EXPECT_EQ(mirrorRun.counts.notes, 0);
    EXPECT_EQ(store.trackWalks[1].notes, 2); // counted by the alignment's walk of every track
}

TEST_F(Mirror, DataBytesBeforeTheTracksFirstStatusAreLeftAlone) {
    // Without a status byte the 3C has no channel and so no row to look it up in. Mirroring starts
    // at the 90.
    EXPECT_EQ(mirrored(hex("00 3C 64  00 90 3C 64")), hex("00 3C 64  00 90 43 64"));
}

TEST_F(Mirror, OnlyTheFirstTrackUnlessAllAreAsked) {
    // 8F 00 is a delta time of 15 * 128 = 1,920 ticks. Its first byte looks like a note-off on
    // channel 16 but must not be taken for a status.
    Bytes t0 = trackChunk(hex("00 90 3C 64  00 E0 00 00  8F 00 FF 2F 00"));
    Bytes t1 = trackChunk(hex("00 91 3C 64  00 E1 00 00  00 FF 2F 00"));
    link(headerChunk(1, 2, 96) + t0 + t1);
    mirrorFirst();
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[0]),
              trackChunk(hex("00 90 43 64  00 E0 7F 7F  8F 00 FF 2F 00")));
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[1]), t1);
    mirrorAll();
    // Only the second track is compared, since the first has by now been through two runs.
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[1]),
              trackChunk(hex("00 91 43 64  00 E1 7F 7F  00 FF 2F 00")));
}

TEST_F(Mirror, NeverWritesPastATrackWithoutAnEnd) {
    // The first track has no end of track; the next chunk's notes must stay.
    Bytes t0 = trackChunk(hex("00 90 3C 64  00 80 3C"));
    // The track before this one breaks off inside a note-off, whose velocity byte is missing;
    // reading on for it would run into this chunk's header.
    Bytes t1 = trackChunk(hex("00 90 3C 64  00 FF 2F 00"));
    link(headerChunk(1, 2, 96) + t0 + t1);
    position second = store.slots[0].trackPos[1];
    // Taken after linking and before the run, so any byte the run changed in this chunk would
    // show.
    Bytes before = storedChunk(second);
    mirrorFirst();
    EXPECT_EQ(storedChunk(second), before);
}

// MPE Configuration Messages (RPN 0/6: controller 101 = 0, 100 = 6, then data
// entry 6 = the members) and notes of C4 (60) on members. Under the built-in
// map note 60 becomes 67 (43) on channels 1-5, 71 (47) on 6-9 and stays 60
// (3C) on 10-16.
#define LOWER_15 "00 B0 65 00  00 B0 64 06  00 B0 06 0F  "
// Members are channels 2-8, next to master channel 1. These are macros because the compiler joins
// neighbouring string literals, so a case can put messages and notes together in its table row.
#define LOWER_7 "00 B0 65 00  00 B0 64 06  00 B0 06 07  "
#define LOWER_OFF "00 B0 65 00  00 B0 64 06  00 B0 06 00  "
// BF is channel 16, the upper zone's master; its members count downwards from channel 15, here to
// channel 1.
#define UPPER_15 "00 BF 65 00  00 BF 64 06  00 BF 06 0F  "
// Members are channels 13-15.
#define UPPER_3 "00 BF 65 00  00 BF 64 06  00 BF 06 03  "
// Channels 2, 9 and 12, one from each group of built-in rows, so the output shows which row each
// note went through.
#define MEMBERS_2_9_12 "00 91 3C 64  00 98 3C 64  00 9B 3C 64  "

struct MpeCase {
    const char *what;
    // Handed to the run that the case starts; before and after are events in hex as in MirrorCase.
    MpeChoice choice;
    const char *before;
    const char *after;
};

// A note keeps the row it was struck with: in the held-note case the pressure and the release
// still go to 43 after the zone is gone, and only the next strike uses channel 9's own row, 47.
// Where both zones are set, the upper one takes channels 13-15 and its master 16, which leaves
// 2-12 to the lower one.
const MpeCase kMpeCases[] = {
    {"a lower zone: members 2, 9 and 12 as channel 1", MpeChoice::Auto, LOWER_15 MEMBERS_2_9_12,
     LOWER_15 "00 91 43 64  00 98 43 64  00 9B 43 64"},
    {"the same with mpe off: each its own row", MpeChoice::Off, LOWER_15 MEMBERS_2_9_12,
     LOWER_15 "00 91 43 64  00 98 47 64  00 9B 3C 64"},
    {"no message: each its own row", MpeChoice::Auto, MEMBERS_2_9_12,
     "00 91 43 64  00 98 47 64  00 9B 3C 64"},
    {"notes before the message keep their rows", MpeChoice::Auto,
     "00 98 3C 64  00 98 3C 00  " LOWER_15 "00 98 3C 64",
     "00 98 47 64  00 98 47 00  " LOWER_15 "00 98 43 64"},
    {"an upper zone: members 1, 2 and 9 as channel 16, kept", MpeChoice::Auto,
     UPPER_15 "00 91 3C 64  00 98 3C 64  00 90 3C 64",
     UPPER_15 "00 91 3C 64  00 98 3C 64  00 90 3C 64"},
    {"a zone of 7 members: channel 9 is not one", MpeChoice::Auto,
     LOWER_7 "00 97 3C 64  00 98 3C 64", LOWER_7 "00 97 43 64  00 98 47 64"},
    {"a zone turned off by 0 members", MpeChoice::Auto,
     LOWER_15 "00 98 3C 64  00 88 3C 40  " LOWER_OFF "00 98 3C 64",
     LOWER_15 "00 98 43 64  00 88 43 40  " LOWER_OFF "00 98 47 64"},
    {"a held note ends on its key when the zone goes", MpeChoice::Auto,
     LOWER_15 "00 98 3C 64  " LOWER_OFF "00 A8 3C 30  00 98 3C 00  00 98 3C 64",
     LOWER_15 "00 98 43 64  " LOWER_OFF "00 A8 43 30  00 98 43 00  00 98 47 64"},
    {"an upper zone shrinks the lower one", MpeChoice::Auto,
     LOWER_15 UPPER_3 "00 9B 3C 64  00 9C 3C 64", LOWER_15 UPPER_3 "00 9B 43 64  00 9C 3C 64"},
    {"running status through the message", MpeChoice::Auto,
     "00 B0 65 00  00 64 06  00 06 0F  00 98 3C 64",
     "00 B0 65 00  00 64 06  00 06 0F  00 98 43 64"},
    {"a message on a channel that is no master", MpeChoice::Auto,
     "00 B1 65 00  00 B1 64 06  00 B1 06 0F  00 98 3C 64",
     "00 B1 65 00  00 B1 64 06  00 B1 06 0F  00 98 47 64"},
    {"RPN 0 (bend range) is not the message", MpeChoice::Auto,
     "00 B0 65 00  00 B0 64 00  00 B0 06 0F  00 98 3C 64",
     "00 B0 65 00  00 B0 64 00  00 B0 06 0F  00 98 47 64"},
    {"data entry after an NRPN is not the message", MpeChoice::Auto,
     "00 B0 65 00  00 B0 64 06  00 B0 63 00  00 B0 06 0F  00 98 3C 64",
     "00 B0 65 00  00 B0 64 06  00 B0 63 00  00 B0 06 0F  00 98 47 64"},
    {"a lower zone forced", MpeChoice::Lower, MEMBERS_2_9_12,
     "00 91 43 64  00 98 43 64  00 9B 43 64"},
    {"an upper zone forced", MpeChoice::Upper, "00 91 3C 64  00 90 3C 64",
     "00 91 3C 64  00 90 3C 64"},
    {"a forced zone gives way to the song's message", MpeChoice::Lower,
     "00 98 3C 64  00 98 3C 00  " LOWER_OFF "00 98 3C 64",
     "00 98 43 64  00 98 43 00  " LOWER_OFF "00 98 47 64"},
};

TEST_F(Mirror, MpeZoneMembersPlayTheMastersRow) {
    for (const MpeCase &c : kMpeCases) {
        // Puts store and map back to their start for each case.
        SetUp();
        mpeChoice = c.choice;
        EXPECT_EQ(mirrored(hex(c.before)), hex(c.after)) << c.what;
    }
}

TEST_F(Mirror, MpeMembersBendsFollowTheRowTheyPlay) {
    // Channel 12's own row is kept, so "follow" leaves its bends; as a member
    // of a lower zone it plays channel 1's mirrored row, and its bends mirror.
    bendsChoice = BendsChoice::Follow;
    EXPECT_EQ(mirrored(hex("00 EB 00 60")), hex("00 EB 00 60"));
    // EB is channel 12. The bend 12,288 turns into 4,096 because its member plays channel 1's row.
    EXPECT_EQ(mirrored(hex(LOWER_15 "00 EB 00 60")), hex(LOWER_15 "00 EB 00 20"));
    bendsChoice = BendsChoice::Mirror;
    // Channel 9 is a member here, and its bend is turned just once, as it would be without a zone.
    EXPECT_EQ(mirrored(hex(LOWER_15 "00 E8 00 60")), hex(LOWER_15 "00 E8 00 20"));
}

TEST_F(Mirror, CountsTheWidestZonesPlayed) {
    struct {
        MpeChoice choice;
        const char *events;
        // The largest number of members the zone had during the run, not the number at its end: 7,
        // then 15, then 0 counts as 15. A forced zone counts as 15 with no message in the song,
        // and with MPE off the messages count for nothing.
        int lower;
        int upper;
    } cases[] = {
        {MpeChoice::Auto, MEMBERS_2_9_12, 0, 0},
        {MpeChoice::Auto, LOWER_7 LOWER_15 LOWER_OFF, 15, 0},
        {MpeChoice::Auto, LOWER_7 UPPER_3, 7, 3},
        {MpeChoice::Off, LOWER_15 UPPER_3, 0, 0},
        {MpeChoice::Upper, MEMBERS_2_9_12, 0, 15},
    };
    for (const auto &c : cases) {
        mpeChoice = c.choice;
        mirrored(hex(c.events));
        EXPECT_EQ(mirrorRun.counts.mpeLower, c.lower) << c.events;
        EXPECT_EQ(mirrorRun.counts.mpeUpper, c.upper) << c.events;
    }
}

TEST_F(Mirror, AZoneHoldsIntoTheTracksWalkedAfterIt) {
    // Both tracks belong to one run. The first sets the zone and leaves note 60 sounding on
    // channel 9; the second ends it on 43 and strikes 62, which channel 1's row takes to 127 - 62
    // = 65 (41). Channel 9's own row would give 69 (45).
    Bytes t0 = trackChunk(hex(LOWER_15 "00 98 3C 64  00 FF 2F 00"));
    Bytes t1 = trackChunk(hex("00 98 3C 00  00 98 3E 64  00 FF 2F 00"));
    link(headerChunk(1, 2, 96) + t0 + t1);
    mirrorAll();
    EXPECT_EQ(storedChunk(store.slots[0].trackPos[1]),
              trackChunk(hex("00 98 43 00  00 98 41 64  00 FF 2F 00")));
}

TEST(MpeChoice, WordsRoundTrip) {
    for (int c = 0; c < kMpeChoiceCount; ++c) {
        auto choice = static_cast<MpeChoice>(c);
        // Each choice's name has to parse back to that same choice, so a name changed in one place
        // only would fail here.
        EXPECT_EQ(parseMpeChoice(mpeChoiceName(choice)), choice);
    }
    EXPECT_EQ(parseMpeChoice("Lower"), std::nullopt);
    // There is no word for simply turning it on: a song's own messages are followed under Auto,
    // and a zone is forced by naming its side.
    EXPECT_EQ(parseMpeChoice("on"), std::nullopt);
}

} // namespace
