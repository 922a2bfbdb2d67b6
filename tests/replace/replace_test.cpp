// The POSIX file replacement: each mode through its own FileReplacement,
// replacements under way side by side, and a signal that ends the process
// while they are.
#include "replace/file_replace.h"
#include "replace/remove_on_signal.h"
#include "testing/song_bytes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const Bytes kSong = hex("4D 54 68 64 00 00 00 06  00 00 00 01 00 60" // header: format 0, 1 track
                        "4D 54 72 6B 00 00 00 04  00 FF 2F 00");     // a track: end of track
const Bytes kOld = hex("6F 6C 64");                                  // "old": what was there

class Replacing : public ::testing::Test {
  protected:
    void SetUp() override { folder = testFolder(); }

    std::string path(const char *name) const { return folder + "/" + name; }

    // The names of the temporary files in the folder.
    std::vector<std::string> temporaryFiles() const {
        std::vector<std::string> names;
        DIR *dir = opendir(folder.c_str());
        if (!dir) return names;
        while (dirent *entry = readdir(dir))
            if (std::strncmp(entry->d_name, ".noteflip-", 10) == 0) names.push_back(entry->d_name);
        closedir(dir);
        return names;
    }

    // Begins, writes bytes and commits: ReplaceOk or the failed step.
    static int replaceWith(FileReplacement &r, const std::string &target, const Bytes &bytes) {
        int step = replaceBegin(r, target.c_str());
        if (step == ReplaceOk) step = replaceWrite(r, bytes.data(), static_cast<int>(bytes.size()));
        if (step != ReplaceOk) {
            replaceAbandon(r);
            return step;
        }
        return replaceCommit(r);
    }

    static mode_t modeOf(const std::string &p) {
        struct stat info;
        return lstat(p.c_str(), &info) == 0 ? info.st_mode : 0;
    }

    // The child of the signal's test: ends by SIGTERM with its replacements
    // under way, or exits 3 when it cannot set them up.
    void endWithThreeUnderWay(const std::string &kept) const {
        removeTemporaryFileOnSignals();
        FileReplacement a, b, c;
        b.options.deferCommit = true;
        c.options.deferCommit = true;
        bool ready = replaceBegin(a, path("a.MID").c_str()) == ReplaceOk &&
                     replaceWrite(a, kSong.data(), 4) == ReplaceOk &&
                     replaceWith(b, path("b.MID"), kSong) == ReplaceOk &&
                     replaceWith(c, path("c.MID"), kSong) == ReplaceOk &&
                     temporaryFiles().size() == 3 && std::rename(c.temp, kept.c_str()) == 0;
        if (!ready) _exit(3);
        keepFileOnSignal(c.temp);
        std::raise(SIGTERM);
        _exit(4);
    }

    std::string folder;
};

TEST_F(Replacing, APlainReplacementKeepsTheModeAndReplacesALinkItself) {
    writeFile(path("song.MID"), kOld);
    ASSERT_EQ(chmod(path("song.MID").c_str(), 0640), 0);
    FileReplacement file;
    ASSERT_EQ(replaceWith(file, path("song.MID"), kSong), ReplaceOk);
    EXPECT_EQ(readFile(path("song.MID")), kSong);
    EXPECT_EQ(modeOf(path("song.MID")) & 07777, 0640u);
    EXPECT_FALSE(file.replacedLink);

    writeFile(path("named.mid"), kOld);
    ASSERT_EQ(symlink("named.mid", path("link.MID").c_str()), 0);
    FileReplacement link;
    ASSERT_EQ(replaceWith(link, path("link.MID"), kSong), ReplaceOk);
    EXPECT_TRUE(link.replacedLink);
    EXPECT_TRUE(S_ISREG(modeOf(path("link.MID"))));
    EXPECT_EQ(readFile(path("named.mid")), kOld);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(Replacing, FollowingLinksReplacesTheFileALinkNamesAndKeepsTheLink) {
    writeFile(path("named.mid"), kOld);
    ASSERT_EQ(symlink("named.mid", path("hop.mid").c_str()), 0);
    ASSERT_EQ(symlink("hop.mid", path("link.MID").c_str()), 0);
    FileReplacement r;
    r.options.followLinks = true;
    ASSERT_EQ(replaceWith(r, path("link.MID"), kSong), ReplaceOk);
    EXPECT_EQ(readFile(path("named.mid")), kSong);
    EXPECT_TRUE(S_ISLNK(modeOf(path("link.MID"))));
    EXPECT_FALSE(r.replacedLink);
    EXPECT_EQ(std::string(r.target), path("named.mid"));
    EXPECT_TRUE(temporaryFiles().empty());
}

// What the check finds is what replaceTargetExists finds and what the save
// then does, for each thing that may be at the name, links followed or not.
TEST_F(Replacing, TheCheckTellsWhatIsThereAndTheSaveGoesByIt) {
    struct Case {
        const char *what;
        bool followLinks;
        bool found;
        mode_t mode; // the saved file's permission bits
        bool replacedLink;
    };
    const Case cases[] = {
        {"nothing", false, false, 0644, false},     {"file", false, true, 0640, false},
        {"dangling link", false, true, 0644, true}, {"link", false, true, 0644, true},
        {"nothing", true, false, 0644, false},      {"file", true, true, 0640, false},
        {"dangling link", true, true, 0644, false}, {"link", true, true, 0640, false},
    };
    mode_t mask = umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.followLinks ? ", links followed" : ""));
        std::string target = path("song.MID");
        std::string named = path("named.mid");
        unlink(target.c_str());
        unlink(named.c_str());
        std::string what = c.what;
        if (what == "file" || what == "link") {
            writeFile(what == "file" ? target : named, kOld);
            ASSERT_EQ(chmod((what == "file" ? target : named).c_str(), 0640), 0);
        }
        if (what == "link" || what == "dangling link") {
            ASSERT_EQ(symlink("named.mid", target.c_str()), 0);
        }
        FileReplacement r;
        r.options.followLinks = c.followLinks;
        ASSERT_EQ(replaceCheckTarget(r, target.c_str()), ReplaceOk);
        EXPECT_EQ(r.targetFound, c.found);
        EXPECT_EQ(replaceTargetExists(target.c_str()), c.found);
        ASSERT_EQ(replaceWith(r, target, kSong), ReplaceOk);
        EXPECT_EQ(r.replacedLink, c.replacedLink);
        EXPECT_EQ(modeOf(r.target) & 07777, c.mode);
        EXPECT_EQ(readFile(r.target), kSong);
        EXPECT_TRUE(temporaryFiles().empty());
    }
    umask(mask);
}

