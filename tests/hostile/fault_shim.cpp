// A failing disk for the program, loaded with LD_PRELOAD: it stands in for
// the file operations the program calls and fails the Nth call of one of them
// as a full, broken or size-limited disk would.
//
// NOTEFLIP_FAULT holds up to eight rules, separated by commas:
//   CALL:N:WHAT[:always]
// CALL is one of open, fopen, fread, fclose, mkstemp, write (writev too),
// fchmod, fsync, close, rename, syncfs, pthread_create; N counts that call's
// uses from 1; WHAT is ENOSPC, EIO, EFBIG, EACCES, ENOENT or EAGAIN (the call
// fails with that error), short (a write moves
// only half its bytes, a read delivers half of what it found), kill (the
// process is killed as the call begins) or interrupt (SIGINT is raised as the
// call begins, as Ctrl-C would). A rule holds for the Nth call only,
// or with "always" for that call and every later one.
//
// NOTEFLIP_FAULT_LOG names a file that receives, at exit, one line
// "CALL COUNT" per operation, so that a test can fail each call in turn.
//
// A failed close still releases the descriptor and a failed fclose the
// stream, as on Linux; a failed read marks its stream so that ferror says so.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum Call {
    Open,
    Fopen,
    Fread,
    Fclose,
    Mkstemp,
    Write,
    Fchmod,
    Fsync,
    Close,
    Rename,
    Syncfs,
    PthreadCreate,
    CallCount
};

const char *const kCallNames[CallCount] = {"open",    "fopen",  "fread",  "fclose",
                                           "mkstemp", "write",  "fchmod", "fsync",
                                           "close",   "rename", "syncfs", "pthread_create"};

constexpr int kShort = -1;     // a rule's error for "move half the bytes"
constexpr int kKill = -2;      // and for "die here"
constexpr int kInterrupt = -3; // and for "Ctrl-C here"
constexpr int kMaxRules = 8;
constexpr int kMaxMarked = 16;

struct Rule {
    int call;
    long nth;
    int error;
    bool always;
};

Rule rules[kMaxRules];
int ruleCount;
// A batch's worker threads call at once: each call is counted once.
std::atomic<long> counts[CallCount];
FILE *marked[kMaxMarked]; // streams whose read was failed, for ferror

int errorNamed(const char *name, size_t length) {
    struct Named {
        const char *name;
        int error;
    };
    const Named known[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EFBIG", EFBIG},
                           {"EACCES", EACCES}, {"ENOENT", ENOENT}, {"EAGAIN", EAGAIN},
                           {"short", kShort},  {"kill", kKill},    {"interrupt", kInterrupt}};
    for (const Named &n : known)
        if (std::strlen(n.name) == length && std::strncmp(n.name, name, length) == 0)
            return n.error;
    return 0;
}

// Reads one "CALL:N:WHAT[:always]" rule from text up to end.
bool parseRule(const char *text, const char *end, Rule &rule) {
    const char *colon = static_cast<const char *>(std::memchr(text, ':', end - text));
    if (!colon) return false;
    rule.call = -1;
    for (int c = 0; c < CallCount; ++c)
        if (std::strlen(kCallNames[c]) == static_cast<size_t>(colon - text) &&
            std::strncmp(kCallNames[c], text, colon - text) == 0)
            rule.call = c;
    char *after;
    rule.nth = std::strtol(colon + 1, &after, 10);
    if (rule.call < 0 || rule.nth < 1 || *after != ':') return false;
    const char *what = after + 1;
    const char *whatEnd = static_cast<const char *>(std::memchr(what, ':', end - what));
    rule.always = whatEnd && static_cast<size_t>(end - whatEnd - 1) == 6 &&
                  std::strncmp(whatEnd + 1, "always", 6) == 0;
    rule.error = errorNamed(what, (whatEnd ? whatEnd : end) - what);
    return rule.error != 0;
}

bool parseRules() {
    const char *text = std::getenv("NOTEFLIP_FAULT");
    if (!text) return true;
    while (*text && ruleCount < kMaxRules) {
        const char *end = std::strchr(text, ',');
        if (!end) end = text + std::strlen(text);
        if (!parseRule(text, end, rules[ruleCount])) {
            std::fprintf(stderr, "fault shim: bad rule in NOTEFLIP_FAULT: %s\n", text);
            std::abort();
        }
        ++ruleCount;
        text = *end ? end + 1 : end;
    }
    return true;
}

// Counts one use of call and returns the error to fail it with: 0 to let it
// through, kShort to move half its bytes, else an errno value.
int faultFor(Call call) {
    static const bool parsed = parseRules(); // once, whichever thread calls first
    (void)parsed;
    long n = ++counts[call];
    for (int i = 0; i < ruleCount; ++i) {
        const Rule &r = rules[i];
        if (r.call != call || !(n == r.nth || (r.always && n > r.nth))) continue;
        if (r.error == kKill) raise(SIGKILL);
        if (r.error == kInterrupt) {
            // As Ctrl-C would, handled or not: to the process, whichever of
            // its threads made the call.
            kill(getpid(), SIGINT);
            return 0;
        }
        return r.error;
    }
    return 0;
}

