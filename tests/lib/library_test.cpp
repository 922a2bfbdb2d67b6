// The C interface as a program using it sees it: flips, their lines and
// results, maps and their problems, and contexts in threads.
#include <noteflip.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened gives no bytes; the thread test checks the size before it uses
// them.
Bytes readFile(const char *path) {
    Bytes bytes;
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return bytes;
    // An int, since EOF must stay apart from the byte 0xff.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

// Reads two digits at a time until sscanf finds no more, at the end of the text or at something
// that is not hex. The digits must come in whole pairs: after a lone last digit, p[2] would lie
// beyond the text.
Bytes hex(const char *text) {
    Bytes bytes;
    unsigned value;
    for (const char *p = text; std::sscanf(p, "%2x", &value) == 1; p += 2) {
        bytes.push_back(static_cast<unsigned char>(value));
        // Moves p so that the loop's p += 2 lands on the next pair. In "60 4d", p steps from the 6
        // to the 0, and two further is the 4.
        while (p[2] == ' ')
            ++p;
    }
    return bytes;
}

// Frees the context when its owner goes out of scope, also where a failed ASSERT leaves the test
// early.
struct ContextFree {
    void operator()(noteflip_context *ctx) const { noteflip_free(ctx); }
};
using Context = std::unique_ptr<noteflip_context, ContextFree>;

// EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
// that returns one. After a failure the null context is still handed to the test.
Context newContext() {
    Context ctx(noteflip_new());
    EXPECT_NE(ctx, nullptr);
    return ctx;
}

// Copies the bytes out of the result, so they can be kept and compared after the context has gone
// on to another flip. A result with null data and size 0 gives an empty vector.
Bytes dataOf(const noteflip_result &result) {
    return Bytes(result.data, result.data + result.data_size);
}

// One channel-1 note 60 and a bend of 12,288; flipped, note 67 and the bend
// mirrored (the fixture of the command line's tests).
const char kSong[] = "4d546864 00000006 0000 0001 0060"
                     "4d54726b 00000010 00903c64 00e00060 60803c40 00ff2f00";
// The two literals join into one run of digits, which hex reads as pairs. Key 3c becomes 43 (127 -
// 60 = 67) in the note-on and the note-off, and the bend's high byte 60 becomes 20: 16,384 -
// 12,288 = 4,096.
const char kFlipped[] = "4d546864 00000006 0000 0001 0060"
                        "4d54726b 00000010 00904364 00e00020 60804340 00ff2f00";

// Null options stand for the defaults: the track is mirrored along with its bends, and the line
// calls the two ends standard input and standard output.
TEST(Library, FlipsASongInMemoryAndSaysWhatItDid) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_result result;
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), nullptr, &result), NOTEFLIP_OK);
    EXPECT_EQ(dataOf(result), hex(kFlipped));
    EXPECT_EQ(result.outcome, NOTEFLIP_OK);
    EXPECT_EQ(result.tracks, 1);
    EXPECT_EQ(result.tracks_flipped, 1);
    EXPECT_EQ(result.notes, 1);
    EXPECT_EQ(result.bends, 1);
    EXPECT_EQ(result.short_tracks, 0);
    EXPECT_STREQ(result.line,
                 "standard input -> standard output: track 1 mirrored (1 note, 1 bend)");
    EXPECT_EQ(song, hex(kSong)) << "the song handed in is only read";
}

// The name holds a newline, which the line shows as a backslash and an n, so that it stays one
// line; the accented letters pass unchanged. With no output name given, it is made from the song's
// by turning .mid into .MID.
TEST(Library, NamesInTheLineAreTheCallersShownAsUtf8) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_options options;
    noteflip_options_init(&options);
    options.name = "d\xc3\xa9j\xc3\xa0 vu\n.mid";
    noteflip_result result;
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result), NOTEFLIP_OK);
    EXPECT_STREQ(result.line, "d\xc3\xa9j\xc3\xa0 vu\\n.mid -> d\xc3\xa9j\xc3\xa0 vu\\n.MID: "
                              "track 1 mirrored (1 note, 1 bend)");
    options.output_name = "out.mid";
    options.bends = NOTEFLIP_BENDS_KEEP;
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result), NOTEFLIP_OK);
    // bends counts the bends that were flipped, not those in the song: the one bend is still
    // there, but kept as it was.
    EXPECT_EQ(result.bends, 0);
    EXPECT_NE(std::strstr(result.line, "-> out.mid: track 1"), nullptr) << result.line;
}

