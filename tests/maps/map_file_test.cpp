// Map files of both kinds, files that cannot be read, and the example maps.
#include "job/job_messages.h"
#include "map_testing.h"
#include "testing/song_bytes.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Writes map files into a test folder, loads them and checks the result code, the image and the
// problems left in maps. It covers loadMapFile for a file the user names, loadNoteMapFile for
// NOTEMAP.DAT, and resolveNoteMap, which chooses between the two and the built-in map. The image
// and the context are shared by the tests, so many of them first fill the image with a value no
// correct load would leave. The example maps are checked against tables of notes, and the smaller
// helpers for paths, notes to the user and telling text from binary have tests of their own.
class MapFiles : public ::testing::Test {
  protected:
    // The slash at the end lets the tests append file names directly, and folder by itself still
    // names the directory where a test needs one.
    void SetUp() override { folder = testFolder() + "/"; }
    std::string folder;
};

TEST_F(MapFiles, ABinaryMapIsReadAsNoteMapDatIs) {
    Bytes bytes(kNoteMapSize, 0);
    // Multiples of 5 cut to a byte give values with and without bit 7, so clearing that bit shows
    // in the rows and keeping it shows in the reserve.
    for (int i = 0; i < kNoteMapSize; ++i)
        bytes[i] = static_cast<unsigned char>(i * 5);
    writeFile(folder + "map.dat", bytes);
    ASSERT_EQ(compile("bends: keep\n"), 0); // a choice the binary map must not keep
    // Starts as the opposite of what is expected, so the load has to set it.
    bool binary = false;
    ASSERT_EQ(loadMapFile(maps, image, (folder + "map.dat").c_str(), &binary), MapOk);
    EXPECT_TRUE(binary);
    EXPECT_EQ(maps.bends, -1);             // a binary map holds notes only
    EXPECT_EQ(image[26], (26 * 5) & 0x7F); // 130 = 0x82 keeps only its low 7 bits
    // The last entry of the rows: 2047 * 5 = 10235, whose low byte is 251, and without bit 7 it is
    // 123.
    EXPECT_EQ(image[2047], (2047 * 5) & 0x7F);
    // 2074 * 5 = 10370, whose low byte is 130. It stays 130 here, while the same byte in the rows,
    // at index 26, becomes 2.
    EXPECT_EQ(image[2048 + 26], (2048 + 26) * 5 & 0xFF); // the reserve as it is
}

TEST_F(MapFiles, FourThousandNinetySixBytesOfTextAreText) {
    // The first line takes 8 bytes, and "# " with the last line feed 3, so the x's fill the rest
    // up to exactly the size of a binary map. The size alone must not decide the kind.
    std::string text = "1: keep\n# " + std::string(kNoteMapSize - 8 - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), static_cast<size_t>(kNoteMapSize));
    writeFile(folder + "map.txt", Bytes(text.begin(), text.end()));
    bool binary = true;
    ASSERT_EQ(loadMapFile(maps, image, (folder + "map.txt").c_str(), &binary), MapOk);
    EXPECT_FALSE(binary);
    EXPECT_EQ(entry(1, 60), 60);
}

TEST_F(MapFiles, ABinaryOfAnotherLengthIsNotTakenForText) {
    // Half the size of a map image, so loadMapFile reads it as text and stops at its first byte.
    // The loader of NOTEMAP.DAT differs: it accepts a short binary.
    writeFile(folder + "short.dat", Bytes(2048, 0x05));
    ASSERT_EQ(loadMapFile(maps, image, (folder + "short.dat").c_str(), nullptr), MapNotText);
    EXPECT_EQ(maps.problems.list[0].line, 1);
    EXPECT_EQ(maps.problems.list[0].column, 1);
    EXPECT_STREQ(maps.problems.list[0].word, "0x05");
}

