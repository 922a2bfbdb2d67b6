// The job with a chosen note map: text or binary, it replaces NOTEMAP.DAT
// for the run; one that cannot be used stops the job before anything is written.
#include "job/job.h"
#include "job/job_messages.h"
#include "maps/map_text.h"
#include "testing/scripted_platform.h"
#include "testing/song_bytes.h"
#include "texts/languages.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Channel 1 note-on and note-off 60, a bend, channel 10 note 36.
const Bytes kSong = headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  00 99 24 64" // notes on
                                                           "00 E0 00 60"              // bend
                                                           "60 80 3C 40  00 89 24 40" // notes off
                                                           "00 FF 2F 00"));
// Through "1: transpose 2" and "10: map 36=38": 3C -> 3E, 24 -> 26, the bend mirrored.
const Bytes kThroughMap = headerChunk(0, 1, 96) + trackChunk(hex("00 90 3E 64  00 99 26 64"
                                                                 "00 E0 00 20"
                                                                 "60 80 3E 40  00 89 26 40"
                                                                 "00 FF 2F 00"));
const char kMapText[] = "1: transpose 2\n10: map 36=38\n";

class JobWithMap : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = startScriptedJob();
        // A NOTEMAP.DAT that keeps every note, which a chosen map must override.
        std::filesystem::create_directory(folder + "/program");
        Bytes keep(kNoteMapSize, 0);
        for (int i = 0; i < kNoteMapEntries; ++i)
            keep[i] = static_cast<unsigned char>(i % 128);
        writeFile(folder + "/program/NOTEMAP.DAT", keep);
        writeFile(folder + "/song.bin", kSong);
    }
    void TearDown() override { flip.options = JobOptions{}; }
    const JobReport &run() { return runJob(flip, (folder + "/song.bin").c_str()); }
    std::string folder;
    std::string mapPath;
};

TEST_F(JobWithMap, ATextMapIsCompiledForTheRun) {
    mapPath = folder + "/map.txt";
    writeFile(mapPath, Bytes(kMapText, kMapText + sizeof kMapText - 1));
    flip.options.mapPath = mapPath.c_str();
    EXPECT_EQ(run().outcome, JobWritten);
    EXPECT_EQ(readFile(folder + "/song.MID"), kThroughMap);
}

TEST_F(JobWithMap, ATextMapsBendsLineDecidesUnlessBendsAreChosen) {
    // "1: transpose 2" runs upward, so follow keeps its bend as keep does.
    const char *lines[] = {"bends: keep\n", "bends: follow\n"};
    Bytes bendKept = kThroughMap;
    bendKept[14 + 8 + 11] = 0x60;
    for (const char *bendsLine : lines) {
        std::string text = std::string(kMapText) + bendsLine;
        mapPath = folder + "/map.txt";
        writeFile(mapPath, Bytes(text.begin(), text.end()));
        flip.options.mapPath = mapPath.c_str();
        flip.options.bendsGiven = false;
        std::filesystem::remove(folder + "/song.MID");
        EXPECT_EQ(run().outcome, JobWritten);
        EXPECT_EQ(readFile(folder + "/song.MID"), bendKept) << bendsLine;
        flip.options.bends = BendsMirror;
        flip.options.bendsGiven = true; // --bends=mirror wins over the map
        std::filesystem::remove(folder + "/song.MID");
        EXPECT_EQ(run().outcome, JobWritten);
        EXPECT_EQ(readFile(folder + "/song.MID"), kThroughMap) << bendsLine;
    }
}