// The map is read once and its problem fetched twice, with the language changed between. The
// second text comes out in English, so a problem is put into words when it is fetched and not when
// the map is read.
TEST(Library, TellsInTheLanguageItIsSetTo) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_set_language(ctx.get(), NOTEFLIP_JAPANESE);
    noteflip_result result;
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), nullptr, &result), NOTEFLIP_OK);
    EXPECT_STREQ(result.line, "standard input → standard output："
                              "トラック 1 を反転しました（ノート 1、ピッチベンド 1）。");
    const char map[] = "1: frobnicate\n";
    ASSERT_EQ(noteflip_map_read(ctx.get(), map, std::strlen(map), nullptr), 1);
    noteflip_problem japanese;
    ASSERT_EQ(noteflip_problem_at(ctx.get(), 0, "m.txt", &japanese), 0);
    // Copied into a string so that the Japanese words can be compared after the next fetch from
    // the same context.
    std::string reason = japanese.reason;
    noteflip_set_language(ctx.get(), NOTEFLIP_ENGLISH);
    noteflip_problem english;
    ASSERT_EQ(noteflip_problem_at(ctx.get(), 0, "m.txt", &english), 0);
    EXPECT_NE(reason, english.reason);
    EXPECT_NE(reason.find("frobnicate"), std::string::npos) << reason;
    EXPECT_EQ(std::string(english.text).rfind("m.txt:1:4: unknown rule", 0), 0u) << english.text;
}

// Source and destination may be the same buffer. Where the destination is too small, nothing is
// written to it, but the result still holds the whole flip and its size, so a caller can make room
// and copy.
TEST(Library, FlipsInPlaceAndTellsTheRoomAFlipNeeds) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_result result;
    ASSERT_EQ(noteflip_flip_to(ctx.get(), song.data(), song.size(), song.data(), song.size(),
                               nullptr, &result),
              NOTEFLIP_OK);
    EXPECT_EQ(song, hex(kFlipped));
    // The flip takes 38 bytes: 14 of header, 8 of track header and 16 of events. Ten are too few,
    // and the 0xAA filling would show a single byte written.
    Bytes small(10, 0xAA);
    Bytes again = hex(kSong);
    EXPECT_EQ(noteflip_flip_to(ctx.get(), again.data(), again.size(), small.data(), small.size(),
                               nullptr, &result),
              NOTEFLIP_NO_ROOM);
    EXPECT_EQ(result.data_size, hex(kFlipped).size());
    EXPECT_EQ(dataOf(result), hex(kFlipped));
    EXPECT_EQ(small, Bytes(10, 0xAA)) << "nothing is written where it does not fit";
}

// Bytes that are no song get the command line's words, and no data.
TEST(Library, BadSongsAreToldInTheCommandLinesWords) {
    // line is null where the message ends in a limit that this test does not spell out; only its
    // beginning is then compared.
    struct Case {
        const char *name;
        Bytes song;
        const char *line;
    };
    Bytes tooLarge(3000000, 0);
    // The two track cases are 26 bytes long, just past the 25-byte minimum, so they get as far as
    // the track count. The first declares 0x28 = 40 tracks and holds one, yet is told as too many:
    // that comes before the tracks that are absent.
    std::vector<Case> cases = {
        {"empty", Bytes{}, "standard input: not a Standard MIDI File (shorter than 25 bytes)"},
        {"no header", Bytes(40, 'x'), "standard input: not a Standard MIDI File (no MThd header)"},
        {"40 tracks", hex("4d546864 00000006 0001 0028 0060 4d54726b 00000004 00ff2f00"),
         "standard input: more than 32 tracks (40); nothing was written"},
        {"1 of 3 tracks", hex("4d546864 00000006 0001 0003 0060 4d54726b 00000004 00ff2f00"),
         "standard input: the file ends after 1 of its 3 tracks: cut short, or damaged?"},
        {"too large", tooLarge, nullptr},
    };
    Context ctx = newContext();
    for (const Case &c : cases) {
        noteflip_result result;
        // An empty vector's data may be null. With size 0 that is a bad song and not a bad
        // argument, unlike a null pointer given with a size.
        EXPECT_EQ(noteflip_flip(ctx.get(), c.song.data(), c.song.size(), nullptr, &result),
                  NOTEFLIP_BAD_SONG)
            << c.name;
        EXPECT_EQ(result.data, nullptr) << c.name;
        EXPECT_EQ(result.data_size, 0u) << c.name;
        if (c.line)
            EXPECT_STREQ(result.line, c.line) << c.name;
        else
            EXPECT_NE(
                std::strstr(result.line, "standard input: too large: 3000000 bytes, the limit is "),
                nullptr)
                << result.line;
    }
}