TEST_F(MapFiles, ATextFileIsCompiledFromTheBuiltInRows) {
    // The text begins with the UTF-8 byte order mark and has CR LF line ends, and neither may
    // disturb the rules. The escape \xBF ends at the # only because that is no hex digit: a digit
    // or a letter from a to f there would be drawn into it.
    const char text[] = "\xEF\xBB\xBF# made on Windows\r\n10: map 35=36\r\nbends: follow\r\n";
    // The size less one leaves out the NUL that ends the literal, which would otherwise be a byte
    // of the file.
    writeFile(folder + "map.txt", Bytes(text, text + sizeof text - 1));
    // No entry of a map may be 0xFF, so anything the load does not write shows. It has to lay down
    // the built-in rows and the zero reserve before it applies the rules.
    std::memset(image, 0xFF, sizeof image);
    ASSERT_EQ(loadMapFile(maps, image, (folder + "map.txt").c_str(), nullptr), MapOk);
    EXPECT_EQ(maps.bends, BendsFollow);
    EXPECT_EQ(entry(10, 35), 36);
    EXPECT_EQ(entry(1, 60), 67);
    EXPECT_EQ(image[kNoteMapSize - 1], 0);
}

TEST_F(MapFiles, AMissingFileOrAFolderIsReported) {
    EXPECT_EQ(loadMapFile(maps, image, (folder + "none.txt").c_str(), nullptr), MapCannotOpen);
    EXPECT_EQ(maps.problems.list[0].line, 0);
    EXPECT_EQ(maps.problems.list[0].systemError, ENOENT);
    char line[512];
    formatMapProblem(maps.problems.list[0], "none.txt", line, sizeof line);
    EXPECT_EQ(std::string(line), std::string("none.txt: cannot open: ") + std::strerror(ENOENT));
    EXPECT_EQ(loadMapFile(maps, image, folder.c_str(), nullptr), MapIsFolder);
    formatMapProblem(maps.problems.list[0], "maps", line, sizeof line);
    EXPECT_STREQ(line, "maps: a folder, not a map file");
}

#ifndef _WIN32
// Only a regular file is read: a FIFO without a writer would hold the open
// for ever (the test would hang, not fail, were it opened waiting), a
// device may never end, and a loop of links is told as the system tells it.
TEST_F(MapFiles, OnlyARegularFileIsReadAndNothingWaits) {
    std::string fifo = folder + "map.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string loop = folder + "loop.txt";
    // The link points to itself, so following it never reaches a file and the open fails with
    // ELOOP.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const struct {
        std::string path;
        int error;
        int systemError;
    } cases[] = {
        {fifo, MapNotRegularFile, 0},
        {"/dev/zero", MapNotRegularFile, 0},
        {loop, MapCannotOpen, ELOOP},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(loadMapFile(maps, image, c.path.c_str(), nullptr), c.error) << c.path;
        // Exactly one each time: a load begins with an empty list, so the problems of the case
        // before do not pile up.
        ASSERT_EQ(maps.problems.count, 1) << c.path;
        EXPECT_EQ(maps.problems.list[0].line, 0) << c.path;
        EXPECT_EQ(maps.problems.list[0].systemError, c.systemError) << c.path;
    }
    // The null device ends at once: a map without rules, the built-in one.
    EXPECT_EQ(loadMapFile(maps, image, "/dev/null", nullptr), MapOk);
    EXPECT_EQ(entry(1, 60), 67);
}

TEST_F(MapFiles, AFileLongerThanAMegabyteIsRefusedAtTheBound) {
    std::string path = folder + "huge.txt";
    writeFile(path, Bytes(16, ' '));
    // truncate lengthens the file without its bytes being written one by one. The zeros after the
    // 16 spaces are no text either, yet the size must be the one problem reported.
    ASSERT_EQ(truncate(path.c_str(), 2 * kMapTextMax), 0); // the rest reads as zeros
    EXPECT_EQ(loadMapFile(maps, image, path.c_str(), nullptr), MapTooLarge);
    EXPECT_EQ(maps.problems.count, 1);
    EXPECT_EQ(maps.problems.list[0].line, 0);
}
#endif

