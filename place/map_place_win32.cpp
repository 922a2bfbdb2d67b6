#include "place/map_place.h"

#include "maps/map_file.h"
#include "mirror/note_map.h"
#include "replace/win32_paths.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {

// The longest path Windows hands over, in UTF-16 units.
constexpr DWORD kWideMax = 32768;

wchar_t wideName[kWideMax];

// The file name in a path: past its last separator ('\\', '/' or the drive's
// ':'). Split in UTF-16, where no unit of another character is a separator
// (in the ANSI code page the second byte of a Shift-JIS character can be 0x5C).
const wchar_t *fileNameIn(const wchar_t *path) {
    const wchar_t *name = path;
    for (const wchar_t *p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
    return name;
}

// Paths are UTF-8 in the programs (replace/win32_paths.h), UTF-16 for the system.
bool holdsNoteMap(const char *folder) {
    char path[kPlaceMax + sizeof kNoteMapFileName];
    return noteMapPathIn(folder, path, sizeof path) && widePath(path, wideName, kWideMax) &&
           GetFileAttributesW(wideName) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

bool programFolder(char *folder, int size) {
    DWORD n = GetModuleFileNameW(nullptr, wideName, kWideMax);
    // A path that fills the buffer was cut short.
    if (n == 0 || n >= kWideMax) return false;
    wchar_t *name = const_cast<wchar_t *>(fileNameIn(wideName));
    if (name == wideName) return false;
    *name = L'\0';
    return utf8Text(wideName, folder, size);
}

bool noteMapFolder(char *folder, int size, bool &found) {
    found = false;
    if (!programFolder(folder, size)) return false;
    found = holdsNoteMap(folder);
    return true;
}

bool namesNoteMapFile(const char *path) {
    if (wideText(path, wideName, static_cast<int>(kWideMax)) < 0) return false;
    return lstrcmpiW(fileNameIn(wideName), L"NOTEMAP.DAT") == 0;
}

bool userNoteMapPath(char *path, int size) {
    const wchar_t *wideAppData = _wgetenv(L"APPDATA");
    static char appData[kPlaceMax];
    if (!wideAppData || !wideAppData[0] || !utf8Text(wideAppData, appData, kPlaceMax)) return false;
    int n = std::snprintf(path, size, "%s\\noteflip\\%s", appData, kNoteMapFileName);
    return n > 0 && n < size;
}

int noteMapHome(char *folder, int size) {
    return programFolder(folder, size) ? MapHomeOk : MapHomeNoProgram;
}
