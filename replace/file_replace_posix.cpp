// Replacing a file whole on Linux and macOS: a temporary file beside the
// target, synced and closed, then renamed over it.
#include "replace/file_replace_posix.h"
#include "replace/file_replace.h"
#include "replace/remove_on_signal.h"
#include "replace/standard_output.h"

#include <cerrno>
#include <climits>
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
    bool link;           // the target's name is a symbolic link, replaced itself
    int folderSyncError; // of the sync after the rename, 0 when it went well
};

Replacement current = {{0}, {0}, -1, 0, 0, false, 0};

bool followLinks;
bool deferring;

int failWith(int step, int error) {
    current.systemError = error;
    return step;
}

// The length of the folder part of path, its last separator included.
size_t folderLength(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path + 1) : 0;
}

// Follows symbolic links from current.target to the file they name, which
// may not exist yet.
int followTarget() {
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

// The file that will be replaced: the name itself, or with links followed
// the file they name.
int resolveTarget(const char *path) {
    current.link = false;
    size_t length = std::strlen(path);
    if (length >= sizeof current.target) return failWith(ReplaceResolve, ENAMETOOLONG);
    std::memcpy(current.target, path, length + 1);
    return followLinks ? followTarget() : ReplaceOk;
}

// What the umask leaves of 0666, as any program creating a file would give.
// Nothing in the program changes the umask, so it is read once.
mode_t newFileMode() {
    static mode_t mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The permission bits the new file gets: the old file's, or a new file's. A
// link replaced by the song gives nothing of the file it names.
int takeMode() {
    struct stat info;
    if (lstat(current.target, &info) != 0) {
        if (errno != ENOENT) return failWith(ReplaceResolve, errno);
        current.mode = newFileMode();
        return ReplaceOk;
    }
    if (S_ISLNK(info.st_mode)) {
        current.link = true;
        current.mode = newFileMode();
        return ReplaceOk;
    }
    if (!S_ISREG(info.st_mode)) return failWith(ReplaceNotRegular, EEXIST);
    current.mode = info.st_mode & 07777;
    return ReplaceOk;
}

int createTemp() {
    size_t keep = folderLength(current.target);
    std::memcpy(current.temp, current.target, keep);
    std::memcpy(current.temp + keep, kTempSuffix, sizeof kTempSuffix);
    current.fd = createRemovedOnSignal(current.temp);
    if (current.fd < 0) return failWith(ReplaceCreate, errno);
    return ReplaceOk;
}

// Makes the rename itself durable: the folder's entry is on the disk when
// this returns. The new file is whole and in place whatever happens here, so
// a failure is kept apart from the save's (whose text says nothing changed).
// A file system that cannot sync a folder says EINVAL, which is no failure.
void syncFolder() {
    current.folderSyncError = 0;
    int fd = replaceOpenFolderOf(current.target);
    if (fd < 0) {
        current.folderSyncError = errno;
        return;
    }
    if (fsync(fd) != 0 && errno != EINVAL) current.folderSyncError = errno;
    if (close(fd) != 0 && current.folderSyncError == 0) current.folderSyncError = errno;
}

void removeTemp() {
    if (current.fd >= 0) close(current.fd);
    current.fd = -1;
    unlink(current.temp);
    keepFileOnSignal();
}

// A deferred commit: the temporary file is closed and left whole, unsynced,
// for whoever takes it over to sync and rename. Until then a signal removes it.
int closeForLater() {
    int fd = current.fd;
    current.fd = -1;
#ifdef __linux__
    // Starts the writing to the disk now, without waiting: by the time the
    // group is synced, most of its files are there already. Only a hint; the
    // sync says whether the bytes made it.
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (close(fd) != 0) {
        int error = errno;
        removeTemp();
        return failWith(ReplaceClose, error);
    }
    return ReplaceOk;
}

// Closes the synced temporary file and renames it over the target.
int closeAndRename() {
    int fd = current.fd;
    current.fd = -1;
    int step = ReplaceOk;
    if (close(fd) != 0) {
        step = failWith(ReplaceClose, errno);
    } else if (rename(current.temp, current.target) != 0) {
        step = failWith(ReplaceRename, errno);
    } else {
        keepFileOnSignal();
        syncFolder();
    }
    if (step != ReplaceOk) removeTemp();
    return step;
}

} // namespace

void replaceFollowingLinks() {
    followLinks = true;
}

int replaceCheckTarget(const char *path) {
    current.systemError = 0;
    if (replacingStandardOutput()) return ReplaceOk;
    int step = resolveTarget(path);
    return step == ReplaceOk ? takeMode() : step;
}

bool replaceTargetExists(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

int replaceBegin(const char *path) {
    current.fd = -1;
    current.systemError = 0;
    if (replacingStandardOutput()) {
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
    current.folderSyncError = 0;
    if (replacingStandardOutput()) {
        current.fd = -1;
        return ReplaceOk;
    }
    int step = ReplaceOk;
    if (fchmod(current.fd, current.mode) != 0)
        step = failWith(ReplaceMode, errno);
    else if (deferring)
        return closeForLater();
    else if (fsync(current.fd) != 0)
        step = failWith(ReplaceFlush, errno);
    if (step != ReplaceOk) {
        removeTemp();
        return step;
    }
    return closeAndRename();
}

void replaceAbandon() {
    if (replacingStandardOutput()) {
        current.fd = -1;
        return;
    }
    removeTemp();
}

int replaceSystemError() {
    return current.systemError;
}

bool replaceReplacedLink() {
    return current.link;
}

int replaceFolderSyncError() {
    return current.folderSyncError;
}

void replaceDeferCommits(bool on) {
    deferring = on;
}

const char *replaceDeferredTemp() {
    return current.temp;
}

const char *replaceDeferredTarget() {
    return current.target;
}

int replaceOpenFolderOf(const char *path) {
    char folder[PATH_MAX];
    size_t keep = folderLength(path);
    if (keep >= sizeof folder) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (keep == 0) return open(".", O_RDONLY | O_DIRECTORY);
    std::memcpy(folder, path, keep);
    folder[keep] = '\0';
    return open(folder, O_RDONLY | O_DIRECTORY);
}
