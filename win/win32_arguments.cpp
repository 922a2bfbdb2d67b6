// The files NOTEFLIP.EXE is given.
#include "win/win32_arguments.h"

#include "job/job.h"

#include <cwchar>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace {

// A command line holds at most 32,767 UTF-16 units, each at most three
// UTF-8 bytes, and one argument at least two units with its space.
constexpr int kCommandLineUnits = 32768;
constexpr int kMaxArguments = kCommandLineUnits / 2;
// A few bytes past kMaxPath cover the two quotes the job strips.
constexpr int kArgumentKept = kMaxPath + 4;

char argumentBytes[3 * kCommandLineUnits + kMaxArguments]; // with a NUL after each
int argumentStart[kMaxArguments];
int argumentCount;
int bytesUsed;

// Keeps wide[0, length) as the next argument.
void keep(const wchar_t *wide, int length) {
    int room = static_cast<int>(sizeof argumentBytes) - bytesUsed - 1;
    if (argumentCount == kMaxArguments || room < 0) return;
    char *to = argumentBytes + bytesUsed;
    int n =
        length == 0 ? 0 : WideCharToMultiByte(CP_UTF8, 0, wide, length, to, room, nullptr, nullptr);
    if (n > kArgumentKept) n = kArgumentKept;
    to[n] = '\0';
    argumentStart[argumentCount++] = bytesUsed;
    bytesUsed += n + 1;
}

// The text after the program's name and the blanks behind it, as the C
// runtime finds WinMain's command line.
const wchar_t *afterProgramName(const wchar_t *line) {
    if (*line == L'"') {
        ++line;
        while (*line && *line != L'"')
            ++line;
        if (*line == L'"') ++line;
    } else {
        while (*line && *line != L' ' && *line != L'\t')
            ++line;
    }
    while (*line == L' ' || *line == L'\t')
        ++line;
    return line;
}

bool namesAFile(const wchar_t *text) {
    DWORD attributes = GetFileAttributesW(text);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void keepJobArguments(const wchar_t *commandLine) {
    argumentCount = 0;
    bytesUsed = 0;
    const wchar_t *rest = afterProgramName(commandLine);
    int restLength = static_cast<int>(std::wcslen(rest));
    int count = 0;
    wchar_t **split = restLength > 0 ? CommandLineToArgvW(commandLine, &count) : nullptr;
    bool one =
        split == nullptr || count <= 2 || (std::wcschr(rest, L'"') == nullptr && namesAFile(rest));
    if (one)
        keep(rest, restLength);
    else
        for (int i = 1; i < count; ++i)
            keep(split[i], static_cast<int>(std::wcslen(split[i])));
    if (split) LocalFree(split);
    if (argumentCount == 0) keep(L"", 0);
}

int jobArgumentCount() {
    return argumentCount;
}

const char *jobArgument(int i) {
    return argumentBytes + argumentStart[i];
}
