// The whole job on bytes the fuzzer makes up: the song file and the note map
// file are written to a folder of their own, and the job loads, links,
// aligns, mirrors and saves as the program does, in this one process.
//
// Input layout (so that a plain song with a zero byte ahead of it is a seed):
//   byte 0      options: bit 0 mirror every track, not only the first;
//               bit 1 a NOTEMAP.DAT follows; bit 2 a tight store follows
//   (bit 1)     2 bytes big-endian n (taken modulo 4,353), then n map bytes
//   (bit 2)     1 byte s: the store's limit is set so that the free room is
//               the song's length plus s - 128, to reach the overflow paths
//   the rest    the song file
//
// Besides the sanitizers' own checks, each run asserts what must hold after
// any job: the store's slot tables name chunks inside the used area, a failed
// job leaves no output and no temporary file, the input file is never
// written, and a written song loads again with the same number of tracks.
#include "tests/hostile/fuzz_job.h"

#include "job/job.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/song_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kOptionAllTracks = 1;
constexpr int kOptionNoteMap = 2;
constexpr int kOptionTightStore = 4;
constexpr int kLongestMap = 4352; // a full map and 256 bytes the loader must ignore

// The fuzzer's one context, and the parts of it the checks read.
FlipContext flip;
SongStore &store = flip.store;
LoadDetail &loadDetail = flip.loadDetail;
SaveFailure &saveFailure = flip.saveFailure;

char folder[256];
char inputPath[300];
char outputPath[300];
char mapPath[300];
char againPath[300];
unsigned char readBack[kStoreCapacity];
unsigned char savedAgain[kStoreCapacity];

// The store's free room once the empty songs are laid.
constexpr int32_t kRoomStart = kEmptySongsSize;
// The smallest limit that still holds the empty songs and the spare image.
constexpr int32_t kSmallestLimit = kEmptySongsSize + kSongImageSize + 1;

void check(bool condition, const char *what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz_job: broken: %s\n", what);
    std::abort();
}

bool chooseInputFile(char *, int) {
    return false;
}
bool askYesNo(void *, const char *, const char *, int) {
    return true;
}
void openReadme() {}
int detectUiLanguage() {
    return 0;
}
bool noteMapFolder(char *out, int size) {
    size_t length = std::strlen(folder);
    if (length + 2 > static_cast<size_t>(size)) return false;
    std::memcpy(out, folder, length);
    out[length] = '/';
    out[length + 1] = '\0';
    return true;
}

const JobPlatform kFuzzPlatform = {chooseInputFile, askYesNo, openReadme, detectUiLanguage,
                                   noteMapFolder};

void writeWhole(const char *path, const uint8_t *bytes, size_t size) {
    std::FILE *file = std::fopen(path, "wb");
    check(file != nullptr, "cannot create a fuzz file");
    check(std::fwrite(bytes, 1, size, file) == size, "cannot write a fuzz file");
    check(std::fclose(file) == 0, "cannot close a fuzz file");
}

// Reads up to size bytes of path into out; -1 when it cannot be opened.
long readWhole(const char *path, unsigned char *out, size_t size) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return -1;
    size_t got = std::fread(out, 1, size, file);
    std::fclose(file);
    return static_cast<long>(got);
}

