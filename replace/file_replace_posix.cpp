// Replacing a file whole on Linux and macOS: a temporary file beside the
// target, synced and closed, then renamed over it.
#include "replace/file_replace_posix.h"
#include "replace/file_replace.h"
#include "replace/remove_on_signal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr int kLinkHops = 40; // as the kernel's own limit on a chain of links
constexpr char kTempSuffix[] = ".noteflip-XXXXXX";
// A target's path as the system takes one; its temporary file's name is longer.
constexpr size_t kTargetRoom = PATH_MAX;
// The longest folder made for a save, as long as the longest path the job takes.
constexpr size_t kFolderRoom = 4096;
static_assert(kTargetRoom + sizeof kTempSuffix <= static_cast<size_t>(kReplacePathRoom),
              "the temporary file's name must fit");

int failWith(FileReplacement &r, int step, int error) {
    r.systemError = error;
    return step;
}

int descriptor(const FileReplacement &r) {
    return static_cast<int>(r.handle);
}

// The length of the folder part of path, its last separator included.
size_t folderLength(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path + 1) : 0;
}

// Follows symbolic links from r.target to the file they name, which may not
// exist yet.
int followTarget(FileReplacement &r) {
    for (int hop = 0; hop < kLinkHops; ++hop) {
        struct stat info;
        if (lstat(r.target, &info) != 0 || !S_ISLNK(info.st_mode)) return ReplaceOk;
        char link[PATH_MAX];
        ssize_t n = readlink(r.target, link, sizeof link);
        if (n < 0) return failWith(r, ReplaceResolve, errno);
        if (static_cast<size_t>(n) >= sizeof link) return failWith(r, ReplaceResolve, ENAMETOOLONG);
        link[n] = '\0';
        // A relative link is relative to the folder that holds it.
        size_t keep = link[0] == '/' ? 0 : folderLength(r.target);
        if (keep + static_cast<size_t>(n) >= kTargetRoom)
            return failWith(r, ReplaceResolve, ENAMETOOLONG);
        std::memcpy(r.target + keep, link, static_cast<size_t>(n) + 1);
    }
    return failWith(r, ReplaceResolve, ELOOP);
}

// The file that will be replaced: the name itself, or with links followed
// the file they name.
int resolveTarget(FileReplacement &r, const char *path) {
    r.replacedLink = false;
    size_t length = std::strlen(path);
    if (length >= kTargetRoom) return failWith(r, ReplaceResolve, ENAMETOOLONG);
    std::memcpy(r.target, path, length + 1);
    return r.options.followLinks ? followTarget(r) : ReplaceOk;
}

// What the umask leaves of 0666, as any program creating a file would give.
// Reading the umask means setting it for a moment, which would widen a
// folder or file another thread made in that moment: it is read once, before
// main, while the program has no other thread.
mode_t readNewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}
const mode_t kNewFileMode = readNewFileMode();

mode_t newFileMode() {
    return kNewFileMode;
}

// The permission bits the new file gets: the old file's, or a new file's. A
// link replaced by the song gives nothing of the file it names.
int takeMode(FileReplacement &r) {
    struct stat info;
    r.targetFound = false;
    if (lstat(r.target, &info) != 0) {
        if (errno != ENOENT) return failWith(r, ReplaceResolve, errno);
        r.keptMode = newFileMode();
        return ReplaceOk;
    }
    r.targetFound = true;
    if (S_ISLNK(info.st_mode)) {
        r.replacedLink = true;
        r.keptMode = newFileMode();
        return ReplaceOk;
    }
    if (!S_ISREG(info.st_mode)) return failWith(r, ReplaceNotRegular, EEXIST);
    r.keptMode = info.st_mode & 07777;
    return ReplaceOk;
}

int createTemp(FileReplacement &r) {
    size_t keep = folderLength(r.target);
    std::memcpy(r.temp, r.target, keep);
    std::memcpy(r.temp + keep, kTempSuffix, sizeof kTempSuffix);
    int fd = createRemovedOnSignal(r.temp);
    if (fd < 0) {
        r.temp[0] = '\0';
        return failWith(r, ReplaceCreate, errno);
    }
    r.handle = fd;
    return ReplaceOk;
}

// Makes the rename itself durable: the folder's entry is on the disk when
// this returns. The new file is whole and in place whatever happens here, so
// a failure is kept apart from the save's (whose text says nothing changed).
// A file system that cannot sync a folder says EINVAL, which is no failure.
void syncFolder(FileReplacement &r) {
    r.folderSyncError = 0;
    int fd = replaceOpenFolderOf(r.target);
    if (fd < 0) {
        r.folderSyncError = errno;
        return;
    }
    if (replaceSyncToDisk(fd) != 0 && errno != EINVAL) r.folderSyncError = errno;
    if (close(fd) != 0 && r.folderSyncError == 0) r.folderSyncError = errno;
}

void removeTemp(FileReplacement &r) {
    if (r.handle >= 0) close(descriptor(r));
    r.handle = -1;
    if (r.temp[0] == '\0') return;
    unlink(r.temp);
    keepFileOnSignal(r.temp);
}

