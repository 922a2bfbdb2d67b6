// The failure as the Windows message box tells it: which file it names, and
// the reason in English and in Japanese (UTF-8, as the job keeps it).
#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "testing/scripted_platform.h"
#include "testing/song_bytes.h"
#include "texts/numbers.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Most tests here run a whole job on a small song written to a folder, then compare the box's
// sentence with exact text in English and Japanese; the DoneLine tests skip the job and format
// reports filled in by hand. SetUp gets a folder from startScriptedJob before each test of this
// fixture. The jobs run on the shared flip, and some tests read loadDetail or saveFailure after a
// run, so those values belong to the latest job and must be read before the next one starts.
class FailureSentence : public ::testing::Test {
  protected:
    void SetUp() override { folder = startScriptedJob(); }
    std::string folder;
};

// Formats report's sentence in a full-size buffer. With no systemErrorText the reason comes from
// the C library's strerror; with one, the given words stand in its place.
std::string sentence(const JobReport &report, int language, const char *systemErrorText = nullptr) {
    char text[kJobMessageMax];
    // EXPECT rather than ASSERT: googletest's fatal assertions return without a value, so they
    // compile only in void functions. A report without a sentence is recorded as a failure and the
    // text is returned all the same.
    EXPECT_TRUE(formatFailureSentence(report, language, systemErrorText, text, sizeof text));
    return text;
}

// A well-formed song whose header and chunks agree on 40 tracks, each holding just its
// end-of-track event, so the limit of 32 is the one thing it breaks.
Bytes fortyTracks() {
    Bytes song = headerChunk(1, 40, 96);
    for (int i = 0; i < 40; ++i)
        song = song + trackChunk(hex("00 FF 2F 00"));
    return song;
}

// The expected texts are std::string, not literals, because the case without a file joins in words
// known only at run time.
struct LoadCase {
    const char *what;
    Bytes file; // empty: no file at all
    std::string english;
    std::string japanese; // UTF-8
};