// To look like text, bytes need a line end, no control bytes such as 0x05, and sound UTF-8. A
// character cut off at the very end is let pass, and a byte order mark alone is enough without a
// line end. In "BC 0A 3C" the line end does not help, as BC can only continue a character. C0
// never occurs in valid UTF-8.
TEST(MapTextLook, TextAsEditorsSaveItAndNothingElse) {
    const struct {
        const char *what;
        Bytes bytes;
        int look;
    } cases[] = {
        {"ASCII with a line end", hex("31 3A 20 6B 65 65 70 0A"), MapLooksText},
        {"a CR line end alone", hex("31 3A 0D"), MapLooksText},
        {"UTF-8 note names", hex("23 20 C3 A9 E2 99 AF 0A"), MapLooksText},
        {"UTF-8 cut at the end", hex("23 0A E2 99"), MapLooksText},
        {"a UTF-8 byte order mark alone", hex("EF BB BF"), MapLooksText},
        {"UTF-16 little-endian", hex("FF FE 31 00 3A 00"), MapLooksUtf16},
        {"UTF-16 big-endian", hex("FE FF 00 31 00 3A"), MapLooksUtf16},
        {"no line end", hex("31 3A 20 6B 65 65 70"), MapLooksBinary},
        {"a control byte", hex("31 0A 05"), MapLooksBinary},
        {"a stray continuation byte", hex("BC 0A 3C"), MapLooksBinary},
        {"a lead byte without its continuation", hex("C3 41 0A"), MapLooksBinary},
        {"an overlong lead", hex("C0 80 0A"), MapLooksBinary},
        {"nothing", {}, MapLooksBinary},
    };
    // For the empty case data() may be null, so the length of 0 has to be looked at before any
    // byte is read.
    for (const auto &c : cases)
        EXPECT_EQ(mapTextLook(c.bytes.data(), static_cast<int>(c.bytes.size())), c.look) << c.what;
}
// --- NOTEMAP.DAT --------------------------------------------------------

Bytes bytesOf(const std::string &text) {
    return Bytes(text.begin(), text.end());
}

