#include "shell/shell_lines.h"

#include "maps/map_problems.h"
#include "shell/shown.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

const char *shellProgram = "noteflip";

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Cuts the white space around the text in place; returns its new start.
char *trimmed(char *text) {
    while (isSpace(*text))
        ++text;
    size_t length = std::strlen(text);
    while (length > 0 && isSpace(text[length - 1]))
        text[--length] = '\0';
    return text;
}

// y or yes in any case; the C library's strcasecmp is not on every platform.
bool isYes(const char *word) {
    char lower[4] = {};
    for (int i = 0; word[i] != '\0'; ++i) {
        if (i == 3) return false;
        char c = word[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::strcmp(lower, "y") == 0 || std::strcmp(lower, "yes") == 0;
}

} // namespace

int usageError(const char *text, const char *argument) {
    if (argument)
        std::fprintf(stderr, "%s: %s '%s'\n", shellProgram, text, shown(argument));
    else
        std::fprintf(stderr, "%s: %s\n", shellProgram, text);
    std::fprintf(stderr, "Try '%s --help'.\n", shellProgram);
    return kExitUsage;
}

int printed() {
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitFailed;
}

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

bool readYesNo() {
    std::fflush(stderr);
    char answer[16];
    bool tooLong;
    if (!readLine(answer, sizeof answer, tooLong)) {
        std::fputc('\n', stderr); // the prompt's line ends, as a typed answer would end it
        return false;
    }
    // A typed answer ends the line on a terminal; one from a pipe is not echoed.
    if (!isatty(STDIN_FILENO)) std::fputc('\n', stderr);
    return !tooLong && isYes(trimmed(answer));
}

void printMapProblems(const MapProblems &problems, const char *path) {
    // A long path and the compiler's words, with room to spare.
    static char line[8192];
    int count = problems.count;
    int kept = count < kMaxMapProblems ? count : kMaxMapProblems;
    for (int i = 0; i < kept; ++i) {
        formatMapProblem(problems.list[i], path, line, sizeof line);
        std::fprintf(stderr, "%s: %s\n", shellProgram, shown(line));
    }
    if (count > kept)
        std::fprintf(stderr, "%s: %s: and %d more problems\n", shellProgram, shown(path),
                     count - kept);
}
