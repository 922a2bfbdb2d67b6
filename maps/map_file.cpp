#include "maps/map_file.h"

#include "maps/map_chars.h"
#include "maps/map_compile.h"
#include "maps/map_problems.h"
#include "maps/map_rules.h"
#include "replace/file_open.h"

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

// A binary map is exactly 4,096 bytes and holds a byte no text holds; any
// other file is taken for a text map. got is how many bytes head holds.
bool binaryHead(size_t got) {
    return got == static_cast<size_t>(kNoteMapSize) && holdsNonText(head, kNoteMapSize);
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

// Whether the rest of the file, after the head, compiles as a text map
// without a problem. A control byte in the head is a problem already, so such
// a file is not read on.
bool compilesClean(unsigned char *image, std::FILE *file, size_t got, long &total) {
    if (holdsNonText(head, static_cast<int>(got))) return false;
    startMapImage(image);
    bool failed = false;
    total = compileFile(image, file, got, failed);
    if (failed || total > kMapTextMax) return false;
    finishMapLines(image);
    return mapProblemCount == 0;
}

} // namespace

int loadMapFile(unsigned char *image, const char *path, bool *binary) {
    clearMapProblems();
    mapBends = -1;
    if (binary) *binary = false;
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        addMapFileProblem(MapCannotOpen, errno);
        return MapCannotOpen;
    }
    size_t got = std::fread(head, 1, sizeof head, file);
    bool failed = std::ferror(file) != 0;
    startMapImage(image);
    if (!failed && binaryHead(got)) {
        std::fclose(file);
        overlayBinaryMap(image, head, kNoteMapSize);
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

int loadNoteMapFile(unsigned char *image, const char *path, long &length) {
    clearMapProblems();
    mapBends = -1;
    length = 0;
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        addMapFileProblem(MapCannotOpen, errno);
        startMapImage(image);
        return NoteMapAbsent;
    }
    size_t got = std::fread(head, 1, sizeof head, file);
    bool failed = std::ferror(file) != 0;
    int systemError = errno;
    long total = 0;
    if (!failed && !binaryHead(got) && compilesClean(image, file, got, total)) {
        std::fclose(file);
        length = total;
        return NoteMapText;
    }
    std::fclose(file);
    // Not a text map: its leading bytes over the built-in rows, as ever.
    clearMapProblems();
    mapBends = -1;
    overlayBinaryMap(image, head, static_cast<int>(got));
    length = static_cast<long>(got);
    if (failed) {
        addMapFileProblem(MapReadFailed, systemError);
        return NoteMapUnreadable;
    }
    if (got == static_cast<size_t>(kNoteMapSize)) return NoteMapBinary;
    return got < static_cast<size_t>(kNoteMapSize) ? NoteMapShort : NoteMapLong;
}

int runBends(int chosen, bool given) {
    return given || mapBends < 0 ? chosen : mapBends;
}
