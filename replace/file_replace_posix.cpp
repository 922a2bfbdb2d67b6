// Replacing a file whole on Linux and macOS: a temporary file beside the
// target, synced and closed, then renamed over it.
#include "replace/file_replace_posix.h"
#include "replace/file_replace.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kLinkHops = 40; // as the kernel's own limit on a chain of links
constexpr char kTempSuffix[] = ".noteflip-XXXXXX";

struct Replacement {
    char target[PATH_MAX];
    char temp[PATH_MAX + sizeof kTempSuffix];
    int fd;
    mode_t mode;
    int systemError;
};

Replacement current = {{0}, {0}, -1, 0, 0};

// Whether current.temp names a file of ours, for the signal handler.
volatile std::sig_atomic_t tempLive;

bool toStandardOutput;

int failWith(int step, int error) {
    current.systemError = error;
    return step;
}

// The length of the folder part of path, its last separator included.
size_t folderLength(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path + 1) : 0;
}

// Follows symbolic links from path to the file they name, which may not exist
// yet, so that the file is replaced and the links stay.
int resolveTarget(const char *path) {
    size_t length = std::strlen(path);
    if (length >= sizeof current.target) return failWith(ReplaceResolve, ENAMETOOLONG);
    std::memcpy(current.target, path, length + 1);
    for (int hop = 0; hop < kLinkHops; ++hop) {
        struct stat info;
        if (lstat(current.target, &info) != 0 || !S_ISLNK(info.st_mode)) return ReplaceOk;
        char link[PATH_MAX];
        ssize_t n = readlink(current.target, link, sizeof link);
        if (n < 0) return failWith(ReplaceResolve, errno);
        if (static_cast<size_t>(n) >= sizeof link) return failWith(ReplaceResolve, ENAMETOOLONG);
        link[n] = '\0';
        // A relative link is relative to the folder that holds it.
        size_t keep = link[0] == '/' ? 0 : folderLength(current.target);
        if (keep + static_cast<size_t>(n) >= sizeof current.target)
            return failWith(ReplaceResolve, ENAMETOOLONG);
        std::memcpy(current.target + keep, link, static_cast<size_t>(n) + 1);
    }
    return failWith(ReplaceResolve, ELOOP);
}

// The permission bits the new file gets: the old file's, or for a new file
// what the umask leaves of 0666, as any program creating it would give.
int takeMode() {
    struct stat info;
    if (stat(current.target, &info) == 0) {
        if (!S_ISREG(info.st_mode)) return failWith(ReplaceNotRegular, EEXIST);
        current.mode = info.st_mode & 07777;
        return ReplaceOk;
    }
    if (errno != ENOENT) return failWith(ReplaceResolve, errno);
    mode_t mask = umask(0);
    umask(mask);
    current.mode = 0666 & ~mask;
    return ReplaceOk;
}

int createTemp() {
    size_t keep = folderLength(current.target);
    std::memcpy(current.temp, current.target, keep);
    std::memcpy(current.temp + keep, kTempSuffix, sizeof kTempSuffix);
    current.fd = mkstemp(current.temp);
    if (current.fd < 0) return failWith(ReplaceCreate, errno);
    tempLive = 1;
    return ReplaceOk;
}

// The error of the last folder sync, 0 when it went well.
int folderSyncError;

// Makes the rename itself durable: the folder's entry is on the disk when
// this returns. The new file is whole and in place whatever happens here, so
// a failure is kept apart from the save's (whose text says nothing changed).
// A file system that cannot sync a folder says EINVAL, which is no failure.
void syncFolder() {
    char folder[PATH_MAX];
    size_t keep = folderLength(current.target);
    if (keep == 0) {
        std::memcpy(folder, ".", 2);
    } else {
        std::memcpy(folder, current.target, keep);
        folder[keep] = '\0';
    }
    folderSyncError = 0;
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        folderSyncError = errno;
        return;
    }
    if (fsync(fd) != 0 && errno != EINVAL) folderSyncError = errno;
    if (close(fd) != 0 && folderSyncError == 0) folderSyncError = errno;
}

void removeTemp() {
    if (current.fd >= 0) close(current.fd);
    current.fd = -1;
    unlink(current.temp);
    tempLive = 0;
}

} // namespace

void replaceIntoStandardOutput() {
    toStandardOutput = true;
}

int replaceCheckTarget(const char *path) {
    current.systemError = 0;
    if (toStandardOutput) return ReplaceOk;
    int step = resolveTarget(path);
    return step == ReplaceOk ? takeMode() : step;
}

int replaceBegin(const char *path) {
    current.fd = -1;
    current.systemError = 0;
    if (toStandardOutput) {
        current.fd = STDOUT_FILENO;
        return ReplaceOk;
    }
    int step = resolveTarget(path);
    if (step == ReplaceOk) step = takeMode();
    if (step == ReplaceOk) step = createTemp();
    return step;
}

int replaceWrite(const unsigned char *bytes, int count) {
    while (count > 0) {
        ssize_t n = write(current.fd, bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failWith(ReplaceWrite, n < 0 ? errno : EIO);
        bytes += n;
        count -= static_cast<int>(n);
    }
    return ReplaceOk;
}

int replaceCommit() {
    folderSyncError = 0;
    if (toStandardOutput) {
        current.fd = -1;
        return ReplaceOk;
    }
    int step = ReplaceOk;
    if (fchmod(current.fd, current.mode) != 0)
        step = failWith(ReplaceMode, errno);
    else if (fsync(current.fd) != 0)
        step = failWith(ReplaceFlush, errno);
    if (step != ReplaceOk) {
        removeTemp();
        return step;
    }
    int fd = current.fd;
    current.fd = -1;
    if (close(fd) != 0) {
        step = failWith(ReplaceClose, errno);
    } else if (rename(current.temp, current.target) != 0) {
        step = failWith(ReplaceRename, errno);
    } else {
        tempLive = 0;
        syncFolder();
    }
    if (step != ReplaceOk) removeTemp();
    return step;
}

void replaceAbandon() {
    if (toStandardOutput) {
        current.fd = -1;
        return;
    }
    removeTemp();
}

int replaceSystemError() {
    return current.systemError;
}

int replaceFolderSyncError() {
    return folderSyncError;
}

namespace {

// Only async-signal-safe calls here: the temporary file goes, then the signal
// takes its usual course. The output is untouched until the rename.
extern "C" void removeTempAndDie(int signalNumber) {
    if (tempLive) unlink(current.temp);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporaryFileOnSignals() {
    const int endings[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signalNumber : endings)
        std::signal(signalNumber, removeTempAndDie);
}
