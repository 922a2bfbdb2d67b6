// Opening a file to read it on POSIX: the path's bytes are the name.
#include "replace/file_open.h"

#include <cerrno>
#include <cstring>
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

int openFailureCode() {
    return lastFailure;
}