TEST_F(FailureSentence, ALoadFailureNamesTheSongAndWhyInBothLanguages) {
    // The wording of strerror differs between C libraries, so the expected sentence takes it from
    // the running one.
    std::string missing = std::strerror(ENOENT);
    const LoadCase cases[] = {
        {"no such file", Bytes(), "Cannot open the file (" + missing + ").\nNothing was written.",
         "ファイルを開けません（" + missing + "）。\n何も書き込みませんでした。"},
        {"shorter than a song",
         hex("4D 54 68 64  00 00 00 06  00 00 00 01 00 60"), // a header alone, 14 bytes
         "Not a Standard MIDI File (shorter than 25 bytes).\nNothing was written.",
         "Standard MIDI File ではありません（25 バイトより短いファイルです）。\n"
         "何も書き込みませんでした。"},
        {"no MThd header",
         hex("52 49 46 46  00 00 00 14  52 4D 49 44"               // "RIFF", "RMID"
             "64 61 74 61  00 00 00 08  00 00 00 00 00 00 00 00"), // "data" chunk
         "Not a Standard MIDI File (no MThd header).\nNothing was written.",
         "Standard MIDI File ではありません（MThd ヘッダがありません）。\n"
         "何も書き込みませんでした。"},
        {"a track chunk longer than the file",
         headerChunk(0, 1, 96) + hex("4D 54 72 6B  00 00 01 00  00 FF 2F 00"), // says 256 bytes
         "The file ends in the middle of a chunk: cut short, or damaged?\nNothing was written.",
         "ファイルがチャンクの途中で終わっています。途中で切れているか、壊れていませんか？\n"
         "何も書き込みませんでした。"},
        {"a header declaring no track, alone", headerChunk(1, 0, 96),
         "The file holds no track (a header chunk and nothing else).\nNothing was written.",
         "トラックがありません（ヘッダだけのファイルです）。\n何も書き込みませんでした。"},
        {"fewer tracks than declared",
         headerChunk(1, 3, 96) + trackChunk(hex("00 FF 2F 00")) + trackChunk(hex("00 FF 2F 00")),
         "The file ends after 2 of its 3 tracks: cut short, or damaged?\nNothing was written.",
         "ファイルが 2 トラック目までで終わっています（ヘッダでは 3 トラック）。"
         "途中で切れているか、壊れていませんか？\n何も書き込みませんでした。"},
        // MThd, 1 track; "mTrk" 00 00 00 04  00 FF 2F 00: a track's bytes under another tag.
        {"a chunk of another type where the track should be",
         headerChunk(0, 1, 96) + hex("6D 54 72 6B  00 00 00 04  00 FF 2F 00"),
         "The file holds a chunk of another type (\"mTrk\") where track 1 should be: damaged?\n"
         "Nothing was written.",
         "別の種類のチャンク（\"mTrk\"）が、トラック 1 があるべき所にあります。"
         "壊れていませんか？\n何も書き込みませんでした。"},
        // The second of two tracks is missing behind a chunk whose tag is no text.
        {"an unprintable tag where track 2 should be",
         headerChunk(1, 2, 96) + trackChunk(hex("00 FF 2F 00")) + hex("00 07 4D 0A  00 00 00 00"),
         "The file holds a chunk of another type (\"??M?\") where track 2 should be: damaged?\n"
         "Nothing was written.",
         "別の種類のチャンク（\"??M?\"）が、トラック 2 があるべき所にあります。"
         "壊れていませんか？\n何も書き込みませんでした。"},
        {"a header claiming 3 GB",
         hex("4D 54 68 64  C0 00 00 00  00 00 00 01 00 60") + trackChunk(hex("00 FF 2F 00")),
         "The MThd header claims 3,221,225,472 bytes, more than the file holds: damaged?\n"
         "Nothing was written.",
         "MThd ヘッダの長さ（3,221,225,472 バイト）がファイルより長くなっています。"
         "壊れていませんか？\n何も書き込みませんでした。"},
        {"a header too short for its track count",
         hex("4D 54 68 64  00 00 00 02  00 01") + trackChunk(hex("00 FF 2F 00")) +
             trackChunk(hex("00 FF 2F 00")),
         "The MThd header is 2 bytes long, too short for its track count.\nNothing was written.",
         "MThd ヘッダが 2 バイトしかなく、トラック数が入りません。\n何も書き込みませんでした。"},
        {"40 tracks", fortyTracks(), "More than 32 tracks (40).\nNothing was written.",
         "トラックが 32 を超えています（40 トラック）。\n何も書き込みませんでした。"},
    };
    for (const LoadCase &c : cases) {
        // Names the case in every failure below, including those recorded inside sentence().
        SCOPED_TRACE(c.what);
        std::string path = folder + "/song.mid";
        // All cases share one path, so the previous case's song has to go, or a case without a
        // file would load it. Removing a file that is not there is no error.
        std::filesystem::remove(path);
        if (!c.file.empty()) writeFile(path, c.file);
        const JobReport &report = runJob(flip, path.c_str());
        // The checks below make sense only for a failed load, so any other outcome ends the test,
        // leaving the remaining cases unrun.
        ASSERT_EQ(report.outcome, JobLoadFailed);
        EXPECT_EQ(std::string(failedPath(report)), path);
        EXPECT_EQ(sentence(report, kLanguageEnglish), c.english);
        EXPECT_EQ(sentence(report, kLanguageJapanese), c.japanese);
        // A refused song must still be on disk byte for byte.
        if (!c.file.empty()) {
            EXPECT_EQ(readFile(path), c.file);
        }
    }
}

