// The Win32 program's own pieces that need no window: replacing the output
// file whole, opening names outside the ANSI code page, splitting a path at
// its folder, finding the executable's folder, splitting the command line
// and breaking a long path into a box's lines.
#include "job/job.h"
#include "replace/file_open.h"
#include "replace/file_replace.h"
#include "replace/win32_paths.h"
#include "win/win32_arguments.h"
#include "win/win32_boxes.h"
#include "win/win32_dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// A fresh folder under the system's temporary folder, removed with its files
// at the end of each test.
class ReplaceFolder : public ::testing::Test {
  protected:
    std::string folder;

    void SetUp() override {
        char base[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, base), 0u);
        char name[64];
        std::snprintf(name, sizeof name, "noteflip-test-%lu-%lu\\",
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      static_cast<unsigned long>(GetTickCount()));
        folder = std::string(base) + name;
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    }

    void TearDown() override {
        WIN32_FIND_DATAA found;
        HANDLE walk = FindFirstFileA((folder + "*").c_str(), &found);
        if (walk != INVALID_HANDLE_VALUE) {
            do {
                std::string path = folder + found.cFileName;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryA(path.c_str());
                else
                    DeleteFileA(path.c_str());
            } while (FindNextFileA(walk, &found));
            FindClose(walk);
        }
        RemoveDirectoryA(folder.c_str());
    }

    std::string path(const char *name) const { return folder + name; }

    void write(const char *name, const std::string &bytes) const {
        std::FILE *file = std::fopen(path(name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    std::string read(const char *name) const {
        return readAll(std::fopen(path(name).c_str(), "rb"));
    }

    // The bytes of the file open in file, which is closed; "<missing>" for null.
    static std::string readAll(std::FILE *file) {
        if (!file) return "<missing>";
        std::string bytes;
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
        return bytes;
    }

    // The names in the folder, sorted by the file system, joined with spaces.
    std::string names() const {
        std::string all;
        WIN32_FIND_DATAA found;
        HANDLE walk = FindFirstFileA((folder + "*").c_str(), &found);
        if (walk == INVALID_HANDLE_VALUE) return all;
        do {
            if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0)
                continue;
            all += std::string(all.empty() ? "" : " ") + found.cFileName;
        } while (FindNextFileA(walk, &found));
        FindClose(walk);
        return all;
    }

    int replaceWith(const char *name, const std::string &bytes) {
        int step = replaceBegin(replacement, path(name).c_str());
        if (step != ReplaceOk) return step;
        step = replaceWrite(replacement, reinterpret_cast<const unsigned char *>(bytes.data()),
                            static_cast<int>(bytes.size()));
        if (step != ReplaceOk) {
            replaceAbandon(replacement);
            return step;
        }
        return replaceCommit(replacement);
    }
    FileReplacement replacement; // a plain one
};

TEST_F(ReplaceFolder, ReplacesAnExistingFileWholeAndLeavesNoTemporaryFile) {
    write("song.mid", std::string(1000, 'o'));
    ASSERT_EQ(replaceWith("song.MID", "new bytes"), ReplaceOk);
    // song.mid and song.MID are one file on Windows.
    EXPECT_EQ(read("song.mid"), "new bytes");
    EXPECT_EQ(names(), "song.mid");
}

TEST_F(ReplaceFolder, CreatesAMissingFile) {
    ASSERT_EQ(replaceWith("a.MID", std::string("MThd\0\0\0\6", 8)), ReplaceOk);
    EXPECT_EQ(read("a.MID"), std::string("MThd\0\0\0\6", 8));
    EXPECT_EQ(names(), "a.MID");
}

TEST_F(ReplaceFolder, RefusesAFolderAndLeavesItAlone) {
    ASSERT_TRUE(CreateDirectoryA(path("x.MID").c_str(), nullptr));
    EXPECT_EQ(replaceBegin(replacement, path("x.MID").c_str()), ReplaceNotRegular);
    DWORD attributes = GetFileAttributesA(path("x.MID").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(names(), "x.MID");
}

// The user's read-only mark is kept: nothing is asked or written, and the
// flag stays (a move over the file would replace it under Wine, and drop it).
TEST_F(ReplaceFolder, RefusesAReadOnlyFileAndKeepsItsFlag) {
    write("song.mid", "old");
    ASSERT_TRUE(SetFileAttributesA(path("song.mid").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(replaceCheckTarget(replacement, path("song.MID").c_str()), ReplaceRename);
    EXPECT_EQ(replacement.systemError, static_cast<int>(ERROR_FILE_READ_ONLY));
    EXPECT_EQ(replaceWith("song.MID", "new"), ReplaceRename);
    EXPECT_EQ(read("song.mid"), "old");
    EXPECT_EQ(names(), "song.mid");
    DWORD attributes = GetFileAttributesA(path("song.mid").c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(path("song.mid").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ReplaceFolder, TellsTheSongItselfFromAnotherFile) {
    write("song.mid", "song");
    write("other.mid", "song");
    EXPECT_TRUE(sameFile(path("song.mid").c_str(), path("song.MID").c_str()));
    EXPECT_TRUE(sameFile(path("song.mid").c_str(), path("song.mid").c_str()));
    EXPECT_FALSE(sameFile(path("song.mid").c_str(), path("other.mid").c_str()));
    // An output that is not there yet is no file of the song's.
    EXPECT_FALSE(sameFile(path("song.mid").c_str(), path("new.MID").c_str()));
    EXPECT_FALSE(sameFile("", path("song.MID").c_str()));
}

// "Songs." beside "Songs": without the prefix the system trims the dot, and
// the replacement would go to the twin.
TEST_F(ReplaceFolder, AFolderWhoseNameEndsInADotIsTakenAsItIs) {
    wchar_t wide[kWidePathRoom];
    ASSERT_TRUE(widePath(path("Songs.").c_str(), wide, kWidePathRoom));
    ASSERT_TRUE(CreateDirectoryW(wide, nullptr));
    ASSERT_TRUE(CreateDirectoryA(path("Songs").c_str(), nullptr));
    write("Songs\\song.mid", "twin");
    std::string dotted = path("Songs.\\song.mid");
    EXPECT_EQ(replaceWith("Songs.\\song.MID", "flipped"), ReplaceOk);
    std::FILE *file = openForReading(dotted.c_str());
    EXPECT_EQ(readAll(file), "flipped");
    EXPECT_EQ(read("Songs\\song.mid"), "twin");
    EXPECT_FALSE(sameFile(dotted.c_str(), path("Songs\\song.mid").c_str()));
    ASSERT_TRUE(widePath(dotted.c_str(), wide, kWidePathRoom));
    DeleteFileW(wide);
    ASSERT_TRUE(widePath(path("Songs.").c_str(), wide, kWidePathRoom));
    RemoveDirectoryW(wide);
    DeleteFileA(path("Songs\\song.mid").c_str());
    RemoveDirectoryA(path("Songs").c_str());
}

TEST_F(ReplaceFolder, AbandonedReplacementKeepsTheOldFile) {
    write("keep.mid", "old");
    ASSERT_EQ(replaceBegin(replacement, path("keep.MID").c_str()), ReplaceOk);
    const unsigned char half[] = {'n', 'e'};
    ASSERT_EQ(replaceWrite(replacement, half, 2), ReplaceOk);
    replaceAbandon(replacement);
    EXPECT_EQ(read("keep.mid"), "old");
    EXPECT_EQ(names(), "keep.mid");
}

// The modes are POSIX ones: asked for here, each is refused before anything
// is written, rather than the file replaced another way than asked.
TEST_F(ReplaceFolder, AReplacementThatAsksForAPosixModeIsRefused) {
    write("song.mid", "old");
    for (int mode = 0; mode < 3; ++mode) {
        FileReplacement asking;
        asking.options.followLinks = mode == 0;
        asking.options.deferCommit = mode == 1;
        asking.options.intoStandardOutput = mode == 2;
        EXPECT_EQ(replaceCheckTarget(asking, path("song.MID").c_str()), ReplaceCreate) << mode;
        EXPECT_EQ(replaceBegin(asking, path("song.MID").c_str()), ReplaceCreate) << mode;
        EXPECT_EQ(asking.systemError, ERROR_NOT_SUPPORTED) << mode;
        replaceAbandon(asking);
    }
    EXPECT_EQ(read("song.mid"), "old");
    EXPECT_EQ(names(), "song.mid");
}

TEST_F(ReplaceFolder, AMissingFolderFailsToCreateTheTemporaryFile) {
    EXPECT_EQ(replaceBegin(replacement, path("none\\a.MID").c_str()), ReplaceCreate);
    EXPECT_NE(replacement.systemError, 0);
    EXPECT_EQ(names(), "");
}

struct FolderCase {
    const char *path;
    int folderLength;
};

const FolderCase kFolderCases[] = {
    {"C:\\Songs\\tune.mid", 9},
    {"C:tune.mid", 2},     // the drive's current folder
    {"tune.mid", 0},       // the current folder
    {"Z:/tmp/a b.mid", 7}, // forward slashes are separators too
    {"\\\\server\\share\\x.mid", 15},
    {"C:\\Songs\\", 9},
};

// Names each case by its path in the test list.
void PrintTo(const FolderCase &c, std::ostream *out) {
    *out << c.path;
}

class FolderPart : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderPart, EndsAfterTheLastSeparator) {
    EXPECT_EQ(folderPartLength(GetParam().path), GetParam().folderLength) << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, FolderPart, ::testing::ValuesIn(kFolderCases));

// Paths as the program holds them, in UTF-8. Read as Shift-JIS, the last
// byte of "я" (D1 8F) would start a double-byte character and swallow the
// backslash after it; the split must not depend on the ANSI code page (the
// tests run under 1252 and 932).
TEST(FolderPartUtf8, CharactersOutsideAsciiAreNoSeparators) {
    EXPECT_EQ(folderPartLength(u8"C:\\песня\\x.mid"), 14);   // "C:\", 5 x 2 bytes, "\"
    EXPECT_EQ(folderPartLength(u8"C:\\ソフト\\表.mid"), 13); // "C:\", 3 x 3 bytes, "\"
}

TEST(NoteMapFolder, IsTheFolderHoldingThisProgram) {
    char folder[kMaxPath];
    ASSERT_TRUE(win32Platform().noteMapFolder(folder, kMaxPath));
    size_t length = std::strlen(folder);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(folder[length - 1], '\\');
    char self[kMaxPath];
    DWORD n = GetModuleFileNameA(nullptr, self, kMaxPath);
    ASSERT_GT(n, length);
    EXPECT_EQ(std::string(self, length), folder);
    EXPECT_EQ(std::strchr(self + length, '\\'), nullptr) << self;
}

TEST(NoteMapFolder, RefusesABufferTooSmallForThePath) {
    char folder[8];
    EXPECT_FALSE(win32Platform().noteMapFolder(folder, sizeof folder));
}

// Names outside the ANSI code page (and outside 1252 and 932 both, for the
// Chinese and the emoji), each beside the name the ANSI command line turns
// it into: the file named is the file read and the file replaced.
struct NameCase {
    const wchar_t *name;     // the song, in UTF-16 as the system has it
    const char *utf8;        // the same name as the program holds it
    const wchar_t *nearName; // the "best fit" of the name, another file
};

const NameCase kNameCases[] = {
    {L"piosenk\u0105.MID", u8"piosenką.MID", L"piosenka.MID"},
    {L"\u043f\u0435\u0441\u043d\u044f.MID", u8"песня.MID", L"?????.MID"},
    {L"\u6b4c\u66f2.MID", u8"歌曲.MID", L"??.MID"},
    {L"\U0001F3B5song.MID", u8"🎵song.MID", L"??song.MID"},
    {L"caf\u00e9 na\u00efve.MID", u8"café naïve.MID", L"cafe naive.MID"},
};

class UnicodeNames : public ReplaceFolder, public ::testing::WithParamInterface<NameCase> {
  protected:
    std::wstring widePathOf(const wchar_t *name) const {
        wchar_t folderWide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, folderWide, MAX_PATH);
        return std::wstring(folderWide) + name;
    }
    std::string utf8PathOf(const char *name) const {
        wchar_t folderWide[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, folderWide, MAX_PATH);
        char folderUtf8[3 * MAX_PATH];
        utf8Text(folderWide, folderUtf8, sizeof folderUtf8);
        return std::string(folderUtf8) + name;
    }
    void writeWide(const wchar_t *name, const std::string &bytes) const {
        std::FILE *file = _wfopen(widePathOf(name).c_str(), L"wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string readWide(const wchar_t *name) const {
        return readAll(_wfopen(widePathOf(name).c_str(), L"rb"));
    }
};

void PrintTo(const NameCase &c, std::ostream *out) {
    *out << c.utf8;
}

TEST_P(UnicodeNames, AreReadAndReplacedThemselvesAndTheNearNameIsLeftAlone) {
    const NameCase &c = GetParam();
    // "?" cannot be in a Windows name; such a best fit has no file to lose.
    bool nearFile = std::wcschr(c.nearName, L'?') == nullptr;
    writeWide(c.name, "the song");
    if (nearFile) writeWide(c.nearName, "another song");
    std::string path = utf8PathOf(c.utf8);

    std::FILE *file = openForReading(path.c_str());
    ASSERT_NE(file, nullptr) << "error " << openFailureCode();
    char got[16] = {0};
    EXPECT_EQ(std::fread(got, 1, sizeof got, file), 8u);
    std::fclose(file);
    EXPECT_STREQ(got, "the song");

    ASSERT_EQ(replaceCheckTarget(replacement, path.c_str()), ReplaceOk);
    ASSERT_EQ(replaceBegin(replacement, path.c_str()), ReplaceOk);
    const unsigned char mirrored[] = {'m', 'i', 'r', 'r', 'o', 'r', 'e', 'd'};
    ASSERT_EQ(replaceWrite(replacement, mirrored, sizeof mirrored), ReplaceOk);
    ASSERT_EQ(replaceCommit(replacement), ReplaceOk);
    EXPECT_EQ(readWide(c.name), "mirrored");
    if (nearFile) {
        EXPECT_EQ(readWide(c.nearName), "another song");
    }
}

INSTANTIATE_TEST_SUITE_P(Names, UnicodeNames, ::testing::ValuesIn(kNameCases));

TEST_F(ReplaceFolder, AFailedOpenTellsTheSystemsCodeAndTheCLibrarysNumber) {
    errno = 0;
    EXPECT_EQ(openForReading(path("none.mid").c_str()), nullptr);
    EXPECT_EQ(openFailureCode(), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(errno, ENOENT);
    // Bytes that are not UTF-8 name no file; they are refused, not guessed at.
    EXPECT_EQ(openForReading((folder + "\xFF.mid").c_str()), nullptr);
    EXPECT_EQ(openFailureCode(), static_cast<int>(ERROR_INVALID_NAME));
}

struct WideCase {
    std::string path;
    std::wstring wide; // empty: refused
};

std::wstring repeated(const wchar_t *part, int times) {
    std::wstring all;
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

std::string repeated(const char *part, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += part;
    return all;
}

TEST(WidePath, LiftsTheClassicLimitForAbsolutePathsOnly) {
    const std::string deep = repeated("folder\\", 40); // 280 bytes
    const std::wstring deepWide = repeated(L"folder\\", 40);
    const WideCase cases[] = {
        {"C:\\Songs\\tune.mid", L"C:\\Songs\\tune.mid"},
        {u8"C:\\Песни\\歌.mid", L"C:\\\u041f\u0435\u0441\u043d\u0438\\\u6b4c.mid"},
        {"C:\\" + deep + "x.mid", L"\\\\?\\C:\\" + deepWide + L"x.mid"},
        {"Z:/" + repeated("folder/", 40) + "x.mid", L"\\\\?\\Z:\\" + deepWide + L"x.mid"},
        {"\\\\server\\share\\" + deep + "x.mid",
         L"\\\\?\\UNC\\server\\share\\" + deepWide + L"x.mid"},
        // Relative, or with parts the prefix would take literally: as they are.
        {deep + "x.mid", deepWide + L"x.mid"},
        {"C:\\" + deep + "..\\x.mid", L"C:\\" + deepWide + L"..\\x.mid"},
        // A part ending in a dot or a space is kept by the prefix, not trimmed.
        {"C:\\Songs.\\x.mid", L"\\\\?\\C:\\Songs.\\x.mid"},
        {"C:/Songs /x.mid", L"\\\\?\\C:\\Songs \\x.mid"},
        {"Songs.\\x.mid", L"Songs.\\x.mid"},
        {"C:\\Songs\\.\\x.mid", L"C:\\Songs\\.\\x.mid"},
        {"C:\\\xC0\xAF.mid", L""}, // an overlong "/": not UTF-8
    };
    for (const WideCase &c : cases) {
        SCOPED_TRACE(c.path);
        wchar_t wide[kWidePathRoom];
        bool converted = widePath(c.path.c_str(), wide, kWidePathRoom);
        EXPECT_EQ(converted, !c.wide.empty());
        if (converted) {
            EXPECT_EQ(std::wstring(wide), c.wide);
        }
    }
}

struct CommandLineCase {
    const wchar_t *commandLine;
    std::vector<std::string> arguments;
};

TEST(JobArguments, OneArgumentAsTheCommandLineGaveItSeveralSplit) {
    const CommandLineCase cases[] = {
        {L"NOTEFLIP.EXE", {""}},
        {L"\"C:\\Program Files\\NOTEFLIP\\NOTEFLIP.EXE\"  ", {""}},
        {L"NOTEFLIP.EXE C:\\x.mid", {"C:\\x.mid"}},
        // One quoted path keeps its quotes: the job strips them.
        {L"\"C:\\P F\\NOTEFLIP.EXE\" \"C:\\a b.mid\"", {"\"C:\\a b.mid\""}},
        {L"NOTEFLIP.EXE \"", {"\""}},
        {L"NOTEFLIP.EXE \u043f\u0435\u0441\u043d\u044f.mid", {u8"песня.mid"}},
        {L"NOTEFLIP.EXE C:\\a.mid C:\\b.mid", {"C:\\a.mid", "C:\\b.mid"}},
        {L"NOTEFLIP.EXE \"C:\\a b.mid\" C:\\\U0001F3B5.mid \"Z:\\d e.mid\"",
         {"C:\\a b.mid", u8"C:\\🎵.mid", "Z:\\d e.mid"}},
    };
    for (const CommandLineCase &c : cases) {
        keepJobArguments(c.commandLine);
        std::vector<std::string> kept;
        for (int i = 0; i < jobArgumentCount(); ++i)
            kept.push_back(jobArgument(i));
        EXPECT_EQ(kept, c.arguments) << c.arguments[0];
    }
}

TEST_F(ReplaceFolder, AnUnquotedPathWithSpacesThatNamesAFileIsOneArgument) {
    write("a b.mid", "song");
    wchar_t line[MAX_PATH + 32];
    std::swprintf(line, MAX_PATH + 32, L"NOTEFLIP.EXE %hsa b.mid", folder.c_str());
    keepJobArguments(line);
    ASSERT_EQ(jobArgumentCount(), 1);
    EXPECT_EQ(std::string(jobArgument(0)), path("a b.mid"));
    // Without such a file, the words are files of their own.
    std::swprintf(line, MAX_PATH + 32, L"NOTEFLIP.EXE %hsc d.mid", folder.c_str());
    keepJobArguments(line);
    EXPECT_EQ(jobArgumentCount(), 2);
}

TEST(JobArguments, AnArgumentTooLongForTheJobStaysTooLong) {
    std::wstring line = L"NOTEFLIP.EXE C:\\" + repeated(L"\u6b4c", 3000) + L".mid";
    keepJobArguments(line.c_str());
    ASSERT_EQ(jobArgumentCount(), 1);
    EXPECT_GE(std::strlen(jobArgument(0)), static_cast<size_t>(kMaxPath));
}

// The box's lines, joined again, are the path; a line ends after a folder's
// separator where one is near its end.
TEST(BoxPath, ALongPathIsBrokenIntoLinesThatKeepEveryCharacter) {
    std::string path = "C:\\" + repeated(u8"Музыка\\", 30) + u8"песня.mid";
    wchar_t wide[kWidePathRoom];
    ASSERT_GT(wideText(path.c_str(), wide, kWidePathRoom), 0);
    startBoxText();
    ASSERT_TRUE(appendBoxPath(path.c_str()));
    std::wstring shown = boxText();
    std::wstring joined;
    int lines = 1;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != L'\n') {
            joined += shown[i];
            continue;
        }
        ++lines;
        EXPECT_EQ(shown[i - 1], L'\\') << "line " << lines - 1 << " ends inside a name";
    }
    EXPECT_EQ(joined, std::wstring(wide));
    EXPECT_GT(lines, 2);

    startBoxText();
    ASSERT_TRUE(appendBoxPath("C:\\Songs\\tune.MID"));
    EXPECT_EQ(std::wstring(boxText()), L"C:\\Songs\\tune.MID");
}

} // namespace