TEST_F(JobWithMap, ABinaryMapIsReadAsNoteMapDatIs) {
    Bytes rows(kNoteMapSize, 0);
    for (int i = 0; i < kNoteMapEntries; ++i)
        rows[i] = static_cast<unsigned char>(i % 128 | 0x80); // every note kept, bit 7 set
    rows[60] = 0x3E | 0x80;                                   // channel 1: 60 -> 62
    rows[9 * 128 + 36] = 38;                                  // channel 10: 36 -> 38
    mapPath = folder + "/map.dat";
    writeFile(mapPath, rows);
    flip.options.mapPath = mapPath.c_str();
    EXPECT_EQ(run().outcome, JobWritten);
    EXPECT_EQ(readFile(folder + "/song.MID"), kThroughMap);
}

TEST_F(JobWithMap, WithoutAChosenMapNoteMapDatCounts) {
    EXPECT_EQ(run().outcome, JobWritten);
    Bytes kept = kSong;
    kept[14 + 8 + 11] = 0x20; // only the bend changes: its high byte, 60 -> 20
    EXPECT_EQ(readFile(folder + "/song.MID"), kept);
}

TEST_F(JobWithMap, ATextMapSavedAsNoteMapDatIsThatTextMap) {
    writeFile(folder + "/program/NOTEMAP.DAT", Bytes(kMapText, kMapText + sizeof kMapText - 1));
    EXPECT_EQ(run().outcome, JobWritten);
    EXPECT_EQ(readFile(folder + "/song.MID"), kThroughMap);
}

// A map resolved for the run is what each of its jobs plays, whatever
// becomes of the file after it was read: one map per run.
TEST_F(JobWithMap, AMapResolvedForTheRunOutlastsAChangeToItsFile) {
    const std::string noteMapDat = folder + "/program/NOTEMAP.DAT";
    Bytes kept = kSong;
    kept[14 + 8 + 11] = 0x20; // the keeping NOTEMAP.DAT: only the bend changes
    auto runMap = std::make_unique<RunNoteMap>();
    resolveRunNoteMap(flip, *runMap);
    ASSERT_TRUE(runMap->found.usable);
    writeFile(noteMapDat, Bytes(kMapText, kMapText + sizeof kMapText - 1));
    flip.options.runMap = runMap.get();
    for (int job = 0; job < 2; ++job) {
        std::filesystem::remove(folder + "/song.MID");
        ASSERT_EQ(run().outcome, JobWritten);
        EXPECT_EQ(readFile(folder + "/song.MID"), kept) << "job " << job;
    }
    // A refused one stays refused for the run, named and with its problem,
    // though the file is mended.
    writeFile(noteMapDat, Bytes{'1', ':', ' ', 'k', 'e', 'e', 'q', '\n'});
    flip.options.runMap = nullptr;
    resolveRunNoteMap(flip, *runMap);
    ASSERT_FALSE(runMap->found.usable);
    writeFile(noteMapDat, Bytes(kMapText, kMapText + sizeof kMapText - 1));
    flip.options.runMap = runMap.get();
    std::filesystem::remove(folder + "/song.MID");
    const JobReport &report = run();
    ASSERT_EQ(report.outcome, JobMapFailed);
    EXPECT_EQ(std::string(report.mapPath), noteMapDat);
    EXPECT_EQ(report.mapProblem.error, MapUnknownRule);
    EXPECT_FALSE(std::filesystem::exists(folder + "/song.MID"));
    // Without it, the job reads the file as it is now.
    flip.options.runMap = nullptr;
    EXPECT_EQ(run().outcome, JobWritten);
    EXPECT_EQ(readFile(folder + "/song.MID"), kThroughMap);
}