// Such a song is still an OK outcome with data; a caller learns of the cut from short_tracks and
// the line, not from the return value.
TEST(Library, ATrackReadInPartIsFlippedUpToWhereItStops) {
    Context ctx = newContext();
    // The last note-on's data bytes lie past the track's end.
    Bytes song = hex("4d546864 00000006 0000 0001 0060 4d54726b 0000000a 00903c64 00e00060 0090");
    noteflip_result result;
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), nullptr, &result), NOTEFLIP_OK);
    EXPECT_EQ(result.short_tracks, 1);
    EXPECT_EQ(result.short_track, 0);
    // The offset is that of the event which does not fit, counted from its delta time: two whole
    // events of 4 bytes each come before it, so 8, though the track holds 10 bytes.
    EXPECT_EQ(result.read_up_to, 8);
    EXPECT_EQ(result.notes, 1);
    EXPECT_NE(std::strstr(result.line, "the rest could not be read"), nullptr) << result.line;
}

// Each line has one mistake of a different kind, so that the count, the order and the columns can
// be told apart.
const char kBadMap[] = "all: frobnicate\n3: transpose 500\nbends: wobble\n";

// Columns count from 1 and point at the word that is wrong, not at the line's start: in "3:
// transpose 500" the number begins after 13 characters, so at 14. Reading goes on after a mistake,
// so all three come back from one call.
TEST(Library, AMapsProblemsComeWithTheirLinesAndColumns) {
    Context ctx = newContext();
    EXPECT_EQ(noteflip_map_read(ctx.get(), kBadMap, std::strlen(kBadMap), nullptr), 3);
    ASSERT_EQ(noteflip_problem_count(ctx.get()), 3);
    struct Want {
        int line, column;
        const char *text;
    } want[] = {
        {1, 6,
         "bad.txt:1:6: unknown rule (keep, default, mirror, octave-mirror, negative, "
         "transpose, scale-mirror, map): \"frobnicate\""},
        {2, 14,
         "bad.txt:2:14: not a transposition (a whole number of half steps from -127 to "
         "127): \"500\""},
        {3, 8, "bad.txt:3:8: not a pitch-bend choice (bends: mirror, keep or follow): \"wobble\""},
    };
    for (int i = 0; i < 3; ++i) {
        noteflip_problem problem;
        ASSERT_EQ(noteflip_problem_at(ctx.get(), i, "bad.txt", &problem), 0);
        EXPECT_GT(problem.error, 0);
        EXPECT_EQ(problem.line, want[i].line);
        EXPECT_EQ(problem.column, want[i].column);
        EXPECT_STREQ(problem.text, want[i].text);
        // The reason is the part of the text without the place, for a caller who shows line and
        // column in its own way.
        EXPECT_NE(std::strstr(want[i].text, problem.reason), nullptr) << problem.reason;
    }
    noteflip_problem problem;
    // Problems are numbered from 0, so with three of them 3 is the first index past the end.
    EXPECT_EQ(noteflip_problem_at(ctx.get(), 3, "bad.txt", &problem), -1);
    EXPECT_EQ(noteflip_problem_at(ctx.get(), -1, "bad.txt", &problem), -1);
}

// The line has room for the first problem and a count of the others; all three stay in the context
// to be fetched after the failed flip. problems_listed adds words after that count, which can tell
// the user where to find them.
TEST(Library, AFlipWithABadMapWritesNothingAndKeepsTheProblems) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_options options;
    noteflip_options_init(&options);
    options.map = kBadMap;
    options.map_size = std::strlen(kBadMap);
    options.map_name = "bad.txt";
    noteflip_result result;
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
              NOTEFLIP_BAD_MAP);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_STREQ(result.line, "bad.txt:1:6: unknown rule (keep, default, mirror, octave-mirror, "
                              "negative, transpose, scale-mirror, map): \"frobnicate\"; nothing "
                              "was written (and 2 more)");
    EXPECT_EQ(noteflip_problem_count(ctx.get()), 3);
    options.problems_listed = "notemap check lists them";
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
              NOTEFLIP_BAD_MAP);
    EXPECT_NE(std::strstr(result.line, "(and 2 more: notemap check lists them)"), nullptr)
        << result.line;
}

