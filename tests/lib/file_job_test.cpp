// The library's file job as a caller sees it where the command line has no
// like: the question put to the caller's function with its pointer, an
// output kept without one, and the outcome and facts of each way a file job
// ends. The lines themselves are compared with the command line's by
// library_test.sh.
#include <noteflip.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One channel-1 note 60 and a bend of 12,288, and its flip.
const Bytes kSong = {'M',  'T',  'h', 'd',  0,    0,    0,    6,    0,    0,    0,    1,    0,
                     0x60, 'M',  'T', 'r',  'k',  0,    0,    0,    0x10, 0,    0x90, 0x3c, 0x64,
                     0,    0xe0, 0,   0x60, 0x60, 0x80, 0x3c, 0x40, 0,    0xff, 0x2f, 0};
// The mirror sends key k to 127 - k, so 0x3c (60) becomes 0x43 (67) in the note-on and the
// note-off alike; a note-off left at 60 would never end note 67. The bend's high byte goes from
// 0x60 to 0x20: 16,384 - 12,288 = 4,096. Every other byte is that of kSong, velocities and delta
// times included.
const Bytes kFlipped = {'M',  'T',  'h', 'd',  0,    0,    0,    6,    0,    0,    0,    1,    0,
                        0x60, 'M',  'T', 'r',  'k',  0,    0,    0,    0x10, 0,    0x90, 0x43, 0x64,
                        0,    0xe0, 0,   0x20, 0x60, 0x80, 0x43, 0x40, 0,    0xff, 0x2f, 0};
// Differs from both kSong and kFlipped, so reading an output back tells whether it was left alone
// or replaced.
const Bytes kOld = {'o', 'l', 'd'};

