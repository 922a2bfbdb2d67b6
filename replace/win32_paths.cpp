#include "replace/win32_paths.h"

#include <cstring>
#include <cwchar>
#include <windows.h>

namespace {

// A part of the path that ends in a dot or a space: without the prefix the
// system drops them, and "Songs." would name the folder "Songs" beside it.
bool hasTrimmedPart(const wchar_t *path, int length) {
    for (int i = 1; i <= length; ++i) {
        bool partEnd = i == length || path[i] == L'\\' || path[i] == L'/';
        if (partEnd && (path[i - 1] == L'.' || path[i - 1] == L' ')) return true;
    }
    return false;
}

// A path the long-path prefix may be put before: a drive's absolute path or
// a share's, with no "." or ".." part, which the prefix would take literally.
// It is put before one too long for the classic limit, and before one whose
// name would otherwise be trimmed.
bool takesLongPrefix(const wchar_t *path, int length) {
    // MAX_PATH - 12: room for a temporary file's name
    if (length < MAX_PATH - 12 && !hasTrimmedPart(path, length)) return false;
    bool drive = length >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
    bool share = length >= 3 && (path[0] == L'\\' || path[0] == L'/') &&
                 (path[1] == L'\\' || path[1] == L'/') && path[2] != L'?' && path[2] != L'.';
    if (!drive && !share) return false;
    for (int i = 0; i < length; ++i) {
        bool partStart = i == 0 || path[i - 1] == L'\\' || path[i - 1] == L'/';
        if (!partStart || path[i] != L'.') continue;
        int dots = path[i + 1] == L'.' ? 2 : 1;
        wchar_t after = path[i + dots];
        if (after == L'\0' || after == L'\\' || after == L'/') return false;
    }
    return true;
}

} // namespace

int wideText(const char *text, wchar_t *wide, int size) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, size);
    return n > 0 ? n - 1 : -1; // n counts the NUL
}

bool widePath(const char *path, wchar_t *wide, int size) {
    int length = wideText(path, wide, size);
    if (length < 0 || !takesLongPrefix(wide, length)) return length >= 0;
    // "\\?\C:\..." for a drive, "\\?\UNC\server\..." for a share; the
    // prefixed form takes backslashes only.
    bool share = wide[1] != L':';
    const wchar_t *prefix = share ? L"\\\\?\\UNC" : L"\\\\?\\";
    int prefixLength = static_cast<int>(std::wcslen(prefix));
    int skip = share ? 1 : 0; // the share's first backslash is in the prefix
    if (prefixLength + length - skip >= size) return false;
    std::memmove(wide + prefixLength, wide + skip, (length - skip + 1) * sizeof(wchar_t));
    std::memcpy(wide, prefix, prefixLength * sizeof(wchar_t));
    for (wchar_t *p = wide + prefixLength; *p; ++p)
        if (*p == L'/') *p = L'\\';
    return true;
}

bool utf8Text(const wchar_t *wide, char *text, int size) {
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text, size, nullptr,
                               nullptr) > 0;
}

int folderPartLength(const char *path) {
    int keep = 0;
    for (const char *p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') keep = static_cast<int>(p - path) + 1;
    return keep;
}

namespace {

bool fileIdentity(const wchar_t *path, BY_HANDLE_FILE_INFORMATION &info) {
    HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known;
}

// The full path of a prefixed or plain path, in the system's own form.
bool fullPath(const wchar_t *path, wchar_t *full, DWORD size) {
    DWORD n = GetFullPathNameW(path, size, full, nullptr);
    return n > 0 && n < size;
}

} // namespace

bool sameFile(const char *path, const char *other) {
    static wchar_t a[kWidePathRoom], b[kWidePathRoom];
    if (!widePath(path, a, kWidePathRoom) || !widePath(other, b, kWidePathRoom)) return false;
    BY_HANDLE_FILE_INFORMATION first, second;
    if (fileIdentity(a, first) && fileIdentity(b, second))
        return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    static wchar_t fullA[kWidePathRoom], fullB[kWidePathRoom];
    if (!fullPath(a, fullA, kWidePathRoom) || !fullPath(b, fullB, kWidePathRoom)) return false;
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, fullA, -1, fullB, -1) == CSTR_EQUAL;
}
