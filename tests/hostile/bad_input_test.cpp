// The table of bad input (docs/bad-input.md), each row through the whole job:
// the file (named .bin, so that its output is another file on every system)
// lands beside an output that already exists, the question is
// answered Yes, and the row says how the job ends and what the output holds.
// A refused file never costs the existing output its bytes; a file the job
// takes is rewritten only inside its first track's chunk.
#include "job/job.h"
#include "smf/song_load.h"
#include "testing/scripted_platform.h"
#include "testing/song_bytes.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const Bytes kOld = hex("4F 4C 44"); // what the output held before the job
const Bytes kEnd = hex("00 FF 2F 00");

// A song whose header declares count tracks and holds them all.
Bytes manyTracks(int count) {
    Bytes song = headerChunk(1, count, 96);
    for (int i = 0; i < count; ++i)
        song = song + trackChunk(hex("00 90 3C 64  00 FF 2F 00"));
    return song;
}

struct BadInput {
    const char *name; // the table's row
    Bytes file;
    JobOutcome outcome;
    int loadResult; // a LoadResult
    Bytes output;   // what the output holds afterwards
};

void PrintTo(const BadInput &row, std::ostream *out) {
    *out << row.name;
}

const Bytes kHeader = headerChunk(0, 1, 96);
const Bytes kTrack = trackChunk(kEnd);

// A second track whose note must come out as it went in: only the first
// track is mirrored, and no walk of the first may write into it.
const Bytes kSecond = trackChunk(hex("00 91 3C 64  00 FF 2F 00"));

BadInput refused(const char *name, const Bytes &file, int loadResult) {
    return {name, file, JobOutcome::LoadFailed, loadResult, kOld};
}

BadInput written(const char *name, const Bytes &file, const Bytes &output) {
    return {name, file, JobOutcome::Written, LoadLinked, output};
}

// One byte more than the free room (2,092,774 bytes): a system-exclusive
// event pads the one track.
Bytes largerThanTheRoom() {
    const int32_t size = kStoreCapacity - kEmptySongsSize + 1;
    const int32_t padding = size - 14 - 8 - 6 - 1 - 4; // header, track head, 00 F0 length, F7, end
    const uint32_t n = static_cast<uint32_t>(padding + 1);
    Bytes sysex = hex("00 F0") + Bytes{static_cast<unsigned char>(0x80 | (n >> 21)),
                                       static_cast<unsigned char>(0x80 | ((n >> 14) & 0x7F)),
                                       static_cast<unsigned char>(0x80 | ((n >> 7) & 0x7F)),
                                       static_cast<unsigned char>(n & 0x7F)};
    return kHeader +
           trackChunk(sysex + Bytes(static_cast<size_t>(padding), 0x11) + hex("F7") + kEnd);
}

