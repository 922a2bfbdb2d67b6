// Opening a file to read it on Windows: the UTF-8 path becomes the UTF-16
// name of CreateFileW, whose handle becomes a C stream. The C runtime's own
// fopen would take the bytes in the ANSI code page.
#include "replace/file_open.h"

#include "replace/win32_paths.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

DWORD lastFailure;

// The C library's number for the failure, for the core, which tells errno.
int errnoFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    default: return EINVAL;
    }
}

std::FILE *fail(DWORD error) {
    lastFailure = error;
    errno = errnoFor(error);
    return nullptr;
}

} // namespace

std::FILE *openForReading(const char *path) {
    wchar_t wide[kWidePathRoom];
    if (!widePath(path, wide, kWidePathRoom)) return fail(ERROR_INVALID_NAME);
    HANDLE handle = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(GetLastError());
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    std::FILE *file = _fdopen(descriptor, "rb");
    if (!file) {
        _close(descriptor); // closes the handle too
        return fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    return file;
}

// A folder cannot be opened as a file here (access is denied), so its
// attributes tell it first; nothing on a Windows disk waits as a FIFO does.
std::FILE *openMapForReading(const char *path, int &shape) {
    shape = FileRegular;
    wchar_t wide[kWidePathRoom];
    if (!widePath(path, wide, kWidePathRoom)) return fail(ERROR_INVALID_NAME);
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        shape = FileFolder;
        return nullptr;
    }
    std::FILE *file = openForReading(path);
    if (file &&
        GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != FILE_TYPE_DISK) {
        std::fclose(file);
        shape = FileNotRegular;
        return nullptr;
    }
    return file;
}

int openFailureCode() {
    return static_cast<int>(lastFailure);
}

bool isSymbolicLink(const char *) {
    return false;
}
