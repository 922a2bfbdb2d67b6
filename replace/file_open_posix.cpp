// Opening a file to read it on POSIX: the path's bytes are the name.
#include "replace/file_open.h"

#include <cerrno>

namespace {
int lastFailure;
}

std::FILE *openForReading(const char *path) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) lastFailure = errno;
    return file;
}

int openFailureCode() {
    return lastFailure;
}