std::vector<BadInput> badInputs() {
    return {
        refused("shorter than 25 bytes", kHeader + hex("4D 54 72 6B 00 00 00 04 00 FF"),
                LoadTooShort),
        refused("larger than the free room", largerThanTheRoom(), LoadTooLarge),
        refused("no header", chunk("RIFF", Bytes(30, 0x01)), LoadNoHeader),
        refused("a header-search length that stands still",
                hex("41 42 43 44  FF FF FF F8") + kHeader + kTrack, LoadNoHeader),
        refused("a header-search length that goes back, the farthest",
                hex("41 42 43 44  80 00 00 00") + kHeader + kTrack, LoadNoHeader),
        refused("a header-search length that goes back, the nearest",
                hex("41 42 43 44  FF FF FF F7") + kHeader + kTrack, LoadNoHeader),
        refused("a header whose own length is negative",
                hex("4D 54 68 64  FF FF FF FF  00 00 00 01 00 60") + kTrack, LoadBadHeader),
        refused("a header whose length claims 3 GB",
                hex("4D 54 68 64  C0 00 00 00  00 00 00 01 00 60") + kTrack, LoadBadHeader),
        refused("a header declaring no track, alone", headerChunk(0, 0, 96), LoadNoTrack),
        refused("more tracks declared than the file holds", headerChunk(1, 3, 96) + kTrack + kTrack,
                LoadMissingTracks),
        refused("a foreign chunk among the tracks running past the file's end",
                headerChunk(1, 2, 96) + kTrack + hex("4A 75 6E 6B  00 00 00 40  00 00"),
                LoadTruncated),
        refused("more than 32 tracks", manyTracks(40), LoadTooManyTracks),
        refused("a track length past the file's end",
                kHeader + hex("4D 54 72 6B  00 00 00 40  00 FF 2F 00") + Bytes(20, 0x00),
                LoadTruncated),
        refused("a negative track length",
                kHeader + hex("4D 54 72 6B  FF FF FF FC  00 FF 2F 00") + Bytes(20, 0x00),
                LoadTruncated),
        // The walks stop where the chunk ends. Lining the first track up with
        // the longer second one copies its events and gives it an end event.
        written("a track without an end-of-track event",
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C 64  60 80 3C 40")) +
                    trackChunk(hex("00 91 3C 64  83 00 81 3C 40  00 FF 2F 00")),
                headerChunk(1, 2, 96) +
                    trackChunk(hex("00 90 43 64  60 80 43 40  82 20 FF 2F 00")) + // ends at 384
                    trackChunk(hex("00 91 3C 64  83 00 81 3C 40  00 FF 2F 00"))),
        written("a delta time that never ends",
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C 64  FF FF FF FF FF FF")) + kSecond,
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 43 64  FF FF FF FF FF FF")) +
                    kSecond),
        written("a meta length that never ends",
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C 64  00 FF 01 FF FF FF")) + kSecond,
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 43 64  00 FF 01 FF FF FF")) +
                    kSecond),
        // The second track's status (91) is the running status the first
        // track's walk starts with; its leading data bytes are left alone.
        written("running status before any status byte",
                headerChunk(1, 2, 96) + trackChunk(hex("00 3C 64  00 90 3C 64  00 3E 64") + kEnd) +
                    kSecond,
                headerChunk(1, 2, 96) + trackChunk(hex("00 3C 64  00 90 43 64  00 41 64") + kEnd) +
                    kSecond),
        // Its content would run into the second track: the walk stops before
        // the event, and the end event hidden inside it is never reached.
        written("a meta length past its chunk",
                headerChunk(1, 2, 96) +
                    trackChunk(hex("00 90 3C 64  00 FF 01 7F 41 42  00 90 3C 64") + kEnd) + kSecond,
                headerChunk(1, 2, 96) +
                    trackChunk(hex("00 90 43 64  00 FF 01 7F 41 42  00 90 3C 64") + kEnd) +
                    kSecond),
        written("a system-exclusive length past its chunk",
                headerChunk(1, 2, 96) +
                    trackChunk(hex("00 90 3C 64  00 F0 7F 7E 7F  00 90 3C 64") + kEnd) + kSecond,
                headerChunk(1, 2, 96) +
                    trackChunk(hex("00 90 43 64  00 F0 7F 7E 7F  00 90 3C 64") + kEnd) + kSecond),
        // A walk that stops short leaves the first track as it is, unread
        // bytes and all, though the second track ends later.
        written("a first track cut short, with a longer second track",
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C 64  00 FF 01 7F 41")) +
                    trackChunk(hex("00 91 3C 64  83 00 FF 2F 00")),
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 43 64  00 FF 01 7F 41")) +
                    trackChunk(hex("00 91 3C 64  83 00 FF 2F 00"))),
        // A two-byte note event cut by the chunk's end is not rewritten.
        written("a note event cut by the chunk's end",
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 3C 64  00 90 3C")) + kSecond,
                headerChunk(1, 2, 96) + trackChunk(hex("00 90 43 64  00 90 3C")) + kSecond),
    };
}

// Songs with chunks that are not their tracks: each such chunk, and all the
// file holds after the last track, is saved byte for byte in its place. The
// junk chunk holds what would be mirrored if it were taken for a track.
const Bytes kNotes = trackChunk(hex("00 90 3C 64") + kEnd);
const Bytes kMirrored = trackChunk(hex("00 90 43 64") + kEnd);
const Bytes kJunk = chunk("Junk", hex("00 90 3C 64  00 90 3E 64  00 90 40 64  00 FF 2F 00"));

// A RIFF chunk of form RMID: the song in its "data" chunk, then an INFO list.
Bytes riffMidi(const Bytes &song) {
    auto le = [](const char *tag, const Bytes &data) {
        Bytes out(tag, tag + 4);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<unsigned char>(data.size() >> shift));
        out = out + data;
        if (data.size() % 2) out.push_back(0x00); // sub-chunks are padded to an even size
        return out;
    };
    Bytes body = Bytes{'R', 'M', 'I', 'D'} + le("data", song) +
                 le("LIST", Bytes{'I', 'N', 'F', 'O'} + le("INAM", Bytes{'s', 'o', 'n', 'g', 0}));
    return le("RIFF", body);
}