// Every shape a NOTEMAP.DAT takes, each read over an image that held another
// map (every entry 5), as a long-running program reads it again.
TEST_F(MapFiles, NoteMapDatIsATextMapWhenItReadsAsOneElseItsBytesCount) {
    // The rule line is 16 bytes and "# " with the line feed 3, which makes the whole text exactly
    // as long as a binary map.
    std::string padded = "1: transpose 12\n# " + std::string(kNoteMapSize - 16 - 3, 'x') + "\n";
    Bytes control(kNoteMapSize, 0x01); // a 4,096-byte binary: every note to 1
    const struct {
        const char *what;
        Bytes bytes;
        bool absent;
        int kind;
        long length;
        int channel, note, expected; // one entry it gives
    } cases[] = {
        {"none", {}, true, NoteMapAbsent, 0, 6, 125, 0},
        {"binary", control, false, NoteMapBinary, kNoteMapSize, 1, 60, 1},
        {"short binary", hex("BC 01 02"), false, NoteMapShort, 3, 1, 0, 60},
        {"short binary, past it", hex("BC 01 02"), false, NoteMapShort, 3, 6, 125, 0},
        {"long binary", control + Bytes(10, 0x02), false, NoteMapLong, kNoteMapSize + 1, 16, 127,
         1},
        {"text", bytesOf("1: transpose 12\n"), false, NoteMapText, 16, 1, 60, 72},
        {"text, another channel", bytesOf("1: transpose 12\n"), false, NoteMapText, 16, 6, 125, 0},
        {"text of 4,096 bytes", bytesOf(padded), false, NoteMapText, kNoteMapSize, 1, 60, 72},
        // Text with a mistake is refused, never its bytes taken for notes.
        {"text with a mistake", bytesOf("1: transpoze 12\n"), false, NoteMapRefused, 16, 1, 0, 127},
        {"text with a mistake, CR LF", bytesOf("bends: kep\r\n"), false, NoteMapRefused, 12, 1, 60,
         67},
        {"UTF-16 text", hex("FF FE 31 00 3A 00 0A 00"), false, NoteMapRefused, 0, 1, 0, 127},
        // Without a line end it may be a short binary of notes 32 to 126, and is read as one.
        {"one line, no line end", bytesOf("1: transpoze"), false, NoteMapShort, 12, 1, 0, '1'},
        {"short binary with a 0x0A", hex("BC 0A 3C"), false, NoteMapShort, 3, 1, 1, 10},
        {"empty", {}, false, NoteMapText, 0, 1, 60, 67},
    };
    // A short binary replaces only the entries it has: BC becomes 60 once bit 7 is cleared, and
    // channel 6's note 125 keeps its built-in 0. "1: transpoze" is refused with a line end, but
    // without one its first byte, the character '1', becomes the entry for note 0. An empty file
    // counts as a text map without rules, although mapTextLook calls no bytes at all binary.
    for (const auto &c : cases) {
        std::string path = folder + "NOTEMAP.DAT";
        // Otherwise the file of an earlier case would still be there for a case that wants none.
        std::remove(path.c_str());
        if (!c.absent) writeFile(path, c.bytes);
        // No expected entry in the table is 5, so whatever the load leaves unwritten makes a case
        // fail.
        std::memset(image, 5, sizeof image);
        long length = -1;
        EXPECT_EQ(loadNoteMapFile(maps, image, path.c_str(), length), c.kind) << c.what;
        // A file that is too long is reported as kNoteMapSize + 1 whatever its real size, here
        // 4,106 bytes. The value says only that there is more, so it must not be shown as the
        // file's length.
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(entry(c.channel, c.note), c.expected) << c.what;
        // The last byte of the reserve comes from the file only when the file is long enough to
        // reach it, and the control bytes are 1. In the other cases it has to be 0, not the 5 from
        // before.
        EXPECT_EQ(image[kNoteMapSize - 1], c.kind == NoteMapBinary || c.kind == NoteMapLong ? 1 : 0)
            << c.what;
    }
}

TEST_F(MapFiles, ATextNoteMapDatKeepsItsBendsLineAndABinaryOneHasNone) {
    std::string path = folder + "NOTEMAP.DAT";
    writeFile(path, bytesOf("bends: keep\n"));
    long length = 0;
    ASSERT_EQ(loadNoteMapFile(maps, image, path.c_str(), length), NoteMapText);
    EXPECT_EQ(maps.bends, BendsKeep);
    // The same path now holds a binary of three bytes, loaded into the context that has just read
    // a text map.
    writeFile(path, hex("00 01 02"));
    ASSERT_EQ(loadNoteMapFile(maps, image, path.c_str(), length), NoteMapShort);
    EXPECT_EQ(maps.bends, -1);
    EXPECT_EQ(maps.problems.count, 0); // the text's problems are not this map's
}

TEST_F(MapFiles, ATextNoteMapDatWithAMistakeKeepsItsProblemsAndWhere) {
    std::string path = folder + "NOTEMAP.DAT";
    writeFile(path, bytesOf("# mine\n1-5: mirror 63.5\nbends: kep\n"));
    long length = 0;
    ASSERT_EQ(loadNoteMapFile(maps, image, path.c_str(), length), NoteMapRefused);
    ASSERT_EQ(maps.problems.count, 1);
    char line[256];
    formatMapProblem(maps.problems.list[0], "NOTEMAP.DAT", line, sizeof line);
    EXPECT_STREQ(line, "NOTEMAP.DAT:3:8: not a pitch-bend choice (bends: mirror, keep or follow): "
                       "\"kep\"");
    char note[160];
    // The note tells only of lengths. For a refused file it gives nothing, and the problems say
    // what is wrong.
    EXPECT_FALSE(formatNoteMapFileNote(NoteMapRefused, length, note, sizeof note));
}