// A map goes from text to image to shown text and back to an image. The shown text may be worded
// differently from the one read, so it is the images that are compared.
TEST(Library, AMapShownReadsBackToTheSameMap) {
    Context ctx = newContext();
    EXPECT_EQ(noteflip_map_show(ctx.get()), nullptr) << "nothing read yet";
    const char map[] = "bends: keep\n1-9: transpose 2\n10: map 36=38 38=36\n";
    unsigned char image[NOTEFLIP_MAP_SIZE];
    ASSERT_EQ(noteflip_map_read(ctx.get(), map, std::strlen(map), image), 0);
    // The image has a row of 128 keys for each channel, counted from 0. Channel 1's key 60 holds
    // 60 + 2 = 62, and channel 10's row, number 9, sends 36 to 38.
    EXPECT_EQ(image[0 * 128 + 60], 62);
    EXPECT_EQ(image[9 * 128 + 36], 38);
    const char *shown = noteflip_map_show(ctx.get());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(std::strstr(shown, "bends: keep"), nullptr) << shown;
    // Copied before the context that gave the text is used to read it back.
    std::string text = shown;
    unsigned char again[NOTEFLIP_MAP_SIZE];
    ASSERT_EQ(noteflip_map_read(ctx.get(), text.data(), text.size(), again), 0) << text;
    // 2,048 bytes are 16 channels of 128 keys, the notes' part of the image; the line for bends
    // was looked for in the text above.
    EXPECT_EQ(std::memcmp(image, again, 2048), 0) << text;
    // A binary map is its 4,096 bytes.
    Bytes binary(NOTEFLIP_MAP_SIZE, 0);
    // Each channel's row gets the mirror, 127 - key. So key 60 gives 67, and the first key of row
    // 5 gives 127, which shows that rows after the first are read too.
    for (int i = 0; i < 2048; ++i)
        binary[i] = static_cast<unsigned char>(127 - i % 128);
    ASSERT_EQ(noteflip_map_read(ctx.get(), binary.data(), binary.size(), again), 0);
    EXPECT_EQ(again[60], 67);
    EXPECT_EQ(again[5 * 128], 127);
}

// A lower MPE zone (RPN 6 = 15 on channel 1), then C4 on channel 9: 71 (47)
// by channel 9's own row, 67 (43) as channel 1.
const char kZoneSong[] = "4d546864 00000006 0000 0001 0060"
                         "4d54726b 00000014 00b06500 00b06406 00b0060f 00983c64 00ff2f00";

// The options win over the map's own mpe line, and NOTEFLIP_MPE_MAP leaves the choice to the map,
// or to the default where the map says nothing.
TEST(Library, AnMpeZoneFlipsAsItsMasterUnlessToldOtherwise) {
    Context ctx = newContext();
    Bytes song = hex(kZoneSong);
    const char offMap[] = "mpe: off\n";
    struct {
        const char *what;
        int mpe;
        const char *map;
        size_t size; // of the options passed; 0: the whole
        unsigned char key;
    } cases[] = {
        {"the default follows the message", NOTEFLIP_MPE_MAP, nullptr, 0, 0x43},
        {"off", NOTEFLIP_MPE_OFF, nullptr, 0, 0x47},
        {"the map's mpe: off", NOTEFLIP_MPE_MAP, offMap, 0, 0x47},
        {"auto over the map's line", NOTEFLIP_MPE_AUTO, offMap, 0, 0x43},
        {"options of the size before mpe", NOTEFLIP_MPE_OFF, nullptr,
         offsetof(noteflip_options, mpe), 0x43},
    };
    for (const auto &c : cases) {
        noteflip_options options;
        noteflip_options_init(&options);
        options.mpe = c.mpe;
        options.map = c.map;
        options.map_size = c.map ? std::strlen(c.map) : 0;
        // A program built with a shorter options struct passes that smaller size. Fields beyond it
        // are not read, so the NOTEFLIP_MPE_OFF set above has no effect and the zone is still
        // followed.
        if (c.size) options.size = c.size;
        noteflip_result result;
        ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
                  NOTEFLIP_OK)
            << c.what;
        // The track ends in key, velocity and the four bytes of the end-of-track, so the key is
        // the sixth byte from the end.
        EXPECT_EQ(result.data[result.data_size - 6], c.key) << c.what;
        bool told = std::strstr(result.line, "(MPE lower zone: channels 2-16 as channel 1)");
        // The line has to mention the zone exactly when it was used; 0x43 is the key only channel
        // 1's row gives here.
        EXPECT_EQ(told, c.key == 0x43) << c.what << ": " << result.line;
    }
}

