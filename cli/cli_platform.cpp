// The job's dialogs on a terminal (Linux and macOS): lines on standard input,
// questions on standard error, the desktop's document opener for the readme.
#include "cli/cli_platform.h"

#include "job/job_texts.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

extern char **environ;

bool cliAnswerYes;

namespace {

// Reads one line of standard input into line, without its line end. A line
// too long for the buffer is read to its end and refused. False at end of input.
bool readLine(char *line, int size, bool &tooLong) {
    tooLong = false;
    if (!std::fgets(line, size, stdin)) return false;
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') {
        line[--length] = '\0';
    } else if (!std::feof(stdin)) {
        tooLong = true;
        int c;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
    }
    if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
    return true;
}

bool chooseInputFile(char *path, int size) {
    if (isatty(STDIN_FILENO)) std::fputs("MIDI file: ", stderr);
    bool tooLong;
    if (!readLine(path, size, tooLong)) return false;
    if (tooLong) {
        std::fputs("noteflip: the path is too long\n", stderr);
        return false;
    }
    return path[0] != '\0';
}

// The terminal's encoding: the locale's, or the one its name carries when the
// locale is not installed; UTF-8 when nothing says.
const char *terminalEncoding() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) return nl_langinfo(CODESET);
    const char *name = cliLocaleName();
    const char *dot = name ? std::strchr(name, '.') : nullptr;
    static char codeset[32];
    if (!dot) return "UTF-8";
    std::snprintf(codeset, sizeof codeset, "%s", dot + 1);
    char *at = std::strchr(codeset, '@');
    if (at) *at = '\0';
    return codeset;
}

// Writes the Shift-JIS text to standard error in the terminal's encoding.
void putShiftJis(const char *text) {
    char converted[512];
    iconv_t cd = iconv_open(terminalEncoding(), "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fputs(text, stderr);
        return;
    }
    char *in = const_cast<char *>(text);
    size_t inLeft = std::strlen(text);
    char *out = converted;
    size_t outLeft = sizeof converted - 1;
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    *out = '\0';
    std::fputs(result == static_cast<size_t>(-1) ? text : converted, stderr);
}

bool askYesNo(const char *outputPath, const char *message) {
    std::fputs(outputPath, stderr);
    if (message == kReplaceMessageJapanese)
        putShiftJis(message);
    else
        std::fputs(message, stderr);
    std::fputs(" [y/N] ", stderr);
    if (cliAnswerYes) {
        std::fputs("y\n", stderr);
        return true;
    }
    std::fflush(stderr);
    char answer[16];
    bool tooLong;
    if (!readLine(answer, sizeof answer, tooLong) || tooLong) return false;
    return strcasecmp(answer, "y") == 0 || strcasecmp(answer, "yes") == 0;
}

#ifdef __APPLE__
const char kOpener[] = "open";
#else
const char kOpener[] = "xdg-open";
#endif

void openReadme() {
    char opener[sizeof kOpener];
    char name[] = "readme.htm";
    std::memcpy(opener, kOpener, sizeof kOpener);
    char *argv[] = {opener, name, nullptr};
    pid_t child;
    // Started directly, never through a shell; a missing opener is no error.
    if (posix_spawnp(&child, kOpener, nullptr, nullptr, argv, environ) != 0) return;
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

int detectUiLanguage() {
    const char *name = cliLocaleName();
    if (!name || name[0] != 'j' || name[1] != 'a') return kLanguageEnglish;
    char next = name[2];
    return (next == '\0' || next == '_' || next == '.' || next == '@') ? kLanguageJapanese
                                                                       : kLanguageEnglish;
}

bool executableFolder(char *folder, int size) {
#ifdef __APPLE__
    uint32_t room = static_cast<uint32_t>(size);
    if (_NSGetExecutablePath(folder, &room) != 0) return false;
    ssize_t n = static_cast<ssize_t>(std::strlen(folder));
#else
    ssize_t n = readlink("/proc/self/exe", folder, static_cast<size_t>(size));
    if (n < 0 || n >= size) return false;
    folder[n] = '\0';
#endif
    char *slash = std::strrchr(folder, '/');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

const JobPlatform kCliPlatform = {chooseInputFile, askYesNo, openReadme, detectUiLanguage,
                                  executableFolder};

} // namespace

const char *cliLocaleName() {
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char *variable : names) {
        const char *value = std::getenv(variable);
        if (value && value[0] != '\0') return value;
    }
    return nullptr;
}

const JobPlatform &cliPlatform() {
    return kCliPlatform;
}