#ifndef _WIN32
// Anything but a regular file named NOTEMAP.DAT is refused, with the built-in
// image left and the reason kept; a name that is not there is no map at all.
TEST_F(MapFiles, ANoteMapDatThatIsNoFileIsRefusedAndSaysWhy) {
    std::string fifo = folder + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string loop = folder + "loop";
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    std::string file = folder + "file";
    writeFile(file, bytesOf("1: keep\n"));
    const struct {
        std::string path;
        int kind;
        int error;
    } cases[] = {
        {folder, NoteMapRefused, MapIsFolder},
        {fifo, NoteMapRefused, MapNotRegularFile},
        {"/dev/zero", NoteMapRefused, MapNotRegularFile},
        {loop, NoteMapRefused, MapCannotOpen},
        {folder + "none", NoteMapAbsent, MapCannotOpen},
        {file + "/NOTEMAP.DAT", NoteMapAbsent, MapCannotOpen}, // ENOTDIR: not there either
    };
    // An absent map also leaves one problem, MapCannotOpen, the same error as the loop of links.
    // Only the kind tells "no map there" from "a map that cannot be used", so a caller must go by
    // the kind and not by the count of problems.
    for (const auto &c : cases) {
        long length = -1;
        std::memset(image, 5, sizeof image);
        EXPECT_EQ(loadNoteMapFile(maps, image, c.path.c_str(), length), c.kind) << c.path;
        // The image held 5 everywhere, so 67 shows that the built-in rows are laid down even when
        // nothing could be read.
        EXPECT_EQ(entry(1, 60), 67) << c.path;
        ASSERT_EQ(maps.problems.count, 1) << c.path;
        EXPECT_EQ(maps.problems.list[0].error, c.error) << c.path;
    }
}
#endif

TEST(NoteMapPath, JoinsTheFolderAndTheNameOrRefusesWhatDoesNotFit) {
    char path[32];
    // The folder is given with its slash at the end, and the name follows it directly.
    ASSERT_TRUE(noteMapPathIn("/opt/nf/", path, sizeof path));
    EXPECT_STREQ(path, "/opt/nf/NOTEMAP.DAT");
    // A null folder gives the bare name, which the system looks up in the current directory.
    ASSERT_TRUE(noteMapPathIn(nullptr, path, sizeof path));
    EXPECT_STREQ(path, "NOTEMAP.DAT");
    // The folder has 24 characters and the name 11, and 35 do not fit into 32 bytes with the NUL.
    // A path cut short could name another file, so the answer is false.
    EXPECT_FALSE(noteMapPathIn("/a/folder/much/too/long/", path, sizeof path));
}

TEST(NoteMapFileNote, TellsALengthThatIsNoBinaryMapsInGroupedNumbers) {
    const struct {
        int kind;
        long length;
        const char *text; // null: nothing to tell
    } cases[] = {
        {NoteMapShort, 100,
         "NOTEMAP.DAT is 100 bytes, not 4,096: the entries past them are the "
         "built-in ones"},
        {NoteMapShort, 1,
         "NOTEMAP.DAT is 1 byte, not 4,096: the entries past them are the "
         "built-in ones"},
        {NoteMapShort, 2048,
         "NOTEMAP.DAT is 2,048 bytes, not 4,096: the entries past them are "
         "the built-in ones"},
        {NoteMapLong, kNoteMapSize + 1,
         "NOTEMAP.DAT is longer than 4,096 bytes: the bytes past them are ignored"},
        {NoteMapBinary, kNoteMapSize, nullptr},
        {NoteMapText, 100, nullptr},
        {NoteMapAbsent, 0, nullptr},
    };
    for (const auto &c : cases) {
        // Filled beforehand, because a kind with nothing to tell must also empty the buffer. A
        // caller that prints it without looking at the result then shows no old text.
        char text[160] = "stale";
        EXPECT_EQ(formatNoteMapFileNote(c.kind, c.length, text, sizeof text), c.text != nullptr);
        EXPECT_STREQ(text, c.text ? c.text : "") << c.kind << " " << c.length;
    }
}