// A deferred commit: the temporary file is closed and left whole, unsynced,
// for whoever takes it over to sync and rename. Until then a signal removes it.
int closeForLater(FileReplacement &r) {
    int fd = descriptor(r);
    r.handle = -1;
#ifdef __linux__
    // Starts the writing to the disk now, without waiting: by the time the
    // group is synced, most of its files are there already. Only a hint; the
    // sync says whether the bytes made it.
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (close(fd) != 0) {
        int error = errno;
        removeTemp(r);
        return failWith(r, ReplaceClose, error);
    }
    return ReplaceOk;
}

// Closes the synced temporary file and renames it over the target.
int closeAndRename(FileReplacement &r) {
    int fd = descriptor(r);
    r.handle = -1;
    int step = ReplaceOk;
    if (close(fd) != 0) {
        step = failWith(r, ReplaceClose, errno);
    } else if (rename(r.temp, r.target) != 0) {
        step = failWith(r, ReplaceRename, errno);
    } else {
        keepFileOnSignal(r.temp);
        syncFolder(r);
    }
    if (step != ReplaceOk) removeTemp(r);
    return step;
}

} // namespace

int replaceCheckTarget(FileReplacement &r, const char *path) {
    r.systemError = 0;
    r.targetChecked = false;
    r.targetFound = false;
    if (r.options.intoStandardOutput) return ReplaceOk;
    int step = resolveTarget(r, path);
    if (step == ReplaceOk) step = takeMode(r);
    if (step != ReplaceOk) return step;
    // With links followed, the look was at the file they lead to; what is
    // there is the name itself.
    if (r.options.followLinks)
        r.targetFound = replaceTargetExists(path);
    else
        r.targetChecked = true;
    return ReplaceOk;
}

bool replaceTargetExists(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0;
}

int replaceBegin(FileReplacement &r, const char *path) {
    r.handle = -1;
    r.temp[0] = '\0';
    r.systemError = 0;
    r.folderSyncError = 0;
    if (r.options.intoStandardOutput) {
        r.handle = STDOUT_FILENO;
        return ReplaceOk;
    }
    // Just checked (replaceCheckTarget): the target and its mode stand.
    bool checked = r.targetChecked && std::strcmp(path, r.target) == 0;
    r.targetChecked = false;
    int step = checked ? ReplaceOk : resolveTarget(r, path);
    if (step == ReplaceOk && !checked) step = takeMode(r);
    if (step == ReplaceOk) step = createTemp(r);
    return step;
}

int replaceWrite(FileReplacement &r, const unsigned char *bytes, int count) {
    while (count > 0) {
        ssize_t n = write(descriptor(r), bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return failWith(r, ReplaceWrite, n < 0 ? errno : EIO);
        bytes += n;
        count -= static_cast<int>(n);
    }
    return ReplaceOk;
}

// A piece at a time past what one request takes; a short write goes on
// from the byte it stopped at.
int replaceWritePieces(FileReplacement &r, const ReplacePiece *pieces, int count) {
    constexpr int kAtOnce = IOV_MAX < 128 ? IOV_MAX : 128;
    int next = 0;     // the first piece not written whole
    int32_t done = 0; // its bytes written
    while (next < count) {
        struct iovec runs[kAtOnce];
        int n = 0;
        for (int i = next; i < count && n < kAtOnce; ++i) {
            int32_t skip = i == next ? done : 0;
            if (pieces[i].size - skip <= 0) continue;
            runs[n].iov_base = const_cast<unsigned char *>(pieces[i].bytes + skip);
            runs[n].iov_len = static_cast<size_t>(pieces[i].size - skip);
            ++n;
        }
        if (n == 0) return ReplaceOk;
        ssize_t written = writev(descriptor(r), runs, n);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return failWith(r, ReplaceWrite, written < 0 ? errno : EIO);
        // Step over what was written: whole pieces, then part of one.
        for (int64_t left = written; left > 0 && next < count;) {
            int64_t rest = pieces[next].size - done;
            if (left < rest) {
                done += static_cast<int32_t>(left);
                break;
            }
            left -= rest;
            done = 0;
            ++next;
        }
    }
    return ReplaceOk;
}

int replaceCommit(FileReplacement &r) {
    r.folderSyncError = 0;
    if (r.options.intoStandardOutput) {
        r.handle = -1;
        return ReplaceOk;
    }
    int step = ReplaceOk;
    if (fchmod(descriptor(r), static_cast<mode_t>(r.keptMode)) != 0)
        step = failWith(r, ReplaceMode, errno);
    else if (r.options.deferCommit)
        return closeForLater(r);
    else if (replaceSyncToDisk(descriptor(r)) != 0)
        step = failWith(r, ReplaceFlush, errno);
    if (step != ReplaceOk) {
        removeTemp(r);
        return step;
    }
    return closeAndRename(r);
}

void replaceAbandon(FileReplacement &r) {
    if (r.options.intoStandardOutput) {
        r.handle = -1;
        return;
    }
    removeTemp(r);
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

int replaceSyncToDisk(int fd) {
#ifdef F_FULLFSYNC
    if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
    return fsync(fd);
}

bool makeFolders(const char *folder) {
    char path[kFolderRoom];
    size_t length = std::strlen(folder);
    if (length >= sizeof path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(path, folder, length + 1);
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] != '/' && path[i] != '\0') continue;
        char kept = path[i];
        path[i] = '\0';
        struct stat info;
        if (stat(path, &info) != 0 && (mkdir(path, 0777) != 0 && errno != EEXIST)) return false;
        path[i] = kept;
    }
    return true;
}
