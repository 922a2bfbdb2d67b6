/*
 * Runs whole jobs, from the argument to the saved file, in a test folder with the dialogs answered
 * from a script. SetUp gets the folder from startScriptedJob; a test then writes its songs, fills
 * in dialogScript and calls run, which hands the argument to runJob. The checks read the returned
 * report, the bytes on disk and what dialogScript recorded. Tests that go through several cases
 * call SetUp again between them, so that each starts from a new script.
 */
#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "smf/song_load.h"
#include "testing/scripted_platform.h"
#include "testing/song_bytes.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Channel 1 note 60 and a bend; mirrored: note 67, the bend down.
const Bytes kSong =
    headerChunk(0, 1, 96) + trackChunk(hex("00 90 3C 64  00 E0 00 60  60 80 3C 40  00 FF 2F 00"));
// Both mirrors are reflections: notes add up to 127 (60 + 67), and 14-bit bends to 16384, so 0x60
// in the high byte (12288) becomes 0x20 (4096). Times, velocities and lengths stay as they were.
const Bytes kMirrored =
    headerChunk(0, 1, 96) + trackChunk(hex("00 90 43 64  00 E0 00 20  60 80 43 40  00 FF 2F 00"));

class Job : public ::testing::Test {
  protected:
    void SetUp() override { folder = startScriptedJob(); }
    // The report comes back by reference, so a test that runs twice checks the first report before
    // it starts the second run.
    const JobReport &run(const std::string &argument) { return runJob(flip, argument.c_str()); }
    // Whether song.mid and song.MID name one file here, as on Windows.
    bool lettersCaseBlind() {
        writeFile(folder + "/probe.mid", hex("00"));
        return fileExists(folder + "/probe.MID");
    }
    std::string folder;
};

TEST_F(Job, WritesTheMirroredSongBesideTheInput) {
    // Where song.MID is song.mid itself, the input is replaced, after the question.
    bool oneFile = lettersCaseBlind();
    writeFile(folder + "/song.mid", kSong);
    dialogScript.answers = {true};
    EXPECT_EQ(run(folder + "/song.mid").outcome, JobOutcome::Written);
    EXPECT_EQ(dialogScript.questions.size(), oneFile ? 1u : 0u);
    EXPECT_EQ(readFile(folder + "/song.MID"), kMirrored);
    EXPECT_EQ(readFile(folder + "/song.mid"), oneFile ? kMirrored : kSong);
}

TEST_F(Job, AQuotedPathWithASpace) {
    writeFile(folder + "/a b.bin", kSong);
    // The output is put there beforehand, so the question comes up whether or not letter case
    // counts.
    writeFile(folder + "/a b.MID", hex("00"));
    dialogScript.answers = {true};
    EXPECT_EQ(run("\"" + folder + "/a b.bin\"").outcome, JobOutcome::Written);
    ASSERT_EQ(dialogScript.questions.size(), 1u);
    EXPECT_EQ(dialogScript.questions[0], folder + "/a b.MID\n\nReplace file ?");
    EXPECT_EQ(readFile(folder + "/a b.MID"), kMirrored);
}

TEST_F(Job, NoLeavesTheExistingFileUntouched) {
    writeFile(folder + "/song.bin", kSong);
    writeFile(folder + "/song.MID", hex("01 02 03"));
    dialogScript.answers = {false};
    EXPECT_EQ(run(folder + "/song.bin").outcome, JobOutcome::Declined);
    EXPECT_EQ(readFile(folder + "/song.MID"), hex("01 02 03"));
}

// The answer may come long after the output was looked at: the save goes
// by what is there once it is given, here a folder made meanwhile.
TEST_F(Job, TheSaveLooksAtTheOutputAgainAfterTheQuestion) {
    std::string output = folder + "/song.MID";
    writeFile(folder + "/song.bin", kSong);
    writeFile(output, hex("01 02 03"));
    dialogScript.answers = {true};
    // Runs while the question is open: the file that was asked about gives way to a folder of the
    // same name, so a yes no longer fits what is there.
    dialogScript.whileAsking = [&output] {
        std::filesystem::remove(output);
        std::filesystem::create_directory(output);
    };
    const JobReport &report = run(folder + "/song.bin");
    EXPECT_EQ(report.outcome, JobOutcome::SaveFailed);
    EXPECT_EQ(report.save.step, ReplaceNotRegular);
    EXPECT_TRUE(std::filesystem::is_directory(output));
}