// --- The example maps ----------------------------------------------------

struct ExampleCase {
    const char *file;
    int channel;
    int note;
    int expected;
};

// The built-in row of channel 1 is 127 - n, so 60 gives 67. Channel 6 mirrors within the octave:
// 60, the lowest note of its octave, gives 71, the highest. In negative harmony D5 (74) becomes a
// G, and 79 is nearer than 67. Around middle C, 120 - 127 is -7, below the range, and an octave up
// makes it 5. In D dorian 71 lies three scale steps above F4, so it goes three steps below, to 60.
const ExampleCase kExamples[] = {
    {"defaults.txt", 1, 60, 67},
    {"defaults.txt", 1, 0, 127},
    {"defaults.txt", 5, 127, 0},
    {"defaults.txt", 6, 60, 71},
    {"defaults.txt", 9, 119, 108},
    {"defaults.txt", 6, 121, 0},
    {"defaults.txt", 10, 36, 36},
    {"defaults.txt", 16, 127, 127},
    // Negative harmony in G: G <-> D, B <-> Bb, C <-> A, E <-> F, nearest octave.
    {"negative-harmony-g.txt", 1, 67, 62},  // G4 -> D4
    {"negative-harmony-g.txt", 1, 62, 67},  // D4 -> G4
    {"negative-harmony-g.txt", 2, 71, 70},  // B4 -> Bb4
    {"negative-harmony-g.txt", 3, 74, 79},  // D5 -> G5
    {"negative-harmony-g.txt", 9, 72, 69},  // C5 -> A4
    {"negative-harmony-g.txt", 16, 64, 65}, // E4 -> F4
    {"negative-harmony-g.txt", 11, 66, 63}, // F#4 -> Eb4
    {"negative-harmony-g.txt", 10, 36, 36}, // the kick drum stays
    {"negative-harmony-g.txt", 10, 42, 42},
    // Around middle C: n -> 120 - n.
    {"mirror-middle-c.txt", 1, 60, 60},
    {"mirror-middle-c.txt", 4, 64, 56},
    {"mirror-middle-c.txt", 7, 72, 48},
    {"mirror-middle-c.txt", 16, 0, 120},
    {"mirror-middle-c.txt", 1, 127, 5},
    {"mirror-middle-c.txt", 1, 121, 11},
    {"mirror-middle-c.txt", 10, 38, 38},
    // D dorian around F4.
    {"d-dorian.txt", 1, 62, 69},
    {"d-dorian.txt", 1, 64, 67},
    {"d-dorian.txt", 2, 65, 65},
    {"d-dorian.txt", 9, 71, 60},
    {"d-dorian.txt", 11, 74, 57},
    {"d-dorian.txt", 16, 66, 64},
    {"d-dorian.txt", 10, 62, 62},
    // Acoustic to electronic drums; everything else built in.
    {"drum-remap.txt", 10, 35, 36},
    {"drum-remap.txt", 10, 38, 40},
    {"drum-remap.txt", 10, 42, 44},
    {"drum-remap.txt", 10, 49, 57},
    {"drum-remap.txt", 10, 51, 59},
    {"drum-remap.txt", 10, 36, 36},
    {"drum-remap.txt", 1, 60, 67},
    {"drum-remap.txt", 6, 60, 71},
};

TEST(MapExamples, EachGivesTheNotesWorkedOutByHand) {
    for (const ExampleCase &c : kExamples) {
        // A file that does not load ends the test, since entry would then read a map that is not
        // the example's. The problem text in the message tells where the file went wrong.
        ASSERT_EQ(loadMapFile(maps, image, examplePath(c.file).c_str(), nullptr), MapOk)
            << c.file << ": " << problemText(0);
        EXPECT_EQ(entry(c.channel, c.note), c.expected)
            << c.file << " channel " << c.channel << " note " << c.note;
    }
}

