#include "replace/win32_paths.h"

#include <cstring>
#include <cwchar>
#include <windows.h>

namespace {

// A path the long-path prefix may be put before: a drive's absolute path or
// a share's, with no "." or ".." part, which the prefix would take literally.
bool takesLongPrefix(const wchar_t *path, int length) {
    if (length < MAX_PATH - 12) return false; // room for a temporary file's name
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
