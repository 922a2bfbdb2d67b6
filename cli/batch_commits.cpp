// The tables of a batch's kept files: the only memory the program takes from
// the heap, since a batch has no limit on its files.
#include "cli/batch_commits.h"

#include "replace/file_replace.h"
#include "replace/file_replace_posix.h"
#include "replace/remove_on_signal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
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

struct Group {
    Kept *kept;
    int room;
    volatile std::sig_atomic_t count;
};
Group groups[2];

// The files handed over by worker threads, by job; null where none waits.
// The table is made before the workers start and let go after they end.
static_assert(std::atomic<char *>::is_always_lock_free, "the handler reads the places");
std::atomic<char *> *handed;
std::atomic<size_t> handedCount;

// Only async-signal-safe calls: run by the handler of remove_on_signal.
void removeUncommittedOnSignal() {
    for (const Group &group : groups)
        for (int i = 0; i < group.count; ++i)
            if (!group.kept[i].renamed) unlink(group.kept[i].temp);
    size_t count = handedCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i) {
        const char *temp = handed[i].load(std::memory_order_acquire);
        if (temp) unlink(temp);
    }
}

bool makeRoom(Group &group) {
    if (group.count < group.room) return true;
    int room = group.room ? 2 * group.room : 64;
    // Grown while no signal can find it half copied: the handler reads the
    // old table until the new one is in place.
    Kept *grown = static_cast<Kept *>(std::calloc(static_cast<size_t>(room), sizeof *grown));
    if (!grown) return false;
    if (group.count > 0)
        std::memcpy(static_cast<void *>(grown), static_cast<const void *>(group.kept),
                    static_cast<size_t>(group.count) * sizeof *grown);
    Kept *old = group.kept;
    group.kept = grown;
    group.room = room;
    std::free(old);
    alsoOnSignal(removeUncommittedOnSignal);
    return true;
}

// Syncs what the file at path needs on the disk: on Linux its whole file
// system with one call (every kept file on it, and every rename); elsewhere
// the folder that holds it (its entry). 0, or the error number.
int syncPlaceOf(const char *path) {
    int fd = replaceOpenFolderOf(path);
    if (fd < 0) return errno;
#ifdef __linux__
    int error = syncfs(fd) == 0 ? 0 : errno;
#else
    // A file system that cannot sync a folder says EINVAL, which is no failure.
    int error = (replaceSyncToDisk(fd) == 0 || errno == EINVAL) ? 0 : errno;
#endif
    close(fd);
    return error;
}

#ifndef __linux__
int syncOne(const char *path) {
    int fd = open(path, O_RDONLY);
    if (fd < 0) return errno;
    int error = replaceSyncToDisk(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}
#endif

// A sync failed for the entry: a renamed file is in place, its folder not
// synced; one not yet renamed never will be.
void takeFailure(Kept &entry, int error) {
    if (entry.renamed) {
        entry.folderError = error;
        return;
    }
    entry.step = ReplaceFlush;
    entry.systemError = error;
    unlink(entry.temp);
    entry.renamed = 1;
}

// The file systems synced in one pass, with how it went: on Linux one sync
// serves every entry on it. Past the last slot a file system is synced again,
// which costs time and nothing else.
struct Synced {
    dev_t device;
    int error;
};
Synced synced[16];
int syncedCount;

// The error of syncing the entry's place in this pass, 0 when it went well.
int syncEntry(const Kept &entry) {
#ifdef __linux__
    for (int i = 0; i < syncedCount; ++i)
        if (synced[i].device == entry.device) return synced[i].error;
    int error = syncPlaceOf(entry.renamed ? entry.target : entry.temp);
    if (syncedCount < static_cast<int>(sizeof synced / sizeof synced[0]))
        synced[syncedCount++] = {entry.device, error};
    return error;
#else
    return entry.renamed ? syncPlaceOf(entry.target) : syncOne(entry.temp);
#endif
}

} // namespace

int keepForGroup(int group, const char *temp, const char *target) {
    Group &into = groups[group];
    char *tempCopy = strdup(temp);
    char *targetCopy = strdup(target);
    if (!tempCopy || !targetCopy || !makeRoom(into)) {
        std::free(tempCopy);
        std::free(targetCopy);
        unlink(temp);
        keepFileOnSignal(temp);
        return -1;
    }
    Kept &entry = into.kept[into.count];
    entry.temp = tempCopy;
    entry.target = targetCopy;
    entry.step = ReplaceOk;
    entry.systemError = 0;
    entry.folderError = 0;
    struct stat info;
    entry.device = stat(temp, &info) == 0 ? info.st_dev : 0;
    entry.renamed = 0;
    // The entry is whole before a signal's handler can count it.
    std::atomic_signal_fence(std::memory_order_release);
    int index = into.count++;
    keepFileOnSignal(temp);
    return index;
}

void syncGroups() {
    syncedCount = 0;
    for (Group &group : groups)
        for (int i = 0; i < group.count; ++i) {
            Kept &entry = group.kept[i];
            if (entry.step != ReplaceOk) continue;
            int error = syncEntry(entry);
            if (error != 0) takeFailure(entry, error);
        }
}

void renameGroup(int group) {
    Group &in = groups[group];
    for (int i = 0; i < in.count; ++i) {
        Kept &entry = in.kept[i];
        if (entry.step != ReplaceOk || entry.renamed) continue;
        if (rename(entry.temp, entry.target) != 0) {
            entry.step = ReplaceRename;
            entry.systemError = errno;
            unlink(entry.temp);
        }
        entry.renamed = 1;
    }
}

int groupResult(int group, int index, int &systemError, int &folderError) {
    const Kept &entry = groups[group].kept[index];
    systemError = entry.systemError;
    folderError = entry.folderError;
    return entry.step;
}

bool awaitHandOvers(size_t jobs) {
    handed = new (std::nothrow) std::atomic<char *>[jobs];
    if (!handed) return false;
    for (size_t i = 0; i < jobs; ++i)
        handed[i].store(nullptr, std::memory_order_relaxed);
    handedCount.store(jobs, std::memory_order_release);
    alsoOnSignal(removeUncommittedOnSignal);
    return true;
}

void handOver(size_t index, const char *temp) {
    // Out of memory, the file stays on the replacements' list instead.
    char *copy = strdup(temp);
    if (!copy) return;
    handed[index].store(copy, std::memory_order_release);
    keepFileOnSignal(temp);
}

void takenOver(size_t index) {
    if (index >= handedCount.load(std::memory_order_relaxed)) return;
    std::free(handed[index].exchange(nullptr, std::memory_order_acq_rel));
}

void forgetHandOvers() {
    handedCount.store(0, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    delete[] handed;
    handed = nullptr;
}

void forgetGroup(int group) {
    Group &in = groups[group];
    int count = in.count;
    in.count = 0;
    for (int i = 0; i < count; ++i) {
        std::free(in.kept[i].temp);
        std::free(in.kept[i].target);
    }
}