long fileSize(const char *path) {
    struct stat info;
    return stat(path, &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Every slot entry names a chunk inside [0, writePos).
void checkSlotTables() {
    check(store.writePos >= 0 && store.writePos < store.storeLimit, "writePos outside the store");
    check(store.trackCount >= 0 && store.trackCount <= kMaxTracks, "store.trackCount out of range");
    for (const SongSlot &slot : store.slots) {
        const position *entries[kMaxTracks + 1];
        entries[0] = &slot.headerPos;
        for (int i = 0; i < kMaxTracks; ++i)
            entries[i + 1] = &slot.trackPos[i];
        for (const position *entry : entries) {
            position d = *entry;
            check(d >= kChunkHeadSize && d <= store.writePos, "a slot entry outside the store");
            int32_t length = chunkLength(store, d);
            check(length >= 0 && static_cast<int64_t>(d) + length <= store.writePos,
                  "a slot entry's chunk leaves the used area");
        }
        for (int i = 0; i < kKeptParts; ++i)
            check(slot.keptSize[i] == 0 ||
                      (slot.keptPos[i] >= 0 && slot.keptSize[i] > 0 &&
                       static_cast<int64_t>(slot.keptPos[i]) + slot.keptSize[i] <= store.writePos),
                  "a kept part leaves the used area");
    }
}

// The folder holds the input, perhaps the map and the output, nothing else.
void checkNoStrayFiles(bool outputWanted) {
    DIR *dir = opendir(folder);
    check(dir != nullptr, "the fuzz folder is gone");
    bool outputSeen = false;
    while (dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (std::strcmp(name, "f.mid") == 0 || std::strcmp(name, "NOTEMAP.DAT") == 0) continue;
        if (std::strcmp(name, "f.MID") == 0) {
            outputSeen = true;
            continue;
        }
        check(false, "a stray file was left behind");
    }
    closedir(dir);
    check(outputSeen == outputWanted,
          outputWanted ? "no output was written" : "an output was written by a failed job");
}

void removeFolder() {
    unlink(inputPath);
    unlink(outputPath);
    unlink(mapPath);
    unlink(againPath);
    rmdir(folder);
}

// The song loaded from the output, saved again, is the output byte for byte.
void checkSavedAgain(long saved) {
    FileReplacement replacement;
    check(saveSong(store, saveFailure, replacement, againPath) == 0,
          "the output cannot be saved again");
    long again = readWhole(againPath, savedAgain, sizeof savedAgain);
    check(again == saved && readWhole(outputPath, readBack, sizeof readBack) == saved &&
              std::memcmp(readBack, savedAgain, static_cast<size_t>(saved)) == 0,
          "the output saved again differs");
    unlink(againPath);
}

} // namespace

int fuzzJobSetUp() {
    const char *base = std::getenv("NOTEFLIP_FUZZ_DIR");
    if (!base || !*base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(folder, sizeof folder, "%s/noteflip-fuzz-XXXXXX", base);
    if (!mkdtemp(folder)) {
        std::perror("fuzz_job: mkdtemp");
        return 1;
    }
    std::snprintf(inputPath, sizeof inputPath, "%s/f.mid", folder);
    std::snprintf(outputPath, sizeof outputPath, "%s/f.MID", folder);
    std::snprintf(mapPath, sizeof mapPath, "%s/NOTEMAP.DAT", folder);
    std::snprintf(againPath, sizeof againPath, "%s/g.MID", folder);
    std::atexit(removeFolder);
    return 0;
}

int fuzzJobRun(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    int options = data[0];
    size_t at = 1;
    unlink(mapPath);
    unlink(outputPath);
    if (options & kOptionNoteMap) {
        if (size < at + 2) return 0;
        size_t n = ((static_cast<size_t>(data[at]) << 8) | data[at + 1]) % (kLongestMap + 1);
        at += 2;
        if (size < at + n) return 0;
        writeWhole(mapPath, data + at, n);
        at += n;
    }
    int slack = -1;
    if (options & kOptionTightStore) {
        if (size < at + 1) return 0;
        slack = data[at++];
    }
    const uint8_t *song = data + at;
    size_t songSize = size - at;
    if (songSize > static_cast<size_t>(kStoreCapacity)) return 0;
    writeWhole(inputPath, song, songSize);

    startFlipContext(flip);
    setJobPlatform(flip, &kFuzzPlatform);
    flip.options = JobOptions{};
    flip.options.allTracks = (options & kOptionAllTracks) != 0;
    prepareJob(flip);
    if (slack >= 0) {
        int64_t limit = kRoomStart + static_cast<int64_t>(songSize) + slack - 128;
        if (limit < kSmallestLimit) limit = kSmallestLimit;
        if (limit > kStoreCapacity) limit = kStoreCapacity;
        store.storeLimit = static_cast<int32_t>(limit);
    }
    const JobReport &report = runJob(flip, inputPath);
    checkSlotTables();
    bool written = report.outcome == JobOutcome::Written;
    check(written || report.outcome == JobOutcome::LoadFailed,
          "the job ended in an unexpected way");
    checkNoStrayFiles(written);
    check(readWhole(inputPath, readBack, sizeof readBack) == static_cast<long>(songSize) &&
              std::memcmp(readBack, song, songSize) == 0,
          "the input file was changed");

    if (written) {
        // The saved song is its header, tracks and kept parts whole, so it loads again
        // (given the whole store: the first track may have grown in the job).
        long saved = fileSize(outputPath);
        // A header chunk holds at least the format and the track count.
        check(saved >= kChunkHeadSize + 4, "the output is shorter than a header chunk");
        int tracks = store.trackCount;
        startFlipContext(flip);
        prepareJob(flip);
        initSongs(store);
        int32_t room = store.storeLimit - store.writePos;
        int result = loadSong(store, loadDetail, outputPath);
        if (saved < kMinimumSongFile) {
            // A RIFF file's song may be a lone header declaring no track.
            check(result == LoadTooShort || result == LoadNoTrack,
                  "a short output loaded another way");
        } else if (saved <= room) {
            check(result == LoadLinked, "the output does not load again");
            check(store.trackCount == tracks, "the output loads with another number of tracks");
            // Saved again, it is the same file: a load and a save lose nothing.
            // (A tight store may have kept the first track from being lined
            // up, which the whole store lines up.)
            if (slack < 0) checkSavedAgain(saved);
        }
    }
    return 0;
}
