// Replacing a file whole on Windows: a temporary file beside the target,
// written, flushed to the disk and closed, then moved over the target in one
// step. On Windows the output is usually the input itself, so a save that fails
// half-way must leave the old file as it was.
//
// The paths come as UTF-8 and go to the wide calls as UTF-16 (win32_paths.h),
// turned again for each call from the replacement's UTF-8 ones.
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

constexpr int kTempTries = 64; // names already taken by other temporary files

// Attributes the replaced file keeps. A read-only file is never replaced
// (Wine's move would replace it, and drop the flag).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A path in UTF-16 for the wide calls.
struct WidePath {
    wchar_t text[kWidePathRoom];
};

int failWith(FileReplacement &r, int step, DWORD error) {
    r.systemError = static_cast<int>(error);
    return step;
}

HANDLE fileOf(const FileReplacement &r) {
    return reinterpret_cast<HANDLE>(r.handle);
}

void setFile(FileReplacement &r, HANDLE file) {
    r.handle = reinterpret_cast<std::intptr_t>(file);
}

// The modes are POSIX ones: a replacement that asks for one is refused
// rather than made another way than it asked.
bool asksForAMode(const FileReplacement &r) {
    const ReplaceOptions &o = r.options;
    return o.followLinks || o.deferCommit || o.intoStandardOutput;
}

// Takes path as the replacement's target, in UTF-8 and in UTF-16.
int takeTarget(FileReplacement &r, const char *path, WidePath &wide) {
    size_t length = std::strlen(path);
    if (length >= sizeof r.target) return failWith(r, ReplaceResolve, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(r.target, path, length + 1);
    if (!widePath(path, wide.text, kWidePathRoom))
        return failWith(r, ReplaceResolve, ERROR_INVALID_NAME);
    if (asksForAMode(r)) return failWith(r, ReplaceCreate, ERROR_NOT_SUPPORTED);
    return ReplaceOk;
}

// A target that exists must be a file on a disk: not a folder, and not a
// device such as NUL or COM1 that a name ending in .MID can still reach.
int checkTarget(FileReplacement &r, const WidePath &target) {
    DWORD attributes = GetFileAttributesW(target.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return ReplaceOk;
        if (error != ERROR_PATH_NOT_FOUND) return failWith(r, ReplaceResolve, error);
        return ReplaceOk; // the folder is missing: creating the temporary file says so
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return failWith(r, ReplaceNotRegular, ERROR_ACCESS_DENIED);
    // Refused before anything is asked or written: the user marked it so.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return failWith(r, ReplaceRename, ERROR_FILE_READ_ONLY);
    HANDLE existing =
        CreateFileW(target.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        DWORD type = GetFileType(existing);
        CloseHandle(existing);
        if (type != FILE_TYPE_DISK) return failWith(r, ReplaceNotRegular, ERROR_ACCESS_DENIED);
    }
    r.keptMode = attributes & kKeptAttributes;
    return ReplaceOk;
}

// Creates a new temporary file in the target's folder under a name no other
// file has.
int createTemp(FileReplacement &r) {
    int keep = folderPartLength(r.target);
    if (keep + 32 >= kReplacePathRoom)
        return failWith(r, ReplaceCreate, ERROR_FILENAME_EXCED_RANGE);
    std::memcpy(r.temp, r.target, static_cast<size_t>(keep));
    DWORD seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    DWORD error = ERROR_FILE_EXISTS;
    WidePath wide;
    for (int attempt = 0; attempt < kTempTries; ++attempt) {
        std::snprintf(r.temp + keep, 32, "~noteflip-%08lx.tmp",
                      static_cast<unsigned long>(seed + static_cast<DWORD>(attempt) * 7919u));
        if (!widePath(r.temp, wide.text, kWidePathRoom)) {
            error = ERROR_FILENAME_EXCED_RANGE;
            break;
        }
        HANDLE file = CreateFileW(wide.text, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            setFile(r, file);
            return ReplaceOk;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    r.temp[0] = '\0';
    return failWith(r, ReplaceCreate, error);
}

void removeTemp(FileReplacement &r) {
    if (fileOf(r) != INVALID_HANDLE_VALUE) CloseHandle(fileOf(r));
    setFile(r, INVALID_HANDLE_VALUE);
    WidePath wide;
    if (r.temp[0] != '\0' && widePath(r.temp, wide.text, kWidePathRoom)) DeleteFileW(wide.text);
}

// Moves the closed temporary file over the target, with the target's kept
// attributes.
int moveIntoPlace(FileReplacement &r) {
    WidePath temp, target;
    if (!widePath(r.temp, temp.text, kWidePathRoom) ||
        !widePath(r.target, target.text, kWidePathRoom))
        return failWith(r, ReplaceRename, ERROR_INVALID_NAME);
    if (r.keptMode != 0) SetFileAttributesW(temp.text, r.keptMode);
    if (!MoveFileExW(temp.text, target.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failWith(r, ReplaceRename, GetLastError());
    return ReplaceOk;
}

} // namespace

int replaceCheckTarget(FileReplacement &r, const char *path) {
    r.systemError = 0;
    r.targetChecked = false;
    WidePath target;
    int step = takeTarget(r, path, target);
    if (step == ReplaceOk) step = checkTarget(r, target);
    r.targetFound = step == ReplaceOk && replaceTargetExists(path);
    return step;
}

int replaceBegin(FileReplacement &r, const char *path) {
    setFile(r, INVALID_HANDLE_VALUE);
    r.keptMode = 0;
    r.systemError = 0;
    r.temp[0] = '\0';
    WidePath target;
    int step = takeTarget(r, path, target);
    if (step == ReplaceOk) step = checkTarget(r, target);
    if (step == ReplaceOk) step = createTemp(r);
    return step;
}

int replaceWrite(FileReplacement &r, const unsigned char *bytes, int count) {
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(fileOf(r), bytes, static_cast<DWORD>(count), &written, nullptr))
            return failWith(r, ReplaceWrite, GetLastError());
        if (written == 0) return failWith(r, ReplaceWrite, ERROR_WRITE_FAULT);
        bytes += written;
        count -= static_cast<int>(written);
    }
    return ReplaceOk;
}

int replaceWritePieces(FileReplacement &r, const ReplacePiece *pieces, int count) {
    int step = ReplaceOk;
    for (int i = 0; i < count && step == ReplaceOk; ++i)
        step = replaceWrite(r, pieces[i].bytes, pieces[i].size);
    return step;
}

int replaceCommit(FileReplacement &r) {
    if (!FlushFileBuffers(fileOf(r))) {
        int step = failWith(r, ReplaceFlush, GetLastError());
        removeTemp(r);
        return step;
    }
    HANDLE file = fileOf(r);
    setFile(r, INVALID_HANDLE_VALUE);
    int step = CloseHandle(file) ? moveIntoPlace(r) : failWith(r, ReplaceClose, GetLastError());
    if (step != ReplaceOk) removeTemp(r);
    return step;
}

void replaceAbandon(FileReplacement &r) {
    removeTemp(r);
}

bool replaceTargetExists(const char *path) {
    WidePath wide;
    return widePath(path, wide.text, kWidePathRoom) &&
           GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}