// The cases share one context, and the flip at the end shows that no refusal left anything behind
// in it.
TEST(Library, RefusesWhatItCannotUse) {
    Context ctx = newContext();
    Bytes song = hex(kSong);
    noteflip_options options;
    noteflip_options_init(&options);
    noteflip_result result;
    // Too small to be any form of the struct. A size larger than the library's own is refused as
    // well, since it would hold fields the library does not know.
    options.size = 8;
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
              NOTEFLIP_BAD_ARGUMENT);
    options.size = sizeof options + 64;
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
              NOTEFLIP_BAD_ARGUMENT);
    EXPECT_EQ(noteflip_flip(ctx.get(), nullptr, 30, nullptr, &result), NOTEFLIP_BAD_ARGUMENT);
    EXPECT_EQ(noteflip_flip(nullptr, song.data(), song.size(), nullptr, &result),
              NOTEFLIP_BAD_ARGUMENT);
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), nullptr, nullptr),
              NOTEFLIP_BAD_ARGUMENT);
    // A null text with a size gives -1, which cannot be mistaken for a count of problems; 0 means
    // a map without any.
    EXPECT_EQ(noteflip_map_read(ctx.get(), nullptr, 5, nullptr), -1);
    // A name too long for a line is refused, not cut.
    std::string longName(5000, 'n');
    longName += ".mid";
    // Puts the valid size back, so that the name is the only thing left to refuse.
    options.size = sizeof options;
    options.name = longName.c_str();
    EXPECT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), &options, &result),
              NOTEFLIP_BAD_ARGUMENT);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_STRNE(result.line, "");
    // After all that the context flips as a fresh one does.
    ASSERT_EQ(noteflip_flip(ctx.get(), song.data(), song.size(), nullptr, &result), NOTEFLIP_OK);
    EXPECT_EQ(dataOf(result), hex(kFlipped));
}

// Two threads, each on its own context, flip with two maps at once and get
// what one context alone gets.
TEST(Library, TwoContextsInTwoThreadsShareNothing) {
    Bytes tune = readFile(NOTEFLIP_TUNE);
    // Stops here if the tune could not be read or is too short to be a song.
    ASSERT_GT(tune.size(), 25u);
    const char *maps[2] = {"", "all: transpose 5\nbends: keep\n"};
    Bytes alone[2];
    Context solo = newContext();
    for (int m = 0; m < 2; ++m) {
        noteflip_options options;
        noteflip_options_init(&options);
        // A map text with nothing in it is passed as null, which means no map.
        options.map = *maps[m] ? maps[m] : nullptr;
        options.map_size = std::strlen(maps[m]);
        options.all_tracks = 1;
        noteflip_result result;
        ASSERT_EQ(noteflip_flip(solo.get(), tune.data(), tune.size(), &options, &result),
                  NOTEFLIP_OK);
        alone[m] = dataOf(result);
    }
    // If both maps gave the same bytes, a context that used the other thread's map would go
    // unnoticed.
    ASSERT_NE(alone[0], alone[1]);
    // Each thread adds only to its own element, and the test reads them after both joins, so no
    // lock is needed.
    int wrong[2] = {0, 0};
    // Runs in both threads, with tune, maps and alone only read. It counts mistakes and leaves the
    // checks to the main thread. A context that could not be made counts too, since a flip on null
    // is refused.
    auto run = [&](int m) {
        Context ctx(noteflip_new());
        noteflip_options options;
        noteflip_options_init(&options);
        options.map = *maps[m] ? maps[m] : nullptr;
        options.map_size = std::strlen(maps[m]);
        options.all_tracks = 1;
        // Many rounds make it likely that the two threads are inside the library at the same
        // moment.
        for (int round = 0; round < 200; ++round) {
            noteflip_result result;
            if (noteflip_flip(ctx.get(), tune.data(), tune.size(), &options, &result) !=
                    NOTEFLIP_OK ||
                dataOf(result) != alone[m])
                ++wrong[m];
        }
    };
    std::thread first(run, 0);
    // Both threads start before either is joined; joining the first before this line would run
    // them one after the other and test nothing shared.
    std::thread second(run, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0);
    EXPECT_EQ(wrong[1], 0);
}

// Checks only the form, some text with a dot in it, so that a new version number does not break
// the test.
TEST(Library, TellsItsVersion) {
    EXPECT_GT(std::strlen(noteflip_version()), 0u);
    EXPECT_NE(std::strchr(noteflip_version(), '.'), nullptr);
}

} // namespace
