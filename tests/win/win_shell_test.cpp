// The Win32 program's own pieces that need no window: replacing the output
// file whole, splitting a path at its folder, and finding the executable's
// folder.
#include "job/job.h"
#include "replace/file_replace.h"
#include "win/win32_dialogs.h"
#include "win/win32_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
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
        std::FILE *file = std::fopen(path(name).c_str(), "rb");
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

    int replaceWith(const char *name, const std::string &bytes) const {
        int step = replaceBegin(path(name).c_str());
        if (step != ReplaceOk) return step;
        step = replaceWrite(reinterpret_cast<const unsigned char *>(bytes.data()),
                            static_cast<int>(bytes.size()));
        if (step != ReplaceOk) {
            replaceAbandon();
            return step;
        }
        return replaceCommit();
    }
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
    EXPECT_EQ(replaceBegin(path("x.MID").c_str()), ReplaceNotRegular);
    DWORD attributes = GetFileAttributesA(path("x.MID").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(names(), "x.MID");
}

TEST_F(ReplaceFolder, AbandonedReplacementKeepsTheOldFile) {
    write("keep.mid", "old");
    ASSERT_EQ(replaceBegin(path("keep.MID").c_str()), ReplaceOk);
    const unsigned char half[] = {'n', 'e'};
    ASSERT_EQ(replaceWrite(half, 2), ReplaceOk);
    replaceAbandon();
    EXPECT_EQ(read("keep.mid"), "old");
    EXPECT_EQ(names(), "keep.mid");
}

TEST_F(ReplaceFolder, AMissingFolderFailsToCreateTheTemporaryFile) {
    EXPECT_EQ(replaceBegin(path("none\\a.MID").c_str()), ReplaceCreate);
    EXPECT_NE(replaceSystemError(), 0);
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

// "C:\ソフト\表.mid" in Shift-JIS: the second bytes of ソ (83 5C) and 表 (95 5C)
// are the backslash's code.
const char kShiftJisPath[] = "C:\\\x83\x5C\x83\x74\x83\x67\\\x95\x5C.mid";

TEST(FolderPartShiftJis, SecondBytesOfDoubleByteCharactersAreNoSeparators) {
    if (GetACP() != 932) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 932";
    EXPECT_EQ(folderPartLength(kShiftJisPath), 10); // "C:\ソフト\"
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

} // namespace