TEST_F(JobWithMap, AMapThatCannotBeUsedWritesNothing) {
    const struct {
        const char *name;
        const char *text; // null: no file
        int error;
        int line;
    } cases[] = {
        {"bad.txt", "1: keep\n1: mirrror C4\n", MapUnknownRule, 2},
        {"channel.txt", "# drums\n17: keep\n", MapChannelOutOfRange, 2},
        {"none.txt", nullptr, MapCannotOpen, 0},
    };
    for (const auto &c : cases) {
        mapPath = folder + "/" + c.name;
        if (c.text) writeFile(mapPath, Bytes(c.text, c.text + std::strlen(c.text)));
        writeFile(folder + "/song.MID", hex("01 02 03"));
        dialogScript.answers = {true};
        flip.options.mapPath = mapPath.c_str();
        EXPECT_EQ(run().outcome, JobMapFailed) << c.name;
        EXPECT_EQ(readFile(folder + "/song.MID"), hex("01 02 03")) << c.name;
        EXPECT_TRUE(dialogScript.questions.empty()) << c.name;
        EXPECT_EQ(maps.problems.list[0].error, c.error) << c.name;
        EXPECT_EQ(maps.problems.list[0].line, c.line) << c.name;
    }
}

// The core counts the problems it leaves untold; where they are all listed
// is the shell's to say, since not every shell has a map checker.
TEST_F(JobWithMap, AMapFailureCountsTheRestAndTheShellSaysWhereTheyAreListed) {
    mapPath = folder + "/bad.txt";
    const char text[] = "1: mirrror C4\n17: keep\n2: negative H\n";
    writeFile(mapPath, Bytes(text, text + sizeof text - 1));
    flip.options.mapPath = mapPath.c_str();
    const struct {
        const char *listed;
        const char *ending;
    } cases[] = {
        {nullptr, "; nothing was written (and 2 more)"},
        {"the checker lists them", "; nothing was written (and 2 more: the checker lists them)"},
    };
    for (const auto &c : cases) {
        flip.options.mapProblemsListed = c.listed;
        const JobReport &report = run();
        ASSERT_EQ(report.outcome, JobMapFailed);
        char line[kJobMessageMax];
        ASSERT_TRUE(formatJobFailure(report, line, sizeof line));
        std::string told = line;
        EXPECT_EQ(told.rfind(mapPath + ":1:", 0), 0u) << told;
        ASSERT_GE(told.size(), std::strlen(c.ending));
        EXPECT_EQ(told.substr(told.size() - std::strlen(c.ending)), c.ending);
    }
    flip.options.mapProblemsListed = nullptr;
}

// A dialog's sentences count the rest in the dialog's own language, with the
// shell's words for where they are listed.
TEST_F(JobWithMap, AMapFailuresDialogCountsTheRestInItsLanguage) {
    mapPath = folder + "/bad.txt";
    const char text[] = "1: mirrror C4\n17: keep\n2: negative H\n";
    writeFile(mapPath, Bytes(text, text + sizeof text - 1));
    flip.options.mapPath = mapPath.c_str();
    const struct {
        int language;
        const char *listed;
        const char *ending;
    } cases[] = {
        {kLanguageEnglish, nullptr, " (and 2 more)\nNothing was written."},
        {kLanguageEnglish, "a checker lists them",
         " (and 2 more: a checker lists them)\nNothing was written."},
        {kLanguageJapanese, nullptr, "（ほか 2 件）\n何も書き込みませんでした。"},
        {kLanguageJapanese, "チェッカーで確認できます",
         "（ほか 2 件：チェッカーで確認できます）\n何も書き込みませんでした。"},
    };
    for (const auto &c : cases) {
        flip.options.mapProblemsListed = c.listed;
        const JobReport &report = run();
        ASSERT_EQ(report.outcome, JobMapFailed);
        char sentence[kJobMessageMax];
        ASSERT_TRUE(formatFailureSentence(report, c.language, nullptr, sentence, sizeof sentence));
        std::string told = sentence;
        ASSERT_GE(told.size(), std::strlen(c.ending)) << told;
        EXPECT_EQ(told.substr(told.size() - std::strlen(c.ending)), c.ending) << told;
        // Only the count and the listing come after the one problem told.
        EXPECT_EQ(told.find("more", 0) == std::string::npos, c.language == kLanguageJapanese)
            << told;
    }
    flip.options.mapProblemsListed = nullptr;
}

} // namespace