std::vector<BadInput> partsKept() {
    const Bytes two = headerChunk(1, 2, 96);
    const Bytes later = trackChunk(hex("00 91 3C 64  83 00 FF 2F 00")); // ends at 384
    return {
        written("a junk chunk ahead of the only track", kHeader + kJunk + kNotes,
                kHeader + kJunk + kMirrored),
        written("an unknown chunk between two tracks", two + kNotes + kJunk + kSecond,
                two + kMirrored + kJunk + kSecond),
        written("XF chunks after the tracks",
                kHeader + kNotes + chunk("XFIH", Bytes(20, 0x90)) + chunk("XFKM", hex("00 90 3C")),
                kHeader + kMirrored + chunk("XFIH", Bytes(20, 0x90)) +
                    chunk("XFKM", hex("00 90 3C"))),
        written("more tracks than the header declares", kHeader + kNotes + kNotes,
                kHeader + kMirrored + kNotes),
        written("a stray byte after the last track", kHeader + kNotes + hex("00"),
                kHeader + kMirrored + hex("00")),
        // The first track is rebuilt to end with the second; the chunks
        // around it stay where they were, ahead of it and between the two.
        written("junk around a first track that is lined up with the second",
                two + kJunk + kNotes + chunk("Junk", hex("01")) + later,
                two + kJunk + trackChunk(hex("00 90 43 64  83 00 FF 2F 00")) +
                    chunk("Junk", hex("01")) + later),
        // F1 and F3 take one data byte, F2 two, the others none; running
        // status (90) carries over them.
        written("system messages inside a track",
                kHeader + trackChunk(hex("00 F1 05  00 90 3C 64  00 F2 01 02  00 3E 64  00 F3 01"
                                         "00 F4  00 F5  00 F6  00 F8  00 FE  00 3C 00") +
                                     kEnd),
                kHeader + trackChunk(hex("00 F1 05  00 90 43 64  00 F2 01 02  00 41 64  00 F3 01"
                                         "00 F4  00 F5  00 F6  00 F8  00 FE  00 43 00") +
                                     kEnd)),
        written("a RIFF MIDI file", riffMidi(kHeader + kNotes), kHeader + kMirrored),
        written("a RIFF MIDI file of an odd size", riffMidi(kHeader + kNotes + hex("00")),
                kHeader + kMirrored + hex("00")),
    };
}

class BadInputJob : public ::testing::TestWithParam<BadInput> {
  protected:
    void SetUp() override {
        folder = startScriptedJob();
        dialogScript.answers = {true};
    }
    std::string folder;
};

TEST_P(BadInputJob, EndsByTheTable) {
    const BadInput &row = GetParam();
    writeFile(folder + "/song.bin", row.file);
    writeFile(folder + "/song.MID", kOld);
    const JobReport &report = runJob(flip, (folder + "/song.bin").c_str());
    EXPECT_EQ(report.outcome, row.outcome);
    EXPECT_EQ(report.loadResult, row.loadResult);
    EXPECT_EQ(readFile(folder + "/song.MID"), row.output);
    EXPECT_EQ(readFile(folder + "/song.bin"), row.file);
    // Nothing but the input and the output in the folder: no temporary file.
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

std::string rowName(const ::testing::TestParamInfo<BadInput> &info) {
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInputJob, ::testing::ValuesIn(badInputs()), rowName);
INSTANTIATE_TEST_SUITE_P(Kept, BadInputJob, ::testing::ValuesIn(partsKept()), rowName);

// A folder in the place of NOTEMAP.DAT is no map: the job writes nothing and
// says which map and why, rather than flip with the built-in map unasked. A
// file that cannot be read (where the file system can refuse its owner)
// leaves the built-in map, as it always has. Either would map every note of
// channel 1 to 0 if it were read.
TEST_F(BadInputJob, ANoteMapThatCannotBeReadLeavesTheDefaults) {
    namespace fs = std::filesystem;
    const Bytes song = kHeader + trackChunk(hex("00 90 3C 64") + kEnd);
    const Bytes mirrored = kHeader + trackChunk(hex("00 90 43 64") + kEnd);
    fs::create_directories(folder + "/program/NOTEMAP.DAT");
    writeFile(folder + "/song.bin", song);
    const JobReport &refused = runJob(flip, (folder + "/song.bin").c_str());
    EXPECT_EQ(refused.outcome, JobOutcome::MapFailed);
    EXPECT_EQ(refused.mapProblem.error, MapIsFolder);
    EXPECT_EQ(std::string(refused.mapPath), folder + "/program/NOTEMAP.DAT");
    EXPECT_FALSE(fs::exists(folder + "/song.MID"));

    fs::remove_all(folder + "/program/NOTEMAP.DAT");
    writeFile(folder + "/program/NOTEMAP.DAT", Bytes(4096, 0x00));
    fs::permissions(folder + "/program/NOTEMAP.DAT", fs::perms::none);
    std::FILE *probe = std::fopen((folder + "/program/NOTEMAP.DAT").c_str(), "rb");
    if (probe) {
        std::fclose(probe);
        GTEST_SKIP() << "this user reads files whatever their mode says";
    }
    useDialogScript();
    prepareJob(flip);
    dialogScript.folder = folder + "/program/";
    dialogScript.answers = {true};
    EXPECT_EQ(runJob(flip, (folder + "/song.bin").c_str()).outcome, JobOutcome::Written);
    EXPECT_EQ(readFile(folder + "/song.MID"), mirrored);
}

} // namespace
