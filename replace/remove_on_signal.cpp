// The cleanup on signals, apart from the replacement that sets it (LLVM keeps
// RemoveFileOnSignal in Signals, beside its TempFile).
#include "replace/remove_on_signal.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The name of the temporary file, as long as the handler may read it.
char fileName[PATH_MAX + 32];
volatile std::sig_atomic_t fileLive;

void (*volatile extraCleanup)();

// Only async-signal-safe calls here: the temporary file goes, then the signal
// takes its usual course. The output is untouched until the rename.
extern "C" void removeAndDie(int signalNumber) {
    if (fileLive) unlink(fileName);
    if (extraCleanup) extraCleanup();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

void removeTemporaryFileOnSignals() {
    const int endings[] = {SIGINT, SIGTERM, SIGHUP};
    for (int signalNumber : endings)
        std::signal(signalNumber, removeAndDie);
}

void removeTemporaryFileOnBrokenPipe() {
    std::signal(SIGPIPE, removeAndDie);
}

void removeFileOnSignal(const char *path) {
    // Never half copied while the handler may read it.
    fileLive = 0;
    size_t length = std::strlen(path);
    if (length >= sizeof fileName) return;
    std::memcpy(fileName, path, length + 1);
    fileLive = 1;
}

void keepFileOnSignal() {
    fileLive = 0;
}

void alsoOnSignal(void (*cleanup)()) {
    extraCleanup = cleanup;
}