// "2,097,152": digits grouped by commas in threes from the right.
std::string grouped(long long number) {
    // Built without groupDigits, so the expected text does not depend on the grouping that the job
    // itself uses. The number must not be negative, as a sign would be counted as a digit.
    std::string digits = std::to_string(number);
    // Working leftwards keeps the positions still to come valid after each insertion. 2097152 has
    // 7 digits: a comma at 4 gives 2097,152, then one at 1 gives 2,097,152. Stopping above 0 keeps
    // a comma from leading a number of 3 or 6 digits.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

TEST_F(FailureSentence, ASongTooLargeForTheStoreTellsItsSizeAndTheLimitGrouped) {
    std::string path = folder + "/big.mid";
    // 2,200,000 bytes of the letter M, which is no song either. That the result is LoadTooLarge,
    // and not a missing header, shows that the size is judged first.
    writeFile(path, Bytes(2200000, 0x4D));
    const JobReport &report = runJob(flip, path.c_str());
    ASSERT_EQ(report.outcome, JobLoadFailed);
    ASSERT_EQ(report.loadResult, LoadTooLarge);
    ASSERT_GE(loadDetail.room, 1000000); // so that the limit is grouped twice
    // The limit is the room this load recorded, not a fixed number, so the test holds when the
    // store's capacity changes, as long as the file stays larger than it.
    std::string limit = grouped(loadDetail.room);
    EXPECT_EQ(sentence(report, kLanguageEnglish), "Too large (2,200,000 bytes; the limit is " +
                                                      limit + " bytes).\nNothing was written.");
    EXPECT_EQ(sentence(report, kLanguageJapanese),
              "ファイルが大きすぎます（2,200,000 バイト、上限は " + limit +
                  " バイトです）。\n何も書き込みませんでした。");
}

// The platform's words for a failed open replace the C library's, which on
// Windows would put English inside the Japanese sentence.
TEST_F(FailureSentence, AFailedOpenTakesThePlatformsWords) {
    // Nothing wrote none.mid, so the open fails. The words passed in appear where the first test
    // expects those of strerror(ENOENT).
    const JobReport &report = runJob(flip, (folder + "/none.mid").c_str());
    ASSERT_EQ(report.outcome, JobLoadFailed);
    EXPECT_EQ(sentence(report, kLanguageJapanese, "見つかりません"),
              "ファイルを開けません（見つかりません）。\n何も書き込みませんでした。");
}

// A save that fails where no file of the output's name was: nothing was
// there to keep, so the box does not say the file is as it was.
TEST_F(FailureSentence, ASaveFailureWithoutAnOldFileSaysNothingWasWritten) {
    writeFile(folder + "/song.bin",
              headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  60 80 3C 40  00 FF 2F 00")));
    // The folder "missing" is never created, so the save fails at its first write, the temporary
    // file beside the output.
    std::string output = folder + "/missing/song.MID";
    // The option keeps a pointer into output's characters, so output must stay alive and unchanged
    // until the job is done.
    flip.options.outputPath = output.c_str();
    const JobReport &report = runJob(flip, (folder + "/song.bin").c_str());
    // flip outlives this test, while output does not. The pointer is cleared before the first
    // ASSERT, which could otherwise leave the test early and hand later jobs a dangling path.
    flip.options.outputPath = nullptr;
    ASSERT_EQ(report.outcome, JobSaveFailed);
    // This flag goes with the sentence's last line: nothing was written when no output existed,
    // the file is as it was when one did, as in the next test.
    EXPECT_FALSE(report.outputExisted);
    EXPECT_EQ(sentence(report, kLanguageEnglish, "No such folder"),
              "Could not save (cannot create a temporary file beside it: No such folder).\n"
              "Nothing was written.");
    EXPECT_EQ(sentence(report, kLanguageJapanese, "No such folder"),
              "保存できませんでした（一時ファイルを作成できません：No such "
              "folder）。\n何も書き込みませんでした。");
}

// An output name that is a folder: the save is refused before anything is written.
TEST_F(FailureSentence, ASaveFailureNamesTheOutputAndTheStep) {
    writeFile(folder + "/song.bin",
              headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  60 80 3C 40  00 FF 2F 00")));
    // song.MID is the name the job derives from song.bin. A folder there counts as an existing
    // output that is not a regular file, so the save stops at its check of the target.
    std::filesystem::create_directory(folder + "/song.MID");
    const JobReport &report = runJob(flip, (folder + "/song.bin").c_str());
    ASSERT_EQ(report.outcome, JobSaveFailed);
    // A failed save names the output, where a failed load names the song that was to be read.
    EXPECT_EQ(std::string(failedPath(report)), folder + "/song.MID");
    // Where the save's error number is the platform's own, the shell gives its text.
    std::string english = sentence(report, kLanguageEnglish, "Access is denied");
    std::string japanese = sentence(report, kLanguageJapanese, "Access is denied");
    EXPECT_EQ(english, "Could not save (the output exists and is not a regular file: Access is "
                       "denied).\nThe file is as it was.");
    EXPECT_EQ(japanese, "保存できませんでした（出力先が通常のファイルではありません："
                        "Access is denied）。\nファイルは元のままです。");
    // Without a text of its own, the C library's.
    EXPECT_NE(sentence(report, kLanguageEnglish).find(std::strerror(saveFailure.systemError)),
              std::string::npos);
}

// A report and the exact line it must give, in whichever language the test asks for. The zone
// tests use it too, so there mpeLower and mpeUpper matter besides the counts.
struct DoneCase {
    const char *what;
    JobReport report; // only the counts are read
    const char *line;
};

// Fills a report as a finished job would. The defaults describe a song read to its end. shortTrack
// counts from 0 while the text counts from 1, so 2 is told as track 3. shortTracks counts all the
// tracks cut short, the named one included, so 2 adds "and 1 more".
JobReport counts(int mirrored, int notes, int bends, int otherTracks, int otherNotes,
                 int shortTracks = 0, int shortTrack = -1, int upTo = 0, int length = 0) {
    // The braces clear what is not set below, such as the MPE zones, endFromCutTrack and
    // outputPath. Left indeterminate, these could add words to the line or a name to failedPath.
    JobReport report{};
    report.outcome = JobWritten;
    report.tracksMirrored = mirrored;
    report.notes = notes;
    report.bends = bends;
    report.otherNoteTracks = otherTracks;
    report.otherNotes = otherNotes;
    report.shortTracks = shortTracks;
    report.shortTrack = shortTrack;
    report.readUpTo = upTo;
    report.shortLength = length;
    return report;
}

// The cases settle the line's grammar and order: a count of 1 takes the singular and 0 the plural,
// several mirrored tracks become "all 3 tracks", a cut track is told before the tracks left alone,
// and the remedy appears only when other tracks hold notes.
TEST(DoneLine, SaysWhatTheMirrorDidHowFarItGotAndWhatItLeftAlone) {
    static const DoneCase cases[] = {
        {"plain", counts(1, 412, 30, 0, 0),
         "a.mid -> a.MID: track 1 mirrored (412 notes, 30 bends)"},
        {"notes elsewhere too", counts(1, 8, 0, 2, 16),
         "a.mid -> a.MID: track 1 mirrored (8 notes, 0 bends); 2 other tracks (16 notes) left as "
         "they are; -a mirrors them"},
        {"a conductor track first", counts(1, 0, 0, 1, 1),
         "a.mid -> a.MID: track 1 mirrored (0 notes, 0 bends); 1 other track (1 note) left as "
         "they are; -a mirrors them"},
        {"all tracks", counts(3, 2548, 1, 0, 0),
         "a.mid -> a.MID: all 3 tracks mirrored (2,548 notes, 1 bend)"},
        {"cut short", counts(1, 12, 0, 0, 0, 1, 0, 1204, 3310),
         "a.mid -> a.MID: track 1 mirrored up to byte 1,204 of 3,310 (12 notes, 0 bends); the "
         "rest could not be read and is left as it was"},
        {"cut short, notes elsewhere", counts(1, 1, 0, 1, 5, 1, 0, 4, 9),
         "a.mid -> a.MID: track 1 mirrored up to byte 4 of 9 (1 note, 0 bends); the rest could "
         "not be read and is left as it was; 1 other track (5 notes) left as they are; -a "
         "mirrors them"},
        {"all tracks, two cut short", counts(4, 30, 2, 0, 0, 2, 2, 100, 2000),
         "a.mid -> a.MID: all 4 tracks mirrored (30 notes, 2 bends); track 3 only up to byte 100 "
         "of 2,000 (and 1 more tracks cut short); the rest could not be read and is left as it "
         "was"},
    };
    for (const DoneCase &c : cases) {
        char line[kJobMessageMax];
        formatJobDone(c.report, kLanguageEnglish, "a.mid", "a.MID", "-a mirrors them", line,
                      sizeof line);
        EXPECT_STREQ(line, c.line) << c.what;
    }
}

// lower and upper are numbers of member channels, not channel numbers, and 0 means no zone. The
// lower zone's members run upwards from channel 2, the upper zone's downwards from 15. Each other
// track brings two notes.
JobReport zones(int lower, int upper, int otherTracks = 0) {
    JobReport report = counts(1, 3, 0, otherTracks, otherTracks * 2);
    report.mpeLower = lower;
    report.mpeUpper = upper;
    return report;
}

// From member count to channels: lower 15 gives 2-16 and lower 7 gives 2-8, as channel 1; upper 3
// gives 13-15, as channel 16. A single member is told as one channel without a range.
TEST(DoneLine, SaysWhichChannelsPlayedAsTheirZonesMaster) {
    static const DoneCase cases[] = {
        {"a lower zone", zones(15, 0),
         "a.mid -> a.MID: track 1 mirrored (3 notes, 0 bends) (MPE lower zone: channels 2-16 as "
         "channel 1)"},
        {"an upper zone of one member", zones(0, 1),
         "a.mid -> a.MID: track 1 mirrored (3 notes, 0 bends) (MPE upper zone: channel 15 as "
         "channel 16)"},
        {"both, and notes elsewhere", zones(7, 3, 1),
         "a.mid -> a.MID: track 1 mirrored (3 notes, 0 bends) (MPE lower zone: channels 2-8 as "
         "channel 1; upper zone: channels 13-15 as channel 16); 1 other track (2 notes) left as "
         "they are; -a mirrors them"},
    };
    for (const DoneCase &c : cases) {
        char line[kJobMessageMax];
        formatJobDone(c.report, kLanguageEnglish, "a.mid", "a.MID", "-a mirrors them", line,
                      sizeof line);
        EXPECT_STREQ(line, c.line) << c.what;
    }
    // One Japanese line with both zones and another track covers every zone phrase. The remedy
    // goes in as passed, hence the English words in it.
    char line[kJobMessageMax];
    formatJobDone(zones(7, 3, 1), kLanguageJapanese, "a.mid", "a.MID", "-a mirrors them", line,
                  sizeof line);
    EXPECT_STREQ(line,
                 "a.mid → a.MID：トラック 1 を反転しました（ノート 3、ピッチベンド 0）"
                 "（MPE ロワーゾーン：チャンネル 2〜8 を 1 として、アッパーゾーン：チャンネル "
                 "13〜15 を 16 として）。ほかの 1 トラック（ノート 2）はそのままです。-a "
                 "mirrors them。");
}

// The same lines in Japanese, as the page shows them; the remedy is the
// shell's, whatever its language.
TEST(DoneLine, SaysTheSameInJapanese) {
    // Mostly the English cases again. Japanese has no plural to choose, but each part is a
    // sentence of its own ending in 。, and a cut track is named again after the counts. The last
    // case has 1,000 other tracks, more than a song may hold, because only the grouping of each
    // count is at stake.
    static const DoneCase cases[] = {
        {"plain", counts(1, 412, 30, 0, 0),
         "a.mid → a.MID：トラック 1 を反転しました（ノート 412、ピッチベンド 30）。"},
        {"notes elsewhere too", counts(1, 8, 0, 2, 16),
         "a.mid → a.MID：トラック 1 を反転しました（ノート 8、ピッチベンド 0）。"
         "ほかの 2 トラック（ノート 16）はそのままです。-a mirrors them。"},
        {"all tracks", counts(3, 2548, 1, 0, 0),
         "a.mid → a.MID：全 3 トラックを反転しました（ノート 2,548、ピッチベンド 1）。"},
        {"cut short", counts(1, 12, 0, 0, 0, 1, 0, 1204, 3310),
         "a.mid → a.MID：トラック 1 を反転しました（ノート 12、ピッチベンド 0）。"
         "トラック 1 はバイト 1,204 / 3,310 までしか読めず、残りはそのままです。"},
        {"cut short, notes elsewhere", counts(1, 1, 0, 1, 5, 1, 0, 4, 9),
         "a.mid → a.MID：トラック 1 を反転しました（ノート 1、ピッチベンド 0）。"
         "トラック 1 はバイト 4 / 9 までしか読めず、残りはそのままです。"
         "ほかの 1 トラック（ノート 5）はそのままです。-a mirrors them。"},
        {"all tracks, two cut short", counts(4, 30, 2, 0, 0, 2, 2, 100, 2000),
         "a.mid → a.MID：全 4 トラックを反転しました（ノート 30、ピッチベンド 2）。"
         "トラック 3 はバイト 100 / 2,000 までしか読めず、残りはそのままです"
         "（ほかに 1 トラックも途中までしか読めませんでした）。"},
        {"counts grouped", counts(1, 1234567, 1000, 1000, 2000000),
         "a.mid → a.MID：トラック 1 を反転しました（ノート 1,234,567、ピッチベンド 1,000）。"
         "ほかの 1,000 トラック（ノート 2,000,000）はそのままです。-a mirrors them。"},
    };
    for (const DoneCase &c : cases) {
        char line[kJobMessageMax];
        formatJobDone(c.report, kLanguageJapanese, "a.mid", "a.MID", "-a mirrors them", line,
                      sizeof line);
        EXPECT_STREQ(line, c.line) << c.what;
    }
}

// A line too long for its room is cut, never run past it.
TEST(DoneLine, StaysWithinItsRoomInBothLanguages) {
    // Several tracks, two of them cut short, and notes elsewhere make a line far longer than 24
    // bytes in either language.
    JobReport report = counts(4, 30, 2, 3, 9, 2, 2, 100, 2000);
    for (int language : {kLanguageEnglish, kLanguageJapanese}) {
        // The array is larger than the room told to the formatter, so a write past that room lands
        // in the 'x' filling, where it can be seen, and not outside the array.
        char line[40];
        std::memset(line, 'x', sizeof line);
        formatJobDone(report, language, "a.mid", "a.MID", "-a mirrors them", line, 24);
        // 24 bytes of room hold 23 and the terminator, counted in bytes and not characters. In
        // Japanese the arrow, the colon and 全 take three bytes each, so the 23rd byte is the 4 of
        // "全 4".
        EXPECT_EQ(std::strlen(line), 23u) << language;
        // Byte 30 lies past the room but inside the array, so it still holds its 'x' unless the
        // formatter ran on.
        EXPECT_EQ(line[30], 'x') << language;
    }
}

// NOTEFLIP.EXE tells a track it could not read to its end in its box after
// the save, naming the saved file; a whole song has nothing to tell.
TEST_F(FailureSentence, ASongSavedWithATrackCutShortIsToldInBothLanguages) {
    JobReport report = counts(1, 12, 0, 0, 0, 1, 0, 1204, 3310);
    // outputPath is an array inside the report, so the name is copied in, bounded by its size. No
    // file is opened, and the Windows path serves on every platform.
    std::snprintf(report.outputPath, sizeof report.outputPath, "%s", "C:\\Songs\\a.MID");
    EXPECT_STREQ(failedPath(report), "C:\\Songs\\a.MID");
    EXPECT_EQ(sentence(report, kLanguageEnglish),
              "Track 1 was mirrored only up to byte 1,204 of 3,310.\nThe rest could not be read "
              "and is left as it was.");
    EXPECT_EQ(sentence(report, kLanguageJapanese),
              "トラック 1 は 1,204 バイト目まで反転しました（全 3,310 バイト）。\n"
              "残りは読み取れないため、元のままです。");
    char text[kJobMessageMax];
    // The job's outcome is the same as above; without a cut track there is no sentence, and false
    // tells the caller to show no box.
    EXPECT_FALSE(formatFailureSentence(counts(1, 12, 0, 0, 0), kLanguageEnglish, nullptr, text,
                                       sizeof text));
    // The temporary report lives to the end of the whole expression, so a pointer into it would
    // still be good during the comparison.
    EXPECT_STREQ(failedPath(counts(1, 12, 0, 0, 0)), "");
}

// broken2.mid: the first track whole, the second cut in its third event.
//   MThd 0006 0001 0002 0060
//   MTrk 00000004  00 ff 2f 00
//   MTrk 0000000b  00 90 3c 40  60 80 3c 40  60 90 3e   (the last note-on lacks its velocity)
// The first track is lined up with the tick the second's last whole event
// reached: saved, and told in the line and in the box in both languages.
TEST_F(FailureSentence, ASongWhoseEndCameFromALaterTrackCutShortIsTold) {
    // The first track has no notes and ends at tick 0, so any later end it gets must come from the
    // second track.
    Bytes song = headerChunk(1, 2, 96) + trackChunk(hex("00 FF 2F 00")) +
                 trackChunk(hex("00 90 3C 40  60 80 3C 40  60 90 3E"));
    // .bin: on Windows broken2.mid would be its own output, and be asked about.
    std::string path = folder + "/broken2.bin";
    writeFile(path, song);
    const JobReport &report = runJob(flip, path.c_str());
    ASSERT_EQ(report.outcome, JobWritten);
    EXPECT_TRUE(report.endFromCutTrack);
    // Counted from 0, so this is the track the texts call track 2.
    EXPECT_EQ(report.cutTrack, 1);
    // Two whole events of 4 bytes each make 8; the 3 bytes of the unfinished note-on bring the
    // chunk to 11.
    EXPECT_EQ(report.cutReadUpTo, 8);
    EXPECT_EQ(report.cutLength, 11);
    // The cut track was not among those mirrored, so it is told through the cut fields and not
    // counted here.
    EXPECT_EQ(report.shortTracks, 0);
    // The first track now ends at tick 96 (60), where the second's last whole event is.
    EXPECT_EQ(readFile(folder + "/broken2.MID"),
              headerChunk(1, 2, 96) + trackChunk(hex("60 FF 2F 00")) +
                  trackChunk(hex("00 90 3C 40  60 80 3C 40  60 90 3E")));
    // The second track counts as 1 note: its other note-on breaks off before the velocity and is
    // not counted. The words on the song's end come last, after the remedy.
    char line[kJobMessageMax];
    formatJobDone(report, kLanguageEnglish, "broken2.mid", "broken2.MID", "-a mirrors them", line,
                  sizeof line);
    EXPECT_STREQ(line, "broken2.mid -> broken2.MID: track 1 mirrored (0 notes, 0 bends); 1 other "
                       "track (1 note) left as they are; -a mirrors them; track 2 could not be "
                       "read past byte 8 of 11, and the song's end was taken from what could be "
                       "read");
    formatJobDone(report, kLanguageJapanese, "broken2.mid", "broken2.MID", "-a で反転できます",
                  line, sizeof line);
    EXPECT_STREQ(
        line, "broken2.mid → broken2.MID：トラック 1 を反転しました（ノート 0、ピッチベンド 0）。"
              "ほかの 1 トラック（ノート 1）はそのままです。-a で反転できます。"
              "トラック 2 はバイト 8 / 11 より先を読めず、曲の終わりは読めた所までで決めました。");
    // The job succeeded, yet failedPath names the saved file, since the box has something to tell
    // about it.
    EXPECT_EQ(std::string(failedPath(report)), folder + "/broken2.MID");
    EXPECT_EQ(sentence(report, kLanguageEnglish),
              "Track 2 could not be read past byte 8 of 11.\nThe song's end was taken from what "
              "could be read.");
    EXPECT_EQ(sentence(report, kLanguageJapanese),
              "トラック 2 は 8 バイト目より先を読み取れませんでした（全 11 バイト）。\n"
              "曲の終わりは、読み取れた所までで決めました。");
    // A first track cut short itself is not lined up: nothing is taken from the others.
    std::string first = folder + "/first.bin";
    // Here the first track breaks off inside its very first event. It is the mirrored one, so it
    // counts as a short track, and the second track's cut, though real, has no bearing on the end.
    writeFile(first, headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C")) +
                         trackChunk(hex("00 90 3C 40  60 90 3E")));
    const JobReport &own = runJob(flip, first.c_str());
    ASSERT_EQ(own.outcome, JobWritten);
    EXPECT_FALSE(own.endFromCutTrack);
    EXPECT_EQ(own.shortTracks, 1);
}

TEST_F(FailureSentence, ATooLongPathNamesNoFile) {
    // The x's alone reach kMaxPath, so the path is too long however short the test folder's own
    // name is. No such file is made: the job refuses the path by its length.
    std::string path = folder + "/" + std::string(kMaxPath, 'x') + ".mid";
    const JobReport &report = runJob(flip, path.c_str());
    ASSERT_EQ(report.outcome, JobPathTooLong);
    EXPECT_STREQ(failedPath(report), "");
    EXPECT_EQ(sentence(report, kLanguageEnglish),
              "The path is longer than 4,095 bytes.\nNothing was written.");
    EXPECT_EQ(sentence(report, kLanguageJapanese),
              "パスが 4,095 バイトを超えています。\n何も書き込みませんでした。");
}

// A NOTEMAP.DAT beside the program that noteflip refuses: the box names the
// map on its own line, then where in it in the box's language, the problem
// in the map's English words, and that nothing was written.
TEST_F(FailureSentence, ARefusedNoteMapDatIsNamedAndItsFirstProblemTold) {
    // The job looks for its map in this folder, which must exist before the file can be written
    // there.
    std::filesystem::create_directories(folder + "/program");
    const std::string map = folder + "/program/NOTEMAP.DAT";
    // A sound song, used by all the cases, so the map is the only reason for a job to fail.
    writeFile(folder + "/song.bin",
              headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  60 80 3C 40  00 FF 2F 00")));
    const std::string bends = "not a pitch-bend choice (bends: mirror, keep or follow): \"kep\"";
    const struct {
        const char *what;
        std::string text;
        std::string english;
        std::string japanese;
    } cases[] = {
        {"one mistake", "# mine\r\n1-5: mirror 63.5\r\nbends: kep\r\n",
         "Line 3, column 8: " + bends + "\nNothing was written.",
         "3 行目、8 桁目：ピッチベンドの指定ではありません（bends: mirror, keep, follow "
         "のいずれか）：「kep」\n何も書き込みませんでした。"},
        {"two mistakes", "1: transpoze 12\nbends: kep\n",
         "Line 1, column 4: unknown rule (keep, default, mirror, octave-mirror, negative, "
         "transpose, scale-mirror, map): \"transpoze\" (and 1 more)\nNothing was written.",
         "1 行目、4 桁目：不明なルールです（keep, default, mirror, octave-mirror, negative, "
         "transpose, scale-mirror, map）：「transpoze」（ほか 1 件）\n何も書き込みませんでした。"},
        {"UTF-16",
         std::string("\xFF\xFE"
                     "1\0:\0\n\0",
                     8),
         "UTF-16 text: save it as UTF-8\nNothing was written.",
         "UTF-16 のテキストです（UTF-8 で保存し直してください）\n何も書き込みませんでした。"},
    };
    for (const auto &c : cases) {
        // Each case overwrites the one map. Copying from begin to end keeps the carriage returns
        // and zero bytes as they are.
        writeFile(map, Bytes(c.text.begin(), c.text.end()));
        const JobReport &report = runJob(flip, (folder + "/song.bin").c_str());
        ASSERT_EQ(report.outcome, JobMapFailed) << c.what;
        EXPECT_EQ(std::string(failedPath(report)), map) << c.what;
        EXPECT_EQ(sentence(report, kLanguageEnglish), c.english) << c.what;
        EXPECT_EQ(sentence(report, kLanguageJapanese), c.japanese) << c.what;
        // A refused map must stop the job before the save. No case writes an output, so a song.MID
        // found here would come from this run.
        EXPECT_FALSE(std::filesystem::exists(folder + "/song.MID")) << c.what;
    }
}

TEST_F(FailureSentence, AJobThatDidNotFailHasNoSentence) {
    writeFile(folder + "/song.bin",
              headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  60 80 3C 40  00 FF 2F 00")));
    const JobReport &report = runJob(flip, (folder + "/song.bin").c_str());
    ASSERT_EQ(report.outcome, JobWritten);
    // Filled beforehand to show that the formatter empties the buffer even when it returns false,
    // so a caller that shows the text anyway shows nothing old.
    char text[16] = "left over";
    EXPECT_FALSE(formatFailureSentence(report, kLanguageJapanese, nullptr, text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_STREQ(failedPath(report), "");
}

// Every count the lines tell is grouped by commas, the sign kept, to the
// widest number there is.
TEST(GroupDigits, GroupsThreeDigitsFromTheRight) {
    // The sign is no digit: -999 stays whole and does not become "-,999". LLONG_MIN is the hard
    // case, as its positive value does not fit in a long long and cannot be had by negating it.
    const struct {
        long long number;
        const char *grouped;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {4096, "4,096"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {LLONG_MAX, "9,223,372,036,854,775,807"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto &c : cases) {
        // groupDigits is told no size, so the buffer must hold the longest result. For LLONG_MIN
        // that is 19 digits, 6 commas, the sign and the terminator, 27 bytes.
        char grouped[kGroupedMax];
        groupDigits(c.number, grouped);
        EXPECT_STREQ(grouped, c.grouped) << c.number;
    }
}

} // namespace
