/*
 * Reads a map file whole into the caller's buffer and drops a leading byte order mark.
 */
#include "plugin/plugin_place.h"

#include "maps/map_compile.h"
#include "replace/file_open.h"

#include <cstdio>
#include <cstring>

bool readMapText(const char *path, char *text, int size) {
    int shape = FileRegular; // as the map was read: a FIFO put there since never waits
    std::FILE *f = openMapForReading(path, shape);
    if (!f) return false;
    size_t n = std::fread(text, 1, static_cast<size_t>(size), f);
    // A read that fills the buffer leaves no room for the NUL, so it counts as failed.
    bool whole = !std::ferror(f) && n < static_cast<size_t>(size);
    std::fclose(f);
    if (!whole) return false;
    text[n] = '\0';
    int mark = byteOrderMarkLength(reinterpret_cast<unsigned char *>(text), n);
    std::memmove(text, text + mark, n - mark + 1);
    return true;
}
