#include "maps/map_file.h"

#include "maps/map_chars.h"
#include "maps/map_compile.h"
#include "maps/map_problems.h"
#include "maps/map_rules.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The file's first bytes, one more than a binary map, to tell the kinds apart.
unsigned char head[kNoteMapSize + 1];

bool holdsNonText(const unsigned char *bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (isNotText(bytes[i])) return true;
    return false;
}

// Exactly as NOTEMAP.DAT is read: the rows, the reserve, bit 7 of the rows cleared.
void takeBinaryMap(unsigned char *image) {
    std::memcpy(image, head, kNoteMapSize);
    for (int i = 0; i < kNoteMapEntries; ++i)
        image[i] &= 0x7F;
}

// Compiles the head and the rest of the file up to one byte past the bound.
// Returns the bytes read; failed tells whether reading failed.
long compileFile(unsigned char *image, std::FILE *file, size_t got, bool &failed) {
    startMapLines();
    for (size_t i = byteOrderMarkLength(head, got); i < got && !failed; ++i)
        feedMapByte(image, static_cast<char>(head[i]));
    long total = static_cast<long>(got);
    int c;
    while (!failed && total <= kMapTextMax && (c = std::getc(file)) != EOF) {
        feedMapByte(image, static_cast<char>(c));
        ++total;
    }
    if (!failed) failed = std::ferror(file) != 0;
    return total;
}

} // namespace

int loadMapFile(unsigned char *image, const char *path, bool *binary) {
    clearMapProblems();
    mapBends = -1;
    if (binary) *binary = false;
    errno = 0;
    std::FILE *file = std::fopen(path, "rb");
    if (!file) {
        addMapFileProblem(MapCannotOpen, errno);
        return MapCannotOpen;
    }
    size_t got = std::fread(head, 1, sizeof head, file);
    bool failed = std::ferror(file) != 0;
    startMapImage(image);
    if (!failed && got == static_cast<size_t>(kNoteMapSize) && holdsNonText(head, kNoteMapSize)) {
        std::fclose(file);
        takeBinaryMap(image);
        if (binary) *binary = true;
        return MapOk;
    }
    long total = compileFile(image, file, got, failed);
    int systemError = errno;
    std::fclose(file);
    if (failed || total > kMapTextMax) {
        clearMapProblems();
        addMapFileProblem(failed ? MapReadFailed : MapTooLarge, failed ? systemError : 0);
        return mapProblems[0].error;
    }
    finishMapLines(image);
    return mapProblemCount == 0 ? MapOk : mapProblems[0].error;
}

int runBends(int chosen, bool given, bool mapLoaded) {
    return given || !mapLoaded || mapBends < 0 ? chosen : mapBends;
}
