#include "place/map_place.h"

#include "mirror/note_map.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {

// The longest path Windows hands over, in UTF-16 units.
constexpr DWORD kWideMax = 32768;

wchar_t widePath[kWideMax];

// The file name in a path: past its last separator ('\\', '/' or the drive's
// ':'). Split in UTF-16, where no unit of another character is a separator
// (in the ANSI code page the second byte of a Shift-JIS character can be 0x5C).
const wchar_t *fileNameIn(const wchar_t *path) {
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

bool holdsNoteMap(const char *folder) {
    char path[kPlaceMax + sizeof kNoteMapFileName];
    return noteMapPathIn(folder, path, sizeof path) &&
           GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool programFolder(char *folder, int size) {
    DWORD n = GetModuleFileNameW(nullptr, widePath, kWideMax);
    // A path that fills the buffer was cut short.
    if (n == 0 || n >= kWideMax) return false;
    int keep = static_cast<int>(fileNameIn(widePath) - widePath);
    if (keep == 0 || size <= 1) return false;
    int bytes = WideCharToMultiByte(CP_ACP, 0, widePath, keep, folder, size - 1, nullptr, nullptr);
    if (bytes <= 0) return false;
    folder[bytes] = '\0';
    return true;
}

bool noteMapFolder(char *folder, int size, bool &found) {
    found = false;
    if (!programFolder(folder, size)) return false;
    found = holdsNoteMap(folder);
    return true;
}

bool namesNoteMapFile(const char *path) {
    if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, static_cast<int>(kWideMax)) <= 0)
        return false;
    return lstrcmpiW(fileNameIn(widePath), L"NOTEMAP.DAT") == 0;
}

bool userNoteMapPath(char *path, int size) {
    const char *appData = std::getenv("APPDATA");
    if (!appData || !appData[0]) return false;
    int n = std::snprintf(path, size, "%s\\noteflip\\%s", appData, kNoteMapFileName);
    return n > 0 && n < size;
}

int noteMapHome(char *folder, int size) {
    return programFolder(folder, size) ? MapHomeOk : MapHomeNoProgram;
}