// A file that cannot be opened reads as empty, which equals none of kSong, kFlipped and kOld, so a
// missing output fails the comparison and does not pass unseen.
Bytes readFile(const std::string &path) {
    Bytes bytes;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    // c is an int so that the byte 0xff, which the song's end-of-track holds, is not taken for
    // EOF.
    for (int c; (c = std::fgetc(file)) != EOF;)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

// Returns void because the ASSERT macros return from the function they stand in. A failure here is
// recorded, but it ends only this helper: the calling test goes on.
void writeFile(const std::string &path, const Bytes &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Buffered bytes may reach the disk only at the close, so a write can still fail here after
    // fwrite has counted them all.
    ASSERT_EQ(std::fclose(file), 0);
}

// lstat does not follow a symbolic link, so a link that points nowhere counts as existing too.
bool exists(const std::string &path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// A scratch folder of the test's own, removed with what it holds.
class FileJob : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/noteflip-file-job-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        ctx = noteflip_new();
        ASSERT_NE(ctx, nullptr);
        noteflip_options_init(&options);
    }
    void TearDown() override {
        noteflip_free(ctx);
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string at(const char *name) const { return folder + "/" + name; }
    // Runs one job with the fixture's options and leaves its facts in result, which the next call
    // overwrites. Tests change options between calls to set up the next job. Without an output the
    // library names it after the song, as song.mid gives song.MID.
    int flipFile(const std::string &path, const char *output = nullptr,
                 noteflip_question ask = nullptr, void *user = nullptr) {
        return noteflip_flip_file(ctx, path.c_str(), output, &options, ask, user, &result);
    }

    std::string folder;
    noteflip_context *ctx = nullptr;
    noteflip_options options;
    noteflip_file_result result;
};

// What the caller's question function was handed, and what it answers.
struct Asked {
    // One Asked can serve several jobs: calls adds up, while the two texts are those of the latest
    // question. An answer of 0 keeps the output there and 1 replaces it.
    int calls = 0;
    int answer = 0;
    std::string output;
    std::string question;
};

// user comes back as the pointer given to flipFile, here the test's Asked. The texts are copied
// into strings so that the test can compare them once the job has returned.
int answer(void *user, const char *output, const char *question) {
    Asked &asked = *static_cast<Asked *>(user);
    ++asked.calls;
    asked.output = output;
    asked.question = question;
    return asked.answer;
}

// Needs a file system that tells song.mid from song.MID; on another the second writeFile would
// overwrite the song itself. The same job runs twice, first answered No and then yes, so the
// second run starts from the kept kOld.
TEST_F(FileJob, AsksTheCallerAndKeepsOrReplacesAsAnswered) {
    writeFile(at("song.mid"), kSong);
    writeFile(at("song.MID"), kOld);
    Asked asked;
    ASSERT_EQ(flipFile(at("song.mid"), nullptr, answer, &asked), NOTEFLIP_KEPT);
    EXPECT_EQ(asked.calls, 1);
    EXPECT_EQ(asked.output, at("song.MID"));
    EXPECT_EQ(asked.question, at("song.MID") + "\n\nReplace file ?");
    EXPECT_EQ(readFile(at("song.MID")), kOld) << "answered No";
    EXPECT_EQ(std::string(result.lines), at("song.MID") + ": kept (answered No)\n");
    EXPECT_STREQ(result.output, at("song.MID").c_str());
    EXPECT_TRUE(result.output_existed);

    asked.answer = 1;
    noteflip_set_language(ctx, NOTEFLIP_JAPANESE);
    ASSERT_EQ(flipFile(at("song.mid"), nullptr, answer, &asked), NOTEFLIP_OK);
    EXPECT_EQ(asked.calls, 2);
    // rfind with position 0 tries only the very start, so this asks whether the question begins
    // with the path. The path and the blank line stay the same in each language.
    EXPECT_EQ(asked.question.rfind(at("song.MID") + "\n\n", 0), 0u) << asked.question;
    EXPECT_FALSE(std::string(asked.question).find("Replace") != std::string::npos)
        << "the question is the context's language: " << asked.question;
    EXPECT_EQ(readFile(at("song.MID")), kFlipped);
    EXPECT_EQ(readFile(at("song.mid")), kSong) << "the song is only read";
    EXPECT_EQ(result.flip.notes, 1);
    // A file job's flip is read back from the output file; the result carries the counts but no
    // bytes.
    EXPECT_EQ(result.flip.data, nullptr);
    EXPECT_NE(std::string(result.lines).find("トラック 1 を反転しました"), std::string::npos)
        << result.lines;
}

// Three jobs on one song: an output there and no one to ask, then replace set, then no output
// there. The first gives its own reason for keeping, which differs from the line after an answered
// No.
TEST_F(FileJob, WithoutAQuestionAnOutputThereIsKeptUnlessReplaceIsSet) {
    writeFile(at("song.mid"), kSong);
    writeFile(at("song.MID"), kOld);
    ASSERT_EQ(flipFile(at("song.mid")), NOTEFLIP_KEPT);
    EXPECT_EQ(readFile(at("song.MID")), kOld);
    EXPECT_EQ(std::string(result.lines), at("song.MID") + ": kept (not replaced without a yes)\n");
    // With replace the caller is not asked.
    options.replace = 1;
    // Its answer stays 0, so a question put by mistake would show twice: in calls, and in an
    // output that is still kOld.
    Asked asked;
    ASSERT_EQ(flipFile(at("song.mid"), nullptr, answer, &asked), NOTEFLIP_OK);
    EXPECT_EQ(asked.calls, 0);
    EXPECT_EQ(readFile(at("song.MID")), kFlipped);
    // No output there: nothing to ask, and no question function needed.
    options.replace = 0;
    ASSERT_EQ(unlink(at("song.MID").c_str()), 0);
    ASSERT_EQ(flipFile(at("song.mid")), NOTEFLIP_OK);
    EXPECT_FALSE(result.output_existed);
    EXPECT_EQ(readFile(at("song.MID")), kFlipped);
    EXPECT_EQ(std::string(result.lines),
              at("song.mid") + " -> " + at("song.MID") + ": track 1 mirrored (1 note, 1 bend)\n");
    // flip.line is the same sentence as lines, but without the newline at its end.
    EXPECT_STREQ(
        result.flip.line,
        (at("song.mid") + " -> " + at("song.MID") + ": track 1 mirrored (1 note, 1 bend)").c_str());
}

// Each way a file job ends without writing: the outcome, what the line
// starts with after the path, and that nothing of the output's name appears.
TEST_F(FileJob, EndsThatWriteNothing) {
    // Forty bytes are long enough to be looked at as a song, so it is the content and not the
    // length that is refused.
    writeFile(at("bad.mid"), Bytes(40, 'x'));
    writeFile(at("notes.txt"), kSong);
    writeFile(at("songs"), kSong);
    writeFile(at("up.mid"), kSong);
    ASSERT_EQ(link(at("up.mid").c_str(), at("up.MID").c_str()), 0); // one file, two names
    // said is compared only as a beginning, so a line may go on after it. output is null where
    // there is no name to look for: "songs" has no extension to change, and up.MID is there from
    // the start as the song's second name.
    struct Case {
        const char *name;
        int outcome;
        const char *said; // after "PATH: "
        const char *output;
    } cases[] = {
        {"missing.mid", NOTEFLIP_NOT_READ, "cannot open: No such file or directory", "missing.MID"},
        {"bad.mid", NOTEFLIP_BAD_SONG, "not a Standard MIDI File", "bad.MID"},
        {"notes.txt", NOTEFLIP_SKIPPED, "skipped (not a .mid name)", "notes.MID"},
        {"songs", NOTEFLIP_SKIPPED, "skipped (no three-letter extension such as .mid)", nullptr},
        {"up.mid", NOTEFLIP_SKIPPED, "skipped (its output would be the song itself)", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(flipFile(at(c.name)), c.outcome) << result.lines;
        std::string lines = result.lines;
        std::string start = at(c.name) + ": " + c.said;
        EXPECT_EQ(lines.rfind(start, 0), 0u) << lines;
        EXPECT_EQ(lines.back(), '\n');
        if (c.output) {
            EXPECT_FALSE(exists(at(c.output)));
        }
    }
    EXPECT_EQ(readFile(at("up.MID")), kSong) << "a song is not replaced by its own flip";
    // The loop has since overwritten result, so the missing song is run once more to read its
    // error number.
    flipFile(at("missing.mid"));
    EXPECT_EQ(result.system_error, ENOENT);
}

// A folder stands where the output should go, and a file cannot take its place, so the save fails
// even with replace set. The folder must still be there afterwards, and the line names the output,
// not the song.
TEST_F(FileJob, ASaveThatFailsLeavesWhatWasThere) {
    writeFile(at("song.mid"), kSong);
    ASSERT_EQ(mkdir(at("song.MID").c_str(), 0755), 0);
    options.replace = 1;
    ASSERT_EQ(flipFile(at("song.mid")), NOTEFLIP_NOT_SAVED) << result.lines;
    struct stat info;
    ASSERT_EQ(stat(at("song.MID").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(std::string(result.lines).rfind(at("song.MID") + ": ", 0), 0u) << result.lines;
}

TEST_F(FileJob, ANamedOutputIsWrittenWhateverTheNamesAndTheMapIsTheCallers) {
    writeFile(at("song.rmi"), kSong); // no song's name: without an output, skipped
    ASSERT_EQ(flipFile(at("song.rmi")), NOTEFLIP_SKIPPED);
    const char map[] = "1: transpose 2\n";
    options.map = map;
    // The size leaves out the closing NUL: the map is the text's characters alone.
    options.map_size = std::strlen(map);
    std::string out = at("out.bin");
    ASSERT_EQ(flipFile(at("song.rmi"), out.c_str()), NOTEFLIP_OK) << result.lines;
    EXPECT_STREQ(result.output, out.c_str());
    noteflip_result inMemory;
    ASSERT_EQ(noteflip_flip(ctx, kSong.data(), kSong.size(), &options, &inMemory), NOTEFLIP_OK);
    Bytes expected(inMemory.data, inMemory.data + inMemory.data_size);
    // Byte 24 is the note-on's key: 14 bytes of header chunk, 8 of the track's name and length,
    // then the delta and the status. 60 + 2 = 62, which is 0x3e.
    EXPECT_EQ(expected[24], 0x3e) << "the map's transposition";
    EXPECT_EQ(readFile(out), expected);
    // A map with problems writes nothing and lists them.
    const char bad[] = "1: frobnicate\n";
    options.map = bad;
    options.map_size = std::strlen(bad);
    // The job before wrote this file; unless it is removed first, finding it absent below could
    // not show that the bad map wrote nothing.
    ASSERT_EQ(unlink(out.c_str()), 0);
    ASSERT_EQ(flipFile(at("song.rmi"), out.c_str()), NOTEFLIP_BAD_MAP);
    EXPECT_FALSE(exists(out));
    EXPECT_EQ(noteflip_problem_count(ctx), 1);
}

TEST_F(FileJob, RefusesWhatItCannotUse) {
    // With its extension 5,004 characters, more than the 4,096 Linux allows a path.
    std::string longPath(5000, 'a');
    longPath += ".mid";
    const char *paths[] = {nullptr, "", longPath.c_str()};
    for (const char *path : paths) {
        EXPECT_EQ(noteflip_flip_file(ctx, path, nullptr, &options, nullptr, nullptr, &result),
                  NOTEFLIP_BAD_ARGUMENT);
        EXPECT_EQ(result.flip.outcome, NOTEFLIP_BAD_ARGUMENT);
        // Even a refused call leaves both texts as valid pointers, so a caller can print them
        // without a check.
        EXPECT_NE(result.lines, nullptr);
        EXPECT_NE(result.output, nullptr);
    }
    EXPECT_EQ(noteflip_flip_file(nullptr, "a.mid", nullptr, nullptr, nullptr, nullptr, &result),
              NOTEFLIP_BAD_ARGUMENT);
    // With no result to fill, the return value is the one place the refusal can be told.
    EXPECT_EQ(noteflip_flip_file(ctx, "a.mid", nullptr, nullptr, nullptr, nullptr, nullptr),
              NOTEFLIP_BAD_ARGUMENT);
}

} // namespace
