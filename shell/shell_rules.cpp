/*
 * Judges a typed answer and lays out a usage error's line, working only on the strings and the
 * buffer the caller passes in.
 */
#include "shell/shell_rules.h"

#include <cstdio>
#include <cstring>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// y or yes in any case; the C library's strcasecmp is not on every platform.
bool isYes(const char *word, size_t length) {
    // "yes" is the longest word taken, so three letters at most go into lower and its fourth byte
    // stays the NUL strcmp needs.
    if (length == 0 || length > 3) return false;
    char lower[4] = {};
    for (size_t i = 0; i < length; ++i) {
        char c = word[i];
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return std::strcmp(lower, "y") == 0 || std::strcmp(lower, "yes") == 0;
}

} // namespace

bool isYesAnswer(const char *answer) {
    while (isSpace(*answer))
        ++answer;
    // An answer of white space alone has length 0 here, which isYes refuses.
    size_t length = std::strlen(answer);
    while (length > 0 && isSpace(answer[length - 1]))
        --length;
    return isYes(answer, length);
}

int formatUsageLine(const char *program, const char *text, const char *argument, char *line,
                    int size) {
    // With a null line and size 0 this only measures, which is how usageError sizes its string.
    if (argument)
        return std::snprintf(line, static_cast<size_t>(size), "%s: %s '%s'", program, text,
                             argument);
    return std::snprintf(line, static_cast<size_t>(size), "%s: %s", program, text);
}
