// The cleanup on signals, apart from the replacement that sets it (LLVM keeps
// RemoveFileOnSignal in Signals, beside its TempFile).
#include "replace/remove_on_signal.h"

#include "replace/file_replace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace {

// A slot of the list: free, being filled, or naming a file the handler removes.
enum SlotState { SlotFree = 0, SlotFilling, SlotLive };

// The handler reads a slot's state without a lock, which only a lock-free
// atomic allows in a signal handler.
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free state");

// The states side by side, apart from the names: a look over the list reads
// a few bytes, and the name of a slot never used is never touched.
std::atomic<int> states[kFilesRemovedOnSignal];
char names[kFilesRemovedOnSignal][kReplacePathRoom];

void (*volatile extraCleanup)();

// Set as the handler begins: from then on no other thread of the program
// starts making a file, and the handler waits for those under way, whose
// names it could not see yet (the process ends with the handler, and a file
// made after it has looked would be left behind).
std::atomic<int> ending;

// Until no slot is being filled, a second at most: each such file is made in
// the time of a call. nanosleep is safe in a handler.
void waitForFilesBeingMade() {
    for (int round = 0; round < 1000; ++round) {
        bool filling = false;
        for (int i = 0; i < kFilesRemovedOnSignal && !filling; ++i)
            filling = states[i].load() == SlotFilling;
        if (!filling) return;
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

// Only async-signal-safe calls here: the temporary files go, then the signal
// takes its usual course. The outputs are untouched until their renames.
extern "C" void removeAndDie(int signalNumber) {
    ending.store(1);
    waitForFilesBeingMade();
    for (int i = 0; i < kFilesRemovedOnSignal; ++i)
        if (states[i].load() == SlotLive) unlink(names[i]);
    if (extraCleanup) extraCleanup();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Takes a free slot for a name about to be filled in; -1 when all are taken.
int claimSlot() {
    for (int i = 0; i < kFilesRemovedOnSignal; ++i) {
        int expected = SlotFree;
        if (states[i].compare_exchange_strong(expected, SlotFilling)) return i;
    }
    return -1;
}

// mkstemp into a claimed slot: the name is copied before the slot goes live.
int createInSlot(int slot, char *pattern) {
    // Either the handler, begun on another thread, sees this slot being
    // filled and waits for it, or this sees that it began and makes nothing.
    if (ending.load()) {
        states[slot].store(SlotFree);
        errno = EINTR;
        return -1;
    }
    size_t length = std::strlen(pattern);
    if (length >= sizeof names[slot]) {
        states[slot].store(SlotFree);
        errno = ENAMETOOLONG;
        return -1;
    }
    int fd = mkstemp(pattern);
    if (fd < 0) {
        states[slot].store(SlotFree);
        return -1;
    }
    std::memcpy(names[slot], pattern, length + 1);
    states[slot].store(SlotLive, std::memory_order_release);
    return fd;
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

void blockEndingSignals(sigset_t &before) {
    sigset_t endings;
    sigemptyset(&endings);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&endings, signalNumber);
    pthread_sigmask(SIG_BLOCK, &endings, &before);
}

void restoreSignals(const sigset_t &before) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

int createRemovedOnSignal(char *pattern) {
    // The file exists as soon as mkstemp has made it: a signal that came
    // before its name is on the list would leave it behind.
    sigset_t before;
    blockEndingSignals(before);
    int slot = claimSlot();
    int fd = slot >= 0 ? createInSlot(slot, pattern) : -1;
    int error = slot >= 0 ? errno : EMFILE;
    restoreSignals(before);
    errno = error;
    return fd;
}

void keepFileOnSignal(const char *name) {
    for (int i = 0; i < kFilesRemovedOnSignal; ++i)
        if (states[i].load(std::memory_order_acquire) == SlotLive &&
            std::strcmp(names[i], name) == 0) {
            states[i].store(SlotFree, std::memory_order_release);
            return;
        }
}

void alsoOnSignal(void (*cleanup)()) {
    extraCleanup = cleanup;
}
