#include "shell/shell_lines.h"

#include "maps/map_problems.h"
#include "shell/shell_rules.h"
#include "shell/shown.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

const char *shellProgram = "noteflip";

int usageError(const char *text, const char *argument) {
    std::string shownArgument = argument ? shown(argument) : std::string();
    const char *word = argument ? shownArgument.c_str() : nullptr;
    // However long the argument: its line is measured, then made.
    std::string line(static_cast<size_t>(formatUsageLine(shellProgram, text, word, nullptr, 0)),
                     '\0');
    formatUsageLine(shellProgram, text, word, &line[0], static_cast<int>(line.size()) + 1);
    std::fprintf(stderr, "%s\n", line.c_str());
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
    return !tooLong && isYesAnswer(answer);
}

void printMapProblems(const MapProblems &problems, const char *path) {
    // A long path and the compiler's words, with room to spare.
    static char line[8192];
    int count = problems.count;
    int kept = count < kMaxMapProblems ? count : kMaxMapProblems;
    for (int i = 0; i < kept; ++i) {
        formatMapProblem(problems.list[i], path, line, sizeof line);
        std::fprintf(stderr, "%s: %s\n", shellProgram, shown(line).c_str());
    }
    if (count > kept)
        std::fprintf(stderr, "%s: %s: and %d more problems\n", shellProgram, shown(path).c_str(),
                     count - kept);
}
