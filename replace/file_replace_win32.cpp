// Replacing a file whole on Windows: a temporary file beside the target,
// written, flushed to the disk and closed, then moved over the target in one
// step. On Windows the output is usually the input itself, so a save that fails
// half-way must leave the old file as it was.
//
// The paths come as UTF-8 and go to the wide calls as UTF-16 (win32_paths.h).
//
// MoveFileExW, not ReplaceFileW: under Wine ReplaceFileW renames the target
// away, deletes it and then moves the new file in, so a failure in between
// loses the file. FlushFileBuffers, not the C runtime's fclose, says whether
// the bytes reached the disk: under Wine fclose reports success on a full disk.
#include "replace/file_replace.h"

#include "replace/win32_paths.h"

#include <cstdio>
#include <cstring>
#include <windows.h>

namespace {

constexpr int kPathRoom = 4096 + 32;
constexpr int kTempTries = 64; // names already taken by other temporary files

// Attributes the replaced file keeps; read-only is left out, since a
// read-only file is refused by the move anyway.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

struct Replacement {
    char target[kPathRoom];
    char temp[kPathRoom];
    wchar_t wideTarget[kWidePathRoom];
    wchar_t wideTemp[kWidePathRoom];
    HANDLE file;
    DWORD attributes; // the target's, or 0 for a new file
    int systemError;
};

Replacement current = {{0}, {0}, {0}, {0}, INVALID_HANDLE_VALUE, 0, 0};

int failWith(int step, DWORD error) {
    current.systemError = static_cast<int>(error);
    return step;
}

// A target that exists must be a file on a disk: not a folder, and not a
// device such as NUL or COM1 that a name ending in .MID can still reach.
int checkTarget() {
    DWORD attributes = GetFileAttributesW(current.wideTarget);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return ReplaceOk;
        if (error != ERROR_PATH_NOT_FOUND) return failWith(ReplaceResolve, error);
        return ReplaceOk; // the folder is missing: creating the temporary file says so
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failWith(ReplaceNotRegular, ERROR_ACCESS_DENIED);
    HANDLE existing =
        CreateFileW(current.wideTarget, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        DWORD type = GetFileType(existing);
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) return failWith(ReplaceNotRegular, ERROR_ACCESS_DENIED);
    }
    current.attributes = attributes & kKeptAttributes;
    return ReplaceOk;
}

// Creates a new temporary file in the target's folder under a name no other
// file has.
int createTemp() {
    int keep = folderPartLength(current.target);
    if (keep + 32 >= kPathRoom) return failWith(ReplaceCreate, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(current.temp, current.target, static_cast<size_t>(keep));
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        std::snprintf(current.temp + keep, 32, "~noteflip-%08lx.tmp",
                      static_cast<unsigned long>(seed + static_cast<DWORD>(attempt) * 7919u));
        if (!widePath(current.temp, current.wideTemp, kWidePathRoom))
            return failWith(ReplaceCreate, ERROR_FILENAME_EXCED_RANGE);
        current.file = CreateFileW(current.wideTemp, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (current.file != INVALID_HANDLE_VALUE) return ReplaceOk;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    return failWith(ReplaceCreate, error);
}

void removeTemp() {
    if (current.file != INVALID_HANDLE_VALUE) CloseHandle(current.file);
    current.file = INVALID_HANDLE_VALUE;
    DeleteFileW(current.wideTemp);
}

} // namespace

int replaceCheckTarget(const char *path) {
    current.systemError = 0;
    size_t length = std::strlen(path);
    if (length >= sizeof current.target)
        return failWith(ReplaceResolve, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(current.target, path, length + 1);
    if (!widePath(path, current.wideTarget, kWidePathRoom))
        return failWith(ReplaceResolve, ERROR_INVALID_NAME);
    return checkTarget();
}

int replaceBegin(const char *path) {
    current.file = INVALID_HANDLE_VALUE;
    current.attributes = 0;
    current.systemError = 0;
    size_t length = std::strlen(path);
    if (length >= sizeof current.target)
        return failWith(ReplaceResolve, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(current.target, path, length + 1);
    current.wideTemp[0] = L'\0';
    if (!widePath(path, current.wideTarget, kWidePathRoom))
        return failWith(ReplaceResolve, ERROR_INVALID_NAME);
    int step = checkTarget();
    if (step == ReplaceOk) step = createTemp();
    return step;
}

int replaceWrite(const unsigned char *bytes, int count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(current.file, bytes, static_cast<DWORD>(count), &written, nullptr))
            return failWith(ReplaceWrite, GetLastError());
        if (written == 0) return failWith(ReplaceWrite, ERROR_WRITE_FAULT);
        bytes += written;
        count -= static_cast<int>(written);
    }
    return ReplaceOk;
}

int replaceCommit() {
    if (!FlushFileBuffers(current.file)) {
        int step = failWith(ReplaceFlush, GetLastError());
        removeTemp();
        return step;
    }
    HANDLE file = current.file;
    current.file = INVALID_HANDLE_VALUE;
    int step = ReplaceOk;
    if (!CloseHandle(file)) {
        step = failWith(ReplaceClose, GetLastError());
    } else {
        if (current.attributes != 0) SetFileAttributesW(current.wideTemp, current.attributes);
        if (!MoveFileExW(current.wideTemp, current.wideTarget,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            step = failWith(ReplaceRename, GetLastError());
    }
    if (step != ReplaceOk) removeTemp();
    return step;
}

void replaceAbandon() {
    removeTemp();
}

int replaceSystemError() {
    return current.systemError;
}

bool replaceTargetExists(const char *path) {
    static wchar_t wide[kWidePathRoom];
    return widePath(path, wide, kWidePathRoom) &&
           GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
}
