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

bool holdsNonText(const unsigned char *bytes, int count) {
    for (int i = 0; i < count; ++i)
        if (isNotText(bytes[i])) return true;
    return false;
}

// A binary map is exactly 4,096 bytes and holds a byte no text holds; any
// other file is taken for a text map. got is how many bytes head holds.
bool binaryHead(const unsigned char *head, size_t got) {
    return got == static_cast<size_t>(kNoteMapSize) && holdsNonText(head, kNoteMapSize);
}

// Compiles the head and the rest of the file up to one byte past the bound.
// Returns the bytes read; failed tells whether reading failed.
long compileFile(MapContext &maps, unsigned char *image, std::FILE *file, size_t got,
                 bool &failed) {
    const unsigned char *head = maps.head;
    startMapLines(maps);
    for (size_t i = byteOrderMarkLength(head, got); i < got && !failed; ++i)
        feedMapByte(maps, image, static_cast<char>(head[i]));
    long total = static_cast<long>(got);
    int c;
    while (!failed && total <= kMapTextMax && (c = std::getc(file)) != EOF) {
        feedMapByte(maps, image, static_cast<char>(c));
        ++total;
    }
    if (!failed) failed = std::ferror(file) != 0;
    return total;
}

// Whether the rest of the file, after the head, compiles as a text map
// without a problem. A control byte in the head is a problem already, so such
// a file is not read on.
bool compilesClean(MapContext &maps, unsigned char *image, std::FILE *file, size_t got,
                   long &total) {
    const unsigned char *head = maps.head;
    if (holdsNonText(head, static_cast<int>(got))) return false;
    startMapImage(image);
    bool failed = false;
    total = compileFile(maps, image, file, got, failed);
    if (failed || total > kMapTextMax) return false;
    finishMapLines(maps, image);
    return maps.problems.count == 0;
}

} // namespace

int loadMapFile(MapContext &maps, unsigned char *image, const char *path, bool *binary) {
    startMapContext(maps);
    unsigned char *head = maps.head;
    if (binary) *binary = false;
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        addMapFileProblem(maps.problems, MapCannotOpen, errno);
        return MapCannotOpen;
    }
    size_t got = std::fread(head, 1, sizeof maps.head, file);
    bool failed = std::ferror(file) != 0;
    startMapImage(image);
    if (!failed && binaryHead(head, got)) {
        std::fclose(file);
        overlayBinaryMap(image, head, kNoteMapSize);
        if (binary) *binary = true;
        return MapOk;
    }
    long total = compileFile(maps, image, file, got, failed);
    int systemError = errno;
    std::fclose(file);
    if (failed || total > kMapTextMax) {
        clearMapProblems(maps.problems);
        addMapFileProblem(maps.problems, failed ? MapReadFailed : MapTooLarge,
                          failed ? systemError : 0);
        return maps.problems.list[0].error;
    }
    finishMapLines(maps, image);
    return maps.problems.count == 0 ? MapOk : maps.problems.list[0].error;
}

int loadMapBytes(MapContext &maps, unsigned char *image, const unsigned char *bytes, long size,
                 bool *binary) {
    startMapContext(maps);
    startMapImage(image);
    if (binary) *binary = false;
    if (size < 0) size = 0;
    if (binaryHead(bytes, static_cast<size_t>(size))) {
        overlayBinaryMap(image, bytes, kNoteMapSize);
        if (binary) *binary = true;
        return MapOk;
    }
    if (size > kMapTextMax) {
        addMapFileProblem(maps.problems, MapTooLarge, 0);
        return MapTooLarge;
    }
    startMapLines(maps);
    for (long i = byteOrderMarkLength(bytes, static_cast<size_t>(size)); i < size; ++i)
        feedMapByte(maps, image, static_cast<char>(bytes[i]));
    finishMapLines(maps, image);
    return maps.problems.count == 0 ? MapOk : maps.problems.list[0].error;
}

int loadNoteMapFile(MapContext &maps, unsigned char *image, const char *path, long &length) {
    startMapContext(maps);
    unsigned char *head = maps.head;
    length = 0;
    errno = 0;
    std::FILE *file = openForReading(path);
    if (!file) {
        addMapFileProblem(maps.problems, MapCannotOpen, errno);
        startMapImage(image);
        return NoteMapAbsent;
    }
    size_t got = std::fread(head, 1, sizeof maps.head, file);
    bool failed = std::ferror(file) != 0;
    int systemError = errno;
    long total = 0;
    if (!failed && !binaryHead(head, got) && compilesClean(maps, image, file, got, total)) {
        std::fclose(file);
        length = total;
        return NoteMapText;
    }
    std::fclose(file);
    // Not a text map: its leading bytes over the built-in rows, as ever.
    startMapContext(maps);
    overlayBinaryMap(image, head, static_cast<int>(got));
    length = static_cast<long>(got);
    if (failed) {
        addMapFileProblem(maps.problems, MapReadFailed, systemError);
        return NoteMapUnreadable;
    }
    if (got == static_cast<size_t>(kNoteMapSize)) return NoteMapBinary;
    return got < static_cast<size_t>(kNoteMapSize) ? NoteMapShort : NoteMapLong;
}

int runBends(const MapContext &maps, int chosen, bool given) {
    return given || maps.bends < 0 ? chosen : maps.bends;
}
