// Runs the fuzzer's seeds and every fuzzing finding kept as a regression
// fixture through the same whole-job harness, in every build: a fixture that
// breaks a rule aborts the test program.
#include "tests/hostile/fuzz_job.h"

#include "testing/song_bytes.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> fixtures() {
    std::vector<fs::path> found;
    for (const fs::directory_entry &entry : fs::directory_iterator(NOTEFLIP_FUZZ_CASES))
        if (entry.path().extension() == ".hex") found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

std::string textOf(const fs::path &path) {
    Bytes bytes = readFile(path.string());
    return std::string(bytes.begin(), bytes.end());
}

class FuzzReplay : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(fuzzJobSetUp(), 0); }
};

TEST_F(FuzzReplay, SeedsAndFindingsRunClean) {
    std::vector<fs::path> cases = fixtures();
    ASSERT_FALSE(cases.empty());
    for (const fs::path &path : cases) {
        SCOPED_TRACE(path.filename().string());
        Bytes input = hex(textOf(path).c_str());
        ASSERT_FALSE(input.empty());
        fuzzJobRun(input.data(), input.size());
    }
}

// The example song, with each choice of tracks to mirror.
TEST_F(FuzzReplay, TheExampleSong) {
    Bytes song = readFile(NOTEFLIP_EXAMPLE_SONG);
    ASSERT_FALSE(song.empty());
    for (unsigned char options : {0x00, 0x01}) {
        Bytes input = Bytes{options} + song;
        fuzzJobRun(input.data(), input.size());
    }
}

} // namespace