template <typename Function> Function real(const char *name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (!found) {
        std::fprintf(stderr, "fault shim: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

void mark(FILE *stream, bool on) {
    for (FILE *&slot : marked) {
        if (on && !slot) {
            slot = stream;
            return;
        }
        if (!on && slot == stream) slot = nullptr;
    }
}

bool isMarked(FILE *stream) {
    for (FILE *slot : marked)
        if (slot && slot == stream) return true;
    return false;
}

__attribute__((destructor)) void writeCounts() {
    const char *log = std::getenv("NOTEFLIP_FAULT_LOG");
    if (!log) return;
    auto realOpen = real<int (*)(const char *, int, ...)>("open");
    auto realWrite = real<ssize_t (*)(int, const void *, size_t)>("write");
    auto realClose = real<int (*)(int)>("close");
    int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    for (int c = 0; c < CallCount; ++c) {
        char line[64];
        int n = std::snprintf(line, sizeof line, "%s %ld\n", kCallNames[c], counts[c].load());
        if (realWrite(fd, line, static_cast<size_t>(n)) != n) break;
    }
    realClose(fd);
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    int error = faultFor(Open);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(const char *, int, ...)>("open")(path, flags, mode);
}

FILE *fopen(const char *path, const char *mode) {
    int error = faultFor(Fopen);
    if (error > 0) {
        errno = error;
        return nullptr;
    }
    return real<FILE *(*)(const char *, const char *)>("fopen")(path, mode);
}

size_t fread(void *buffer, size_t size, size_t count, FILE *stream) {
    auto realRead = real<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
    int error = faultFor(Fread);
    if (error == kShort) {
        // As if the file ended halfway through what this read found.
        size_t got = realRead(buffer, size, count, stream);
        size_t keep = got / 2;
        std::fseek(stream, -static_cast<long>((got - keep) * size), SEEK_CUR);
        return keep;
    }
    if (error > 0) {
        errno = error;
        mark(stream, true);
        return 0;
    }
    return realRead(buffer, size, count, stream);
}

int ferror(FILE *stream) {
    return isMarked(stream) || real<int (*)(FILE *)>("ferror")(stream);
}

int fclose(FILE *stream) {
    int error = faultFor(Fclose);
    mark(stream, false);
    int result = real<int (*)(FILE *)>("fclose")(stream);
    if (error > 0) {
        errno = error;
        return EOF;
    }
    return result;
}

int mkstemp(char *pattern) {
    int error = faultFor(Mkstemp);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(char *)>("mkstemp")(pattern);
}

ssize_t write(int fd, const void *bytes, size_t count) {
    auto realWrite = real<ssize_t (*)(int, const void *, size_t)>("write");
    int error = faultFor(Write);
    if (error == kShort && count / 2 > 0) return realWrite(fd, bytes, count / 2);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return realWrite(fd, bytes, count);
}

// A gathered write is a write: counted and failed as one, and a short one
// moves half of all its bytes.
ssize_t writev(int fd, const struct iovec *runs, int count) {
    auto realWritev = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    int error = faultFor(Write);
    if (error == kShort) {
        size_t total = 0;
        for (int i = 0; i < count; ++i)
            total += runs[i].iov_len;
        struct iovec half[64];
        int n = 0;
        for (size_t left = total / 2; n < count && n < 64 && left > 0; ++n) {
            half[n] = runs[n];
            if (half[n].iov_len > left) half[n].iov_len = left;
            left -= half[n].iov_len;
        }
        if (n > 0) return realWritev(fd, half, n);
    }
    if (error > 0) {
        errno = error;
        return -1;
    }
    return realWritev(fd, runs, count);
}

int fchmod(int fd, mode_t mode) {
    int error = faultFor(Fchmod);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

int fsync(int fd) {
    int error = faultFor(Fsync);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(int)>("fsync")(fd);
}

int close(int fd) {
    int error = faultFor(Close);
    int result = real<int (*)(int)>("close")(fd);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return result;
}

// A batch's group commit syncs a whole file system at once.
int syncfs(int fd) {
    int error = faultFor(Syncfs);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(int)>("syncfs")(fd);
}

int rename(const char *from, const char *to) {
    int error = faultFor(Rename);
    if (error > 0) {
        errno = error;
        return -1;
    }
    return real<int (*)(const char *, const char *)>("rename")(from, to);
}

// A thread that cannot be started, as when the system is out of them.
int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                   void *argument) {
    int error = faultFor(PthreadCreate);
    if (error > 0) return error;
    return real<int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *)>(
        "pthread_create")(thread, attributes, start, argument);
}

} // extern "C"