// Between a check and the save the user may take a while to answer; once
// the check is forgotten, the save looks at the name again and goes by what
// is there then.
TEST_F(Replacing, AForgottenCheckIsMadeAgainAsTheSaveBegins) {
    std::string target = path("song.MID");
    FileReplacement file;
    ASSERT_EQ(replaceCheckTarget(file, target.c_str()), ReplaceOk);
    ASSERT_FALSE(file.targetFound);
    writeFile(target, kOld);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    file.targetChecked = false;
    ASSERT_EQ(replaceWith(file, target, kSong), ReplaceOk);
    EXPECT_EQ(modeOf(target) & 07777, 0600u);

    std::string folderThere = path("folder.MID");
    FileReplacement folderCase;
    ASSERT_EQ(replaceCheckTarget(folderCase, folderThere.c_str()), ReplaceOk);
    ASSERT_EQ(mkdir(folderThere.c_str(), 0755), 0);
    folderCase.targetChecked = false;
    EXPECT_EQ(replaceWith(folderCase, folderThere, kSong), ReplaceNotRegular);
    EXPECT_TRUE(S_ISDIR(modeOf(folderThere)));
    EXPECT_TRUE(temporaryFiles().empty());
}

// Pieces go out in as few requests as the system takes: more pieces than
// one request holds, empty ones among them, come out whole and in order.
TEST_F(Replacing, PiecesAreWrittenInTheirOrderWhateverTheirNumber) {
    for (int count : {0, 1, 3, 127, 128, 129, 300}) {
        SCOPED_TRACE(count);
        std::vector<Bytes> runs;
        Bytes want;
        for (int i = 0; i < count; ++i) {
            runs.push_back(Bytes(static_cast<size_t>(i % 5 == 2 ? 0 : 1 + i % 7),
                                 static_cast<unsigned char>(i)));
            want.insert(want.end(), runs.back().begin(), runs.back().end());
        }
        std::vector<ReplacePiece> pieces;
        for (const Bytes &run : runs)
            pieces.push_back(ReplacePiece{run.data(), static_cast<int32_t>(run.size())});
        FileReplacement r;
        std::string target = path("pieces.MID");
        ASSERT_EQ(replaceBegin(r, target.c_str()), ReplaceOk);
        ASSERT_EQ(replaceWritePieces(r, pieces.data(), count), ReplaceOk);
        ASSERT_EQ(replaceCommit(r), ReplaceOk);
        EXPECT_EQ(readFile(target), want);
    }
}