TEST_F(Job, TheQuestionFollowsTheSystemLanguage) {
    writeFile(folder + "/song.mid", kSong);
    writeFile(folder + "/song.MID", kSong);
    dialogScript.language = kLanguageJapanese;
    // Prepared again because the language was changed after SetUp; the job has to be prepared with
    // Japanese already in the script.
    prepareJob(flip);
    run(folder + "/song.mid");
    ASSERT_EQ(dialogScript.questions.size(), 1u);
    EXPECT_EQ(dialogScript.questions[0], folder + "/song.MID" + kReplaceMessageJapanese);
    EXPECT_EQ(dialogScript.questionLanguages, std::vector<int>{kLanguageJapanese});
}

TEST_F(Job, TheWholeQuestionIsAskedForALongPath) {
    // Longer than the 256 bytes a question once had room for; on Windows the
    // path must still stay under its 260 characters.
#ifdef _WIN32
    const size_t length = 230;
#else
    const size_t length = 430;
#endif
    std::string deep = folder + "/";
    // Each round adds 21 characters, 20 letters and a slash, which keeps every folder name short
    // while the path grows. The last round may overshoot, so the resize below cuts to the exact
    // length.
    while (deep.size() < length)
        deep += std::string(20, static_cast<char>('k' + deep.size() % 7)) + "/";
    deep.resize(length);
    std::filesystem::create_directories(deep);
    writeFile(deep + "/song.bin", kSong);
    writeFile(deep + "/song.MID", kSong);
    run(deep + "/song.bin");
    ASSERT_EQ(dialogScript.questions.size(), 1u);
    // With a folder of 430 characters the whole question has 430 + 9 + 16 = 455; comparing all of
    // it shows that neither the path nor the closing words were cut.
    EXPECT_EQ(dialogScript.questions[0], deep + "/song.MID\n\nReplace file ?");
}

struct NameCase {
    const char *argument; // inside the test folder, relative
    JobOutcome outcome;
    int readmeCalls;
};

// The shape of the name decides: only the dot four from the end and the 'i'
// two from the end matter.
const NameCase kNames[] = {
    {"x.mid", JobOutcome::Written, 0},          {"a.mi", JobOutcome::NothingToDo, 0},
    {"notes.txt", JobOutcome::NothingToDo, 0},  {"folder", JobOutcome::ReadmeOpened, 1},
    {"song.midi", JobOutcome::ReadmeOpened, 1}, {"a.kar", JobOutcome::NothingToDo, 0},
    {"a.rmi", JobOutcome::NothingToDo, 0},      {"a.bin", JobOutcome::Written, 0},
    {"x.MId", JobOutcome::Written, 0},          {"\"", JobOutcome::NothingToDo, 0},
};

TEST_F(Job, TheNameRules) {
    std::filesystem::path here = std::filesystem::current_path();
    for (const NameCase &c : kNames) {
        // The counters must start from zero for each name: "folder" and "song.midi" both expect
        // one readme call, not one and then two.
        SetUp();
        // The arguments are relative names, so the job has to run from inside the folder. The
        // working directory belongs to the whole process and is put back below; the checks between
        // are EXPECT, since a failing ASSERT would return before that.
        std::filesystem::current_path(folder);
        // "a.mi", "folder" and "song.midi" get no file: their shape alone settles the outcome.
        // "a.kar", "a.rmi" and "notes.txt" do hold a good song and are still left alone.
        for (const char *name : {"x.mid", "a.bin", "x.MId", "a.kar", "a.rmi", "notes.txt"})
            writeFile(name, kSong);
        dialogScript.answers = {true}; // x.MID is x.mid itself where letter case is ignored
        const JobReport &report = run(c.argument);
        EXPECT_EQ(report.outcome, c.outcome) << c.argument;
        EXPECT_EQ(dialogScript.readmeCalls, c.readmeCalls) << c.argument;
        // This holds for the lone quote too: its name is empty once unquoted, yet only an argument
        // that was empty from the start brings up the chooser.
        EXPECT_EQ(dialogScript.chooserCalls, 0) << c.argument;
        std::filesystem::current_path(here);
    }
}