TEST(MapExamples, TheDefaultsWrittenOutAreTheBuiltInMap) {
    ASSERT_EQ(loadMapFile(maps, image, examplePath("defaults.txt").c_str(), nullptr), MapOk);
    unsigned char builtIn[kNoteMapSize];
    startMapImage(builtIn);
    // The whole image is compared, the reserve included, so a change to the built-in rows has to
    // be made in defaults.txt as well.
    EXPECT_EQ(std::memcmp(image, builtIn, kNoteMapSize), 0);
}

// The one choice every program makes: the named file over NOTEMAP.DAT,
// NOTEMAP.DAT over the built-in map, and only a named file can fail.
TEST_F(MapFiles, TheNamedFileComesBeforeNoteMapDatAndTheBuiltInMapLast) {
    // These strings must outlive the table below, which only borrows their c_str() pointers.
    std::string named = folder + "named.txt";
    std::string broken = folder + "broken.txt";
    std::string dat = folder + "NOTEMAP.DAT";
    std::string missing = folder + "missing.txt";
    writeFile(named, hex("31 3A 20 74 72 61 6E 73 70 6F 73 65 20 32 0A")); // "1: transpose 2\n"
    writeFile(broken, hex("31 3A 20 6E 6F 6E 65 0A"));                     // "1: none\n"
    writeFile(
        dat,
        hex("62 65 6E 64 73 3A 20 6B 65 65 70 0A 31 3A 20 6B 65 65 70 0A")); // "bends: keep\n1:
                                                                             // keep\n"
    struct Case {
        const char *what;
        const char *named;
        // Null means that the user named no file. A null noteMap means there is no place to look
        // for NOTEMAP.DAT.
        const char *noteMap;
        bool usable;
        int note60; // what channel 1's note 60 becomes; a map not usable is not played
        int bends;
        // A missing NOTEMAP.DAT leaves one problem and the map is still usable, so callers must
        // ask usable and not count problems.
        int problems;
        // With a named file the kind stays NoteMapAbsent even though dat exists: NOTEMAP.DAT is
        // not turned to, not even when the named file fails.
        int kind;
    } cases[] = {
        {"the named file", named.c_str(), dat.c_str(), true, 62, -1, 0, NoteMapAbsent},
        {"a named file with a problem", broken.c_str(), dat.c_str(), false, -1, -1, 1,
         NoteMapAbsent},
        {"a named file not there", missing.c_str(), dat.c_str(), false, -1, -1, 1, NoteMapAbsent},
        {"NOTEMAP.DAT as text", nullptr, dat.c_str(), true, 60, BendsKeep, 0, NoteMapText},
        {"no NOTEMAP.DAT", nullptr, missing.c_str(), true, 67, -1, 1, NoteMapAbsent},
        {"nowhere to look", nullptr, nullptr, true, 67, -1, 0, NoteMapAbsent},
    };
    for (const Case &c : cases) {
        // 0x55 is 85, which no case expects for note 60, so an image left as it was cannot pass
        // for a map.
        std::memset(image, 0x55, kNoteMapSize); // what a map before left
        ResolvedNoteMap found = resolveNoteMap(maps, image, c.named, c.noteMap);
        EXPECT_EQ(found.usable, c.usable) << c.what;
        // Tells that a file was named, not that it could be loaded: it is true for the broken and
        // the missing file too.
        EXPECT_EQ(found.named, c.named != nullptr) << c.what;
        EXPECT_EQ(found.kind, c.kind) << c.what;
        // -1 stands for a map that is not usable, whose rows are left unchecked.
        if (c.note60 >= 0) {
            EXPECT_EQ(entry(1, 60), c.note60) << c.what;
        }
        EXPECT_EQ(maps.bends, c.bends) << c.what;
        EXPECT_EQ(maps.problems.count, c.problems) << c.what;
    }
}

} // namespace