TEST_F(Replacing, ADeferredCommitLeavesTheClosedFileBesideItsTarget) {
    writeFile(path("song.MID"), kOld);
    ASSERT_EQ(chmod(path("song.MID").c_str(), 0604), 0);
    FileReplacement r;
    r.options.deferCommit = true;
    ASSERT_EQ(replaceWith(r, path("song.MID"), kSong), ReplaceOk);
    EXPECT_EQ(readFile(path("song.MID")), kOld); // not renamed
    EXPECT_EQ(r.handle, -1);                     // closed
    EXPECT_EQ(std::string(r.target), path("song.MID"));
    ASSERT_EQ(temporaryFiles().size(), 1u);
    EXPECT_EQ(readFile(r.temp), kSong);
    EXPECT_EQ(modeOf(r.temp) & 07777, 0604u);
    // Its keeper renames it.
    ASSERT_EQ(std::rename(r.temp, r.target), 0);
    keepFileOnSignal(r.temp);
    EXPECT_EQ(readFile(path("song.MID")), kSong);
}

TEST_F(Replacing, IntoStandardOutputTheBytesGoDownItAndNoPathIsLookedAt) {
    std::string missing = path("no such folder/song.MID");
    std::string caught = path("standard output");
    int out = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    dup2(out, STDOUT_FILENO);
    FileReplacement r;
    r.options.intoStandardOutput = true;
    int checked = replaceCheckTarget(r, missing.c_str());
    int step = replaceWith(r, missing, kSong);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(out);
    EXPECT_EQ(checked, ReplaceOk);
    EXPECT_EQ(step, ReplaceOk);
    EXPECT_EQ(readFile(caught), kSong);
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_GE(fcntl(STDOUT_FILENO, F_GETFD), 0); // standard output is still open
}

TEST_F(Replacing, ReplacementsUnderWayAtOnceKeepTheirOwnFilesAndOutcomes) {
    writeFile(path("a.MID"), kOld);
    writeFile(path("b.MID"), kOld);
    ASSERT_EQ(mkdir(path("c.MID").c_str(), 0700), 0);
    FileReplacement a, b, c;
    ASSERT_EQ(replaceBegin(a, path("a.MID").c_str()), ReplaceOk);
    ASSERT_EQ(replaceBegin(b, path("b.MID").c_str()), ReplaceOk);
    EXPECT_EQ(replaceBegin(c, path("c.MID").c_str()), ReplaceNotRegular);
    EXPECT_EQ(c.systemError, EEXIST);
    EXPECT_EQ(temporaryFiles().size(), 2u);
    // Written in turns, each into its own file.
    for (size_t i = 0; i < kSong.size(); ++i) {
        ASSERT_EQ(replaceWrite(a, &kSong[i], 1), ReplaceOk);
        ASSERT_EQ(replaceWrite(b, &kOld[i % kOld.size()], 1), ReplaceOk);
    }
    replaceAbandon(b);
    ASSERT_EQ(replaceCommit(a), ReplaceOk);
    EXPECT_EQ(a.systemError, 0);
    EXPECT_EQ(readFile(path("a.MID")), kSong);
    EXPECT_EQ(readFile(path("b.MID")), kOld);
    EXPECT_TRUE(temporaryFiles().empty());
}

// The process killed by SIGTERM while one replacement writes, a second has
// closed its file for a batch, and a third's file was taken over by its
// keeper (renamed to kept): the first two files go, the kept one stays, no
// output changes.
TEST_F(Replacing, ASignalRemovesTheFilesOfEveryReplacementUnderWay) {
    writeFile(path("a.MID"), kOld);
    writeFile(path("b.MID"), kOld);
    std::string kept = path("kept");
    EXPECT_EXIT(endWithThreeUnderWay(kept), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_EQ(readFile(path("a.MID")), kOld);
    EXPECT_EQ(readFile(path("b.MID")), kOld);
    EXPECT_EQ(readFile(kept), kSong);
}

// A replacement begun when the list of files a signal removes is full gets no
// temporary file at all, rather than one a signal would leave behind.
TEST_F(Replacing, AFullListRefusesATemporaryFileItCouldNotRemove) {
    std::vector<FileReplacement> under(kFilesRemovedOnSignal + 1);
    for (int i = 0; i < kFilesRemovedOnSignal; ++i)
        ASSERT_EQ(replaceBegin(under[i], path("song.MID").c_str()), ReplaceOk) << i;
    FileReplacement &extra = under[kFilesRemovedOnSignal];
    EXPECT_EQ(replaceBegin(extra, path("song.MID").c_str()), ReplaceCreate);
    EXPECT_EQ(extra.systemError, EMFILE);
    EXPECT_EQ(temporaryFiles().size(), static_cast<size_t>(kFilesRemovedOnSignal));
    for (int i = 0; i < kFilesRemovedOnSignal; ++i)
        replaceAbandon(under[i]);
    EXPECT_TRUE(temporaryFiles().empty());
    // Their places on the list are free again.
    EXPECT_EQ(replaceWith(extra, path("song.MID"), kSong), ReplaceOk);
    EXPECT_EQ(readFile(path("song.MID")), kSong);
}

} // namespace
