#include "plugin/plugin_place.h"

#include "maps/map_compile.h"
#include "mirror/note_map.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool readMapText(const char *path, char *text, int size) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    size_t n = std::fread(text, 1, static_cast<size_t>(size), f);
    bool whole = !std::ferror(f) && n < static_cast<size_t>(size);
    std::fclose(f);
    if (!whole) return false;
    text[n] = '\0';
    int mark = byteOrderMarkLength(reinterpret_cast<unsigned char *>(text), n);
    std::memmove(text, text + mark, n - mark + 1);
    return true;
}

#ifdef _WIN32

bool userNoteMapPath(char *path, int size) {
    const char *appData = std::getenv("APPDATA");
    if (!appData || !appData[0]) return false;
    int n = std::snprintf(path, size, "%s\\noteflip\\%s", appData, kNoteMapFileName);
    return n > 0 && n < size;
}

#else

#include "cli/config_place.h"

bool userNoteMapPath(char *path, int size) {
    char folder[4096];
    if (!userConfigFolder(folder, sizeof folder)) return false;
    int n = std::snprintf(path, size, "%s%s", folder, kNoteMapFileName);
    return n > 0 && n < size;
}

#endif
