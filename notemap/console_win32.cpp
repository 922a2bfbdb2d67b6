#include "notemap/console_win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

HANDLE console;
HANDLE relayThread;
int relayedStreams[2];
int relayedCount;

bool isConsole(HANDLE handle) {
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// The length of bytes[0, count) without a UTF-8 character cut at its end,
// which waits for the rest of it in the next read.
DWORD wholeCharacters(const char *bytes, DWORD count) {
    DWORD start = count;
    int back = 0;
    while (start > 0 && back < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++back;
    }
    if (start == 0) return count;
    unsigned char lead = static_cast<unsigned char>(bytes[start - 1]);
    int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > back + 1 ? start - 1 : count;
}

void writeToConsole(const char *bytes, DWORD count) {
    static wchar_t wide[8192];
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(count), wide, 8192);
    for (int at = 0; at < n;) {
        DWORD written = 0;
        if (!WriteConsoleW(console, wide + at, static_cast<DWORD>(n - at), &written, nullptr) ||
            written == 0)
            return;
        at += static_cast<int>(written);
    }
}

// Reads the pipe the streams now write to until every writer has closed it.
DWORD WINAPI relay(void *pipe) {
    static char bytes[4096 + 4];
    DWORD kept = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe, bytes + kept, 4096, &got, nullptr) || got == 0) break;
        DWORD count = kept + got;
        DWORD whole = wholeCharacters(bytes, count);
        writeToConsole(bytes, whole);
        kept = count - whole;
        std::memmove(bytes, bytes + whole, kept);
    }
    if (kept > 0) writeToConsole(bytes, kept);
    CloseHandle(pipe);
    return 0;
}

// At exit: what the streams hold goes into the pipe, the pipe is closed, and
// the relay writes the rest before the process ends.
void endRelay() {
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < relayedCount; ++i)
        _close(relayedStreams[i]);
    WaitForSingleObject(relayThread, 5000);
}

} // namespace

void relayConsoleOutput() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    bool outConsole = isConsole(out);
    bool errConsole = isConsole(err);
    if (!outConsole && !errConsole) return;
    // A handle of its own: moving the streams to the pipe closes theirs.
    if (!DuplicateHandle(GetCurrentProcess(), outConsole ? out : err, GetCurrentProcess(), &console,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 0)) return;
    int writer = _open_osfhandle(reinterpret_cast<intptr_t>(writeEnd), _O_WRONLY | _O_BINARY);
    if (writer < 0) {
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return;
    }
    relayThread = CreateThread(nullptr, 0, relay, readEnd, 0, nullptr);
    if (!relayThread) {
        CloseHandle(readEnd);
        _close(writer);
        return;
    }
    // Both streams into the one pipe keep their lines in the order written.
    // Unbuffered: a question waits on the console for its answer.
    if (outConsole && _dup2(writer, 1) == 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        relayedStreams[relayedCount++] = 1;
    }
    if (errConsole && _dup2(writer, 2) == 0) {
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        relayedStreams[relayedCount++] = 2;
    }
    _close(writer);
    std::atexit(endRelay);
}
