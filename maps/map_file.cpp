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

// The map file at path opened to be read: only a regular file, opened so
// that a FIFO never waits. Null, with the problem added, when it cannot be.
std::FILE *openMapFile(MapProblems &problems, const char *path) {
    errno = 0;
    int shape = FileRegular;
    std::FILE *file = openMapForReading(path, shape);
    if (file) return file;
    if (shape == FileFolder)
        addMapFileProblem(problems, MapIsFolder, 0);
    else if (shape == FileNotRegular)
        addMapFileProblem(problems, MapNotRegularFile, 0);
    else
        addMapFileProblem(problems, MapCannotOpen, errno);
    return nullptr;
}

// Whether a NOTEMAP.DAT that could not be opened leaves the built-in map, as
// a file not there or not readable always has; a loop of symbolic links is
// a map the user meant and is refused with the others that are no file.
bool noMapThere(const MapProblems &problems) {
    const MapProblem &first = problems.list[0];
    return first.error == MapCannotOpen && first.systemError != ELOOP;
}

} // namespace

int mapTextLook(const unsigned char *bytes, int count) {
    if (count >= 2 &&
        ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return MapLooksUtf16;
    bool marked = byteOrderMarkLength(bytes, static_cast<size_t>(count)) > 0;
    bool lineEnd = false;
    for (int i = 0; i < count; ++i) {
        unsigned char c = bytes[i];
        if (isNotText(c)) return MapLooksBinary;
        lineEnd = lineEnd || c == '\n' || c == '\r';
        if (c < 0x80) continue;
        // A UTF-8 sequence: a lead byte and its continuation bytes; one cut
        // off by the end of the bytes looked at counts as whole.
        int more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || c == 0xC0 || c == 0xC1) return MapLooksBinary;
        for (int k = 1; k <= more && i + 1 < count; ++k) {
            if ((bytes[i + 1] & 0xC0) != 0x80) return MapLooksBinary;
            ++i;
        }
    }
    return marked || lineEnd ? MapLooksText : MapLooksBinary;
}

int loadMapFile(MapContext &maps, unsigned char *image, const char *path, bool *binary) {
    startMapContext(maps);
    unsigned char *head = maps.head;
    if (binary) *binary = false;
    std::FILE *file = openMapFile(maps.problems, path);
    if (!file) return maps.problems.list[0].error;
    size_t got = std::fread(head, 1, sizeof maps.head, file);
    bool failed = std::ferror(file) != 0;
    startMapImage(image);
    if (!failed && binaryHead(head, got)) {
        std::fclose(file);
        overlayBinaryMap(image, head, kNoteMapSize);
        if (binary) *binary = true;
        return MapOk;
    }
    if (!failed && mapTextLook(head, static_cast<int>(got)) == MapLooksUtf16) {
        std::fclose(file);
        addMapFileProblem(maps.problems, MapUtf16Text, 0);
        return MapUtf16Text;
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
    long head = size < kNoteMapSize + 1 ? size : kNoteMapSize + 1; // as a file's head is looked at
    if (mapTextLook(bytes, static_cast<int>(head)) == MapLooksUtf16) {
        addMapFileProblem(maps.problems, MapUtf16Text, 0);
        return MapUtf16Text;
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
    startMapImage(image);
    std::FILE *file = openMapFile(maps.problems, path);
    if (!file) return noMapThere(maps.problems) ? NoteMapAbsent : NoteMapRefused;
    size_t got = std::fread(head, 1, sizeof maps.head, file);
    bool failed = std::ferror(file) != 0;
    int systemError = errno;
    int look = failed ? MapLooksBinary : mapTextLook(head, static_cast<int>(got));
    if (look == MapLooksUtf16) {
        std::fclose(file);
        addMapFileProblem(maps.problems, MapUtf16Text, 0);
        return NoteMapRefused;
    }
    long total = 0;
    if (!failed && !binaryHead(head, got)) {
        bool clean = compilesClean(maps, image, file, got, total);
        if (clean || look == MapLooksText) {
            std::fclose(file);
            length = total;
            if (clean) return NoteMapText;
            // A text with a mistake: its bytes as notes would be a wrong flip.
            if (maps.problems.count == 0)
                addMapFileProblem(maps.problems, total > kMapTextMax ? MapTooLarge : MapReadFailed,
                                  total > kMapTextMax ? 0 : errno);
            startMapImage(image);
            return NoteMapRefused;
        }
    }
    std::fclose(file);
    // Not a text map: its leading bytes over the built-in rows.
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

int runMpe(const MapContext &maps, int chosen, bool given) {
    return given || maps.mpe < 0 ? chosen : maps.mpe;
}

bool noteMapPathIn(const char *folder, char *path, int size) {
    int n = std::snprintf(path, static_cast<size_t>(size), "%s%s", folder ? folder : "",
                          kNoteMapFileName);
    return n > 0 && n < size;
}