TEST_F(Job, BinGoesToMidAndAsksOnlyWhenThatExists) {
    writeFile(folder + "/a.bin", kSong);
    EXPECT_EQ(run(folder + "/a.bin").outcome, JobOutcome::Written);
    EXPECT_EQ(readFile(folder + "/a.MID"), kMirrored);
    EXPECT_TRUE(dialogScript.questions.empty());
    EXPECT_EQ(readFile(folder + "/a.bin"), kSong);
}

TEST_F(Job, AnEmptyArgumentAsksForTheFile) {
    dialogScript.chooserCancels = true;
    EXPECT_EQ(run("").outcome, JobOutcome::Cancelled);
    EXPECT_EQ(dialogScript.chooserCalls, 1);
    EXPECT_EQ(dialogScript.readmeCalls, 0);

    SetUp();
    writeFile(folder + "/picked.mid", kSong);
    dialogScript.chooserCancels = false;
    dialogScript.chosenPath = folder + "/picked.mid";
    // Needed where picked.MID is picked.mid itself; elsewhere no question comes up and the answer
    // goes unused.
    dialogScript.answers = {true};
    EXPECT_EQ(run("").outcome, JobOutcome::Written);
    EXPECT_EQ(readFile(folder + "/picked.MID"), kMirrored);
}

TEST_F(Job, AFailedLoadNeverWrites) {
    // A header cut off after four bytes, 40 bytes with no header at all, and a header that
    // announces three tracks with only one behind it.
    const Bytes bad[] = {hex("4D 54 68 64"), Bytes(40, 0x20),
                         headerChunk(1, 3, 96) + trackChunk(hex("00 FF 2F 00"))};
    for (const Bytes &file : bad) {
        SetUp();
        writeFile(folder + "/bad.mid", file);
        writeFile(folder + "/other.bin", file);
        // A yes stands ready, so a refusal cannot be what kept the files unwritten. That no
        // question was asked shows the load comes before it.
        dialogScript.answers = {true};
        EXPECT_EQ(run(folder + "/bad.mid").outcome, JobOutcome::LoadFailed);
        EXPECT_EQ(readFile(folder + "/bad.mid"), file); // the output may be the input itself
        EXPECT_EQ(run(folder + "/other.bin").outcome, JobOutcome::LoadFailed);
        EXPECT_FALSE(fileExists(folder + "/other.MID"));
        EXPECT_TRUE(dialogScript.questions.empty());
    }
    SetUp();
    EXPECT_EQ(run(folder + "/missing.mid").outcome, JobOutcome::LoadFailed);
    EXPECT_FALSE(fileExists(folder + "/missing.MID"));
}

TEST_F(Job, NoteMapBesideTheExecutable) {
    std::filesystem::create_directory(folder + "/program");
    // The byte at index n is the new note for n: 60 filler bytes put 0x30 at index 60. The file is
    // written after SetUp, so the job has to find it during the run.
    writeFile(folder + "/program/NOTEMAP.DAT", Bytes(60, 0x00) + hex("30")); // channel 1: 60 -> 48
    writeFile(folder + "/song.bin", kSong);
    run(folder + "/song.bin");
    // The note follows 14 bytes of file header, 8 of track header, the delta time and the status
    // byte. It is 48 from the map, not the 67 of the plain mirror.
    EXPECT_EQ(readFile(folder + "/song.MID")[14 + 8 + 2], 0x30);
}

TEST_F(Job, ATooLongArgumentIsRefused) {
    // The x's alone fill kMaxPath, so the path is too long whatever the folder. No such file
    // exists, yet the outcome is not LoadFailed: the length is checked first.
    std::string path = folder + "/" + std::string(kMaxPath, 'x') + ".mid";
    EXPECT_EQ(run(path).outcome, JobOutcome::PathTooLong);
}

