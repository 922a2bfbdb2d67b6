/*
 * Builds candidate folder paths in the caller's buffers, tests which one holds the note map, and
 * creates missing folders. Each candidate ends in '/', so a file name is appended with no
 * separator. A path that does not fit makes the call return false, and the buffer's text is then
 * not to be used.
 */
#include "cli/config_place.h"

#include "mirror/note_map.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __APPLE__
#include <cstdint>
#include <mach-o/dyld.h>
#endif

bool programFolder(char *folder, int size) {
#ifdef __APPLE__
    uint32_t room = static_cast<uint32_t>(size);
    if (_NSGetExecutablePath(folder, &room) != 0) return false;
#else
    ssize_t n = readlink("/proc/self/exe", folder, static_cast<size_t>(size));
    // readlink adds no NUL and cuts a long path silently, so n == size may be a cut path and
    // leaves no room for the NUL.
    if (n < 0 || n >= size) return false;
    folder[n] = '\0';
#endif
    char *slash = std::strrchr(folder, '/');
    if (!slash) return false;
    // Cuts after the last slash: "/opt/nf/noteflip" becomes "/opt/nf/".
    slash[1] = '\0';
    return true;
}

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
    // snprintf returns the length it wanted, so n >= size means the path was cut.
    return n > 0 && n < size;
}

bool makeFolders(const char *folder) {
    char path[4096];
    size_t length = std::strlen(folder);
    if (length >= sizeof path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(path, folder, length + 1);
    // Starts at 1 so that a leading '/' never gives an empty path; "/a/b/" tries "/a", "/a/b",
    // then "/a/b/".
    for (size_t i = 1; i <= length; ++i) {
        if (path[i] != '/' && path[i] != '\0') continue;
        char kept = path[i];
        path[i] = '\0';
        struct stat info;
        // EEXIST passes because another process may create the folder between stat and mkdir.
        if (stat(path, &info) != 0 && (mkdir(path, 0777) != 0 && errno != EEXIST)) return false;
        path[i] = kept;
    }
    return true;
}

static bool fileIn(const char *folder, const char *name) {
    char path[4096];
    int n = std::snprintf(path, sizeof path, "%s%s", folder, name);
    return n > 0 && n < static_cast<int>(sizeof path) && access(path, F_OK) == 0;
}

bool noteMapFolder(char *folder, int size, bool &found) {
    found = false;
    char beside[4096];
    // A failure here is only remembered, since the configuration folder may still hold the map.
    bool known = programFolder(beside, sizeof beside);
    if (known && fileIn(beside, kNoteMapFileName)) {
        found = true;
        return std::snprintf(folder, size, "%s", beside) < size;
    }
    char config[4096];
    if (userConfigFolder(config, sizeof config) && fileIn(config, kNoteMapFileName)) {
        found = true;
        return std::snprintf(folder, size, "%s", config) < size;
    }
    // Neither holds one: the built-in map, whichever folder is named.
    return known && std::snprintf(folder, size, "%s", beside) < size;
}
