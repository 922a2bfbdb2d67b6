// Opening a file to read it on POSIX: the path's bytes are the name.
#include "replace/file_open.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Each thread's own: a batch opens songs and maps on several at once.
thread_local int lastFailure;
} // namespace

// Standard input through its own descriptor: a socket there is what Node and
// many other programs hand a child as its input.
static std::FILE *openStandardInput() {
    int copy = dup(STDIN_FILENO);
    std::FILE *file = copy < 0 ? nullptr : fdopen(copy, "rb");
    if (!file && copy >= 0) close(copy);
    return file;
}

std::FILE *openForReading(const char *path) {
    std::FILE *file =
        std::strcmp(path, kStandardInputName) == 0 ? openStandardInput() : std::fopen(path, "rb");
    if (!file) lastFailure = errno;
    return file;
}

// The null device ends at once, as an empty map does: "notemap make
// /dev/null" is how a script writes the built-in map out.
static bool isNullDevice(const struct stat &info) {
    struct stat null;
    return S_ISCHR(info.st_mode) && stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev;
}

// Opened with O_NONBLOCK, so that a FIFO never waits for a writer; the flag
// is taken off again once fstat shows a file to read, whose reads it does
// not change anyway. Standard input named as such is the user's own stream
// (a pipe from the shell, whose writer is there) and is read as a song is.
std::FILE *openMapForReading(const char *path, int &shape) {
    shape = FileRegular;
    if (std::strcmp(path, kStandardInputName) == 0) return openForReading(path);
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        lastFailure = errno;
        return nullptr;
    }
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        lastFailure = errno;
        close(descriptor);
        errno = lastFailure;
        return nullptr;
    }
    if (!S_ISREG(info.st_mode) && !isNullDevice(info)) {
        close(descriptor);
        shape = S_ISDIR(info.st_mode) ? FileFolder : FileNotRegular;
        return nullptr;
    }
    int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE *file = fdopen(descriptor, "rb");
    if (!file) {
        lastFailure = errno;
        close(descriptor);
        errno = lastFailure;
    }
    return file;
}

int openFailureCode() {
    return lastFailure;
}

bool sameFile(const char *path, const char *other) {
    struct stat song;
    struct stat there;
    return stat(path, &song) == 0 && lstat(other, &there) == 0 && song.st_dev == there.st_dev &&
           song.st_ino == there.st_ino;
}

bool isSymbolicLink(const char *path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}
