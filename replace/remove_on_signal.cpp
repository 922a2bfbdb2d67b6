// The cleanup on signals, apart from the replacement that sets it (LLVM keeps
// RemoveFileOnSignal in Signals, beside its TempFile).
#include "replace/remove_on_signal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

int createRemovedOnSignal(char *pattern) {
    // The file exists as soon as mkstemp has made it: a signal that came
    // before its name is here would leave it behind.
    sigset_t endings, before;
    sigemptyset(&endings);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&endings, signalNumber);
    sigprocmask(SIG_BLOCK, &endings, &before);
    fileLive = 0;
    int fd = mkstemp(pattern);
    int error = errno;
    size_t length = std::strlen(pattern);
    if (fd >= 0 && length < sizeof fileName) {
        std::memcpy(fileName, pattern, length + 1);
        fileLive = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return fd;
}

void keepFileOnSignal() {
    fileLive = 0;
}

void alsoOnSignal(void (*cleanup)()) {
    extraCleanup = cleanup;
}