TEST_F(Job, ReportsWhatTheMirrorDidAndTheNotesLeftAlone) {
    // A format 1 song whose first track is the conductor track.
    Bytes conductor = trackChunk(hex("00 FF 51 03 07 A1 20  00 FF 2F 00"));
    Bytes melody = trackChunk(hex("00 90 3C 64  00 E0 00 60  60 80 3C 40  00 FF 2F 00"));
    Bytes bass = trackChunk(hex("00 96 30 64  60 86 30 40  00 FF 2F 00"));
    writeFile(folder + "/song.bin", headerChunk(1, 4, 96) + conductor + melody + bass + conductor);
    const JobReport &report = run(folder + "/song.bin");
    EXPECT_EQ(report.outcome, JobOutcome::Written);
    EXPECT_EQ(report.tracks, 4);
    EXPECT_EQ(report.tracksMirrored, 1);
    // Without allTracks only the first track is mirrored, here the conductor track, which has no
    // notes. Melody and bass count as left alone with one note each; note-offs are not counted.
    EXPECT_EQ(report.notes, 0);
    EXPECT_EQ(report.otherNoteTracks, 2);
    EXPECT_EQ(report.otherNotes, 2);
    flip.options.allTracks = true;
    const JobReport &all = run(folder + "/song.bin");
    // flip is not a member of the fixture, so the option is put back before any check.
    flip.options.allTracks = false;
    EXPECT_EQ(all.tracksMirrored, 4);
    EXPECT_EQ(all.notes, 2);
    EXPECT_EQ(all.bends, 1);
    EXPECT_EQ(all.otherNoteTracks, 0);
}

// Tracks whose walks stop at an event that runs past their chunk: the report
// names the first, how far the mirror got and how long it is; the song is
// saved with the unread bytes as they were.
TEST_F(Job, ReportsATrackThatCouldNotBeReadToItsEnd) {
    Bytes whole = trackChunk(hex("00 90 3C 64  00 FF 2F 00"));
    // The two notes take 4 bytes each, so the walk stops at 8 of the chunk's 12 bytes, where the
    // sysex claims 127 bytes and has one.
    Bytes cut = trackChunk(hex("00 91 3C 64  00 91 3E 64  00 F0 7F 01")); // sysex of 127 bytes
    Bytes cutAgain = trackChunk(hex("00 92 3C 64  00 FF 01 05 41"));
    Bytes song = headerChunk(1, 3, 96) + whole + cut + cutAgain;
    writeFile(folder + "/song.bin", song);
    const JobReport &plain = run(folder + "/song.bin");
    EXPECT_EQ(plain.outcome, JobOutcome::Written);
    EXPECT_EQ(plain.shortTracks, 0); // only track 1 was walked, and it is whole
    EXPECT_EQ(plain.otherNoteTracks, 2);
    EXPECT_EQ(plain.otherNotes, 3); // the notes ahead of where the walks stop
    // With the first output gone, the second run has nothing to ask about and its outcome can be
    // checked without a scripted answer.
    std::remove((folder + "/song.MID").c_str());
    flip.options.allTracks = true;
    const JobReport &all = run(folder + "/song.bin");
    flip.options.allTracks = false;
    EXPECT_EQ(all.outcome, JobOutcome::Written);
    EXPECT_EQ(all.shortTracks, 2);
    // Counted from 0: this is the song's second track, the first of the two that stop early.
    EXPECT_EQ(all.shortTrack, 1);
    EXPECT_EQ(all.readUpTo, 8);
    EXPECT_EQ(all.shortLength, 12);
    EXPECT_EQ(all.notes, 4);
    EXPECT_EQ(readFile(folder + "/song.MID"),
              headerChunk(1, 3, 96) + trackChunk(hex("00 90 43 64  00 FF 2F 00")) +
                  trackChunk(hex("00 91 43 64  00 91 41 64  00 F0 7F 01")) +
                  trackChunk(hex("00 92 43 64  00 FF 01 05 41")));
}

TEST_F(Job, ASongOfMoreThan32TracksIsRefusedAndNothingIsWritten) {
    Bytes song = headerChunk(1, 40, 96);
    // All 40 announced tracks are really there, so the load fails for their number and not for
    // missing chunks.
    for (int i = 0; i < 40; ++i)
        song = song + trackChunk(hex("00 90 3C 64  00 FF 2F 00"));
    writeFile(folder + "/big.bin", song);
    const JobReport &report = run(folder + "/big.bin");
    EXPECT_EQ(report.outcome, JobOutcome::LoadFailed);
    EXPECT_FALSE(fileExists(folder + "/big.MID"));
    char text[kJobMessageMax];
    ASSERT_TRUE(formatJobFailure(report, text, sizeof text));
    EXPECT_EQ(std::string(text),
              folder + "/big.bin: more than 32 tracks (40); nothing was written");
}

} // namespace
