// The table of a batch's kept files: the only memory the program takes from
// the heap, since a batch has no limit on its files.
#include "cli/batch_commits.h"

#include "replace/file_replace.h"
#include "replace/remove_on_signal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Kept {
    char *temp;
    char *target;
    int step;
    int systemError;
    int folderError;
    dev_t device; // the file system of the temporary file, and of its target beside it
    volatile std::sig_atomic_t renamed;
};
Kept *kept;
int keptRoom;
volatile std::sig_atomic_t keptCount;

// Only async-signal-safe calls: run by the handler of remove_on_signal.
void removeUncommittedOnSignal() {
    for (int i = 0; i < keptCount; ++i)
        if (!kept[i].renamed) unlink(kept[i].temp);
}

bool makeRoom() {
    if (keptCount < keptRoom) return true;
    int room = keptRoom ? 2 * keptRoom : 64;
    // Grown while no signal can find it half copied: the handler reads the
    // old table until the new one is in place.
    Kept *grown = static_cast<Kept *>(std::calloc(static_cast<size_t>(room), sizeof *grown));
    if (!grown) return false;
    if (keptCount > 0)
        std::memcpy(static_cast<void *>(grown), static_cast<const void *>(kept),
                    static_cast<size_t>(keptCount) * sizeof *grown);
    Kept *old = kept;
    kept = grown;
    keptRoom = room;
    std::free(old);
    alsoOnSignal(removeUncommittedOnSignal);
    return true;
}

// The folder part of path, the current folder for a bare name.
int openFolderOf(const char *path) {
    const char *slash = std::strrchr(path, '/');
    if (!slash) return open(".", O_RDONLY | O_DIRECTORY);
    size_t keep = static_cast<size_t>(slash - path + 1);
    char *folder = strndup(path, keep);
    if (!folder) return -1;
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    std::free(folder);
    return fd;
}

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

// Every kept file on that file system shares the failure of its sync.
void shareFailure(int from, dev_t device, bool after, int error) {
    for (int j = from; j < keptCount; ++j) {
        Kept &other = kept[j];
        if (other.step != ReplaceOk || other.device != device) continue;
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

// Syncs each file system that holds a kept file once; with after, the
// folders' entries (the renames) are what is synced, and a failure is the
// entries' folderError.
void syncKept(bool after) {
    for (int i = 0; i < keptCount; ++i) {
        Kept &entry = kept[i];
        if (entry.step != ReplaceOk) continue;
        const char *path = after ? entry.target : entry.temp;
#ifdef __linux__
        bool seen = false;
        for (int j = 0; j < i && !seen; ++j)
            seen = kept[j].step == ReplaceOk && kept[j].device == entry.device;
#else
        bool seen = !after; // each file by itself before, each folder after
#endif
        int error = 0;
#ifndef __linux__
        if (!after) error = syncOne(entry.temp);
#endif
        if (!seen && error == 0) error = syncFileSystemOf(path);
        if (error != 0) shareFailure(i, entry.device, after, error);
    }
}

} // namespace

int keepForGroup(const char *temp, const char *target) {
    char *tempCopy = strdup(temp);
    char *targetCopy = strdup(target);
    if (!tempCopy || !targetCopy || !makeRoom()) {
        std::free(tempCopy);
        std::free(targetCopy);
        unlink(temp);
        return -1;
    }
    Kept &entry = kept[keptCount];
    entry.temp = tempCopy;
    entry.target = targetCopy;
    entry.step = ReplaceOk;
    entry.systemError = 0;
    entry.folderError = 0;
    struct stat info;
    entry.device = stat(temp, &info) == 0 ? info.st_dev : 0;
    entry.renamed = 0;
    return keptCount++;
}

void commitGroup() {
    syncKept(false);
    for (int i = 0; i < keptCount; ++i) {
        Kept &entry = kept[i];
        if (entry.step != ReplaceOk) continue;
        if (rename(entry.temp, entry.target) != 0) {
            entry.step = ReplaceRename;
            entry.systemError = errno;
            unlink(entry.temp);
        }
        entry.renamed = 1;
    }
    syncKept(true);
}

int groupResult(int index, int &systemError, int &folderError) {
    const Kept &entry = kept[index];
    systemError = entry.systemError;
    folderError = entry.folderError;
    return entry.step;
}

void removeUncommitted() {
    removeUncommittedOnSignal();
}

void forgetGroup() {
    int count = keptCount;
    keptCount = 0;
    for (int i = 0; i < count; ++i) {
        std::free(kept[i].temp);
        std::free(kept[i].target);
    }
}
