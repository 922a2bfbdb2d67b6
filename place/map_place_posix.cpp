#include "place/map_place.h"

#include "maps/map_file.h"
#include "mirror/note_map.h"
#include "replace/file_replace_posix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __APPLE__
#include <cstdint>
#include <mach-o/dyld.h>
#endif

namespace {

// The user's configuration folder for noteflip, with its trailing '/'. False
// when neither XDG_CONFIG_HOME (an absolute path) nor HOME says, or the path
// does not fit.
bool userConfigFolder(char *folder, int size) {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directories have it.
    const char *base = std::getenv("XDG_CONFIG_HOME");
    int n;
    if (base && base[0] == '/') {
        n = std::snprintf(folder, size, "%s/noteflip/", base);
    } else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] == '\0') return false;
        n = std::snprintf(folder, size, "%s/.config/noteflip/", home);
    }
    return n > 0 && n < size;
}

// Anything of the name is the user's map, even one that cannot be read (a
// symbolic link in a loop, a folder): the readers then say why, rather than
// passing it by for another folder's map or the built-in one.
bool holdsNoteMap(const char *folder) {
    char path[kPlaceMax + sizeof kNoteMapFileName];
    struct stat info;
    return noteMapPathIn(folder, path, sizeof path) && lstat(path, &info) == 0;
}

bool copied(const char *from, char *to, int size) {
    int n = std::snprintf(to, size, "%s", from);
    return n >= 0 && n < size;
}

} // namespace

bool programFolder(char *folder, int size) {
#ifdef __APPLE__
    uint32_t room = static_cast<uint32_t>(size);
    if (_NSGetExecutablePath(folder, &room) != 0) return false;
#else
    ssize_t n = readlink("/proc/self/exe", folder, static_cast<size_t>(size));
    if (n < 0 || n >= size) return false;
    folder[n] = '\0';
#endif
    char *slash = std::strrchr(folder, '/');
    if (!slash) return false;
    slash[1] = '\0';
    return true;
}

bool noteMapFolder(char *folder, int size, bool &found) {
    found = false;
    char beside[kPlaceMax];
    bool known = programFolder(beside, sizeof beside);
    if (known && holdsNoteMap(beside)) {
        found = true;
        return copied(beside, folder, size);
    }
    char config[kPlaceMax];
    if (userConfigFolder(config, sizeof config) && holdsNoteMap(config)) {
        found = true;
        return copied(config, folder, size);
    }
    // Neither holds one: the built-in map, whichever folder is named.
    return known && copied(beside, folder, size);
}

bool namesNoteMapFile(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, kNoteMapFileName) == 0;
}

bool userNoteMapPath(char *path, int size) {
    char folder[kPlaceMax];
    return userConfigFolder(folder, sizeof folder) && noteMapPathIn(folder, path, size);
}

int noteMapHome(char *folder, int size) {
    if (!userConfigFolder(folder, size)) return MapHomeNoUser;
    return makeFolders(folder) ? MapHomeOk : MapHomeNotMade;
}
