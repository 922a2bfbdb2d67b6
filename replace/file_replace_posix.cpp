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
bool deferring;

// Temporary files written and closed, whose sync and rename are left for
// replaceCommitAdopted; the signal handler removes those not yet renamed.
struct Adopted {
    char *temp;
    char *target;
    int step;
    int systemError;
    int folderError;
    dev_t device; // the file system of the temporary file, and of its target beside it
    volatile std::sig_atomic_t renamed;
};
Adopted *adopted;
int adoptedRoom;
volatile std::sig_atomic_t adoptedCount;

int failWith(int step, int error) {
    current.systemError = error;
    return step;
}

// The length of the folder part of path, its last separator included.
size_t folderLength(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? static_cast<size_t>(slash - path + 1) : 0;
}

// Opens the folder that holds path, the current one for a bare name; -1 with
// errno set when it cannot be opened.
int openFolderOf(const char *path) {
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
    folderSyncError = 0;
    int fd = openFolderOf(current.target);
    if (fd < 0) {
        folderSyncError = errno;
        return;
    }
    if (fsync(fd) != 0 && errno != EINVAL) folderSyncError = errno;
    if (close(fd) != 0 && folderSyncError == 0) folderSyncError = errno;
}

// A deferred commit: the temporary file is closed and left whole, unsynced,
// for the process that adopts it to sync and rename.
int closeForLater() {
    int fd = current.fd;
    current.fd = -1;
    if (close(fd) != 0) {
        int error = errno;
        unlink(current.temp);
        tempLive = 0;
        return failWith(ReplaceClose, error);
    }
    tempLive = 0;
    // Kept in this process's table too, so that a signal removes it here if
    // it has not been renamed (the name is gone once it has).
    (void)replaceAdopt(current.temp, current.target);
    return ReplaceOk;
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
    else if (deferring)
        return closeForLater();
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
    for (int i = 0; i < adoptedCount; ++i)
        if (!adopted[i].renamed) unlink(adopted[i].temp);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporaryFileOnSignals() {
    const int endings[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signalNumber : endings)
        std::signal(signalNumber, removeTempAndDie);
}

void replaceDeferCommits() {
    deferring = true;
    // The program that takes the files over is gone: they will never be renamed.
    std::signal(SIGPIPE, removeTempAndDie);
}

const char *replaceDeferredTemp() {
    return current.temp;
}

const char *replaceDeferredTarget() {
    return current.target;
}

int replaceAdopt(const char *temp, const char *target) {
    if (adoptedCount == adoptedRoom) {
        int room = adoptedRoom ? 2 * adoptedRoom : 64;
        // Grown while no signal can find it half copied: the handler reads
        // the old table until the new one is in place.
        Adopted *grown =
            static_cast<Adopted *>(std::calloc(static_cast<size_t>(room), sizeof *grown));
        if (!grown) return -1;
        if (adoptedCount > 0)
            std::memcpy(static_cast<void *>(grown), static_cast<const void *>(adopted),
                        static_cast<size_t>(adoptedCount) * sizeof *grown);
        Adopted *old = adopted;
        adopted = grown;
        adoptedRoom = room;
        std::free(old);
    }
    Adopted &entry = adopted[adoptedCount];
    entry.temp = strdup(temp);
    entry.target = strdup(target);
    if (!entry.temp || !entry.target) {
        std::free(entry.temp);
        std::free(entry.target);
        return -1;
    }
    entry.step = ReplaceOk;
    entry.systemError = 0;
    entry.folderError = 0;
    struct stat info;
    entry.device = stat(temp, &info) == 0 ? info.st_dev : 0;
    entry.renamed = 0;
    return adoptedCount++;
}

namespace {

// Syncs the file system that holds the file at path: every temporary file
// on it reaches the disk with one call. 0, or the error number.
int syncFileSystemOf(const char *path) {
    int fd = openFolderOf(path);
    if (fd < 0) return errno;
#ifdef __linux__
    int error = syncfs(fd) == 0 ? 0 : errno;
#else
    // Without syncfs, the folder and the file itself (the file is synced by
    // syncOne below).
    int error = (fsync(fd) == 0 || errno == EINVAL) ? 0 : errno;
#endif
    close(fd);
    return error;
}

#ifndef __linux__
int syncOne(const char *path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}
#endif

// Syncs each file system that holds an adopted file once; with after, the
// folders' entries (the renames) are what is synced, and a failure is the
// entries' folderError.
void syncAdopted(bool after) {
    for (int i = 0; i < adoptedCount; ++i) {
        Adopted &entry = adopted[i];
        if (entry.step != ReplaceOk) continue;
        const char *path = after ? entry.target : entry.temp;
#ifdef __linux__
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = adopted[j].step == ReplaceOk && adopted[j].device == entry.device;
#else
        bool seen = !after; // each file by itself before, each folder after
#endif
        int error = 0;
#ifndef __linux__
        if (!after) error = syncOne(entry.temp);
#endif
        if (!seen && error == 0) error = syncFileSystemOf(path);
        if (error == 0) continue;
        // Every entry on that file system shares the failure.
        for (int j = i; j < adoptedCount; ++j) {
            Adopted &other = adopted[j];
            if (other.step != ReplaceOk || other.device != entry.device) continue;
            if (after) {
                other.folderError = error;
            } else {
                other.step = ReplaceFlush;
                other.systemError = error;
                unlink(other.temp);
                other.renamed = 1;
            }
        }
    }
}

} // namespace

void replaceCommitAdopted() {
    syncAdopted(false);
    for (int i = 0; i < adoptedCount; ++i) {
        Adopted &entry = adopted[i];
        if (entry.step != ReplaceOk) continue;
        if (rename(entry.temp, entry.target) != 0) {
            entry.step = ReplaceRename;
            entry.systemError = errno;
            unlink(entry.temp);
        }
        entry.renamed = 1;
    }
    syncAdopted(true);
}

int replaceAdoptedResult(int index, int &systemError, int &folderError) {
    const Adopted &entry = adopted[index];
    systemError = entry.systemError;
    folderError = entry.folderError;
    return entry.step;
}

void replaceRemoveAdopted() {
    for (int i = 0; i < adoptedCount; ++i)
        if (!adopted[i].renamed) unlink(adopted[i].temp);
}

void replaceForgetAdopted() {
    int count = adoptedCount;
    adoptedCount = 0;
    for (int i = 0; i < count; ++i) {
        std::free(adopted[i].temp);
        std::free(adopted[i].target);
    }
}
