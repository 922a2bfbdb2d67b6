// The job's dialogs on a terminal (Linux and macOS): lines on standard input,
// questions on standard error.
#include "cli/cli_platform.h"

#include "store/song_store.h"

#include <sys/mman.h>

#include "job/job.h"
#include "job/job_texts.h"
#include "mirror/note_map.h"
#include "place/map_place.h"
#include "replace/file_open.h"
#include "shell/locale_posix.h"
#include "shell/shell_lines.h"
#include "shell/shell_words.h"
#include "shell/shown.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

int cliAnswer;
bool cliInputHeldSong;

namespace {

bool chooseInputFile(char *path, int size) {
    if (isatty(STDIN_FILENO)) std::fputs("MIDI file: ", stderr);
    bool tooLong;
    if (!readLine(path, size, tooLong)) return false;
    if (looksLikeSong(path)) {
        cliInputHeldSong = true;
        std::fprintf(stderr, "noteflip: %s\n", kStdinHoldsSong);
        return false;
    }
    if (tooLong) {
        std::fprintf(stderr, "noteflip: %s\n", kPathTooLong);
        return false;
    }
    return path[0] != '\0';
}

bool askYesNo(void *, const char *outputPath, const char *message, int language) {
    if (cliAnswer != CliAsk) return cliAnswer == CliAnswerYes;
    std::fputs(shown(outputPath).c_str(), stderr);
    if (isSymbolicLink(outputPath)) std::fputs(linkNote(language), stderr);
    std::fputs(message, stderr);
    std::fputs(kAnswerHint, stderr);
    return readYesNo();
}

// A name without a three-letter extension is told about by the program
// after the job; nothing is opened.
void openReadme() {}

int detectUiLanguage() {
    return namesJapanese(localeName()) ? kLanguageJapanese : kLanguageEnglish;
}

// The folder NOTEMAP.DAT is read from, for the job.
bool jobNoteMapFolder(char *folder, int size) {
    bool found;
    return noteMapFolder(folder, size, found);
}

const JobPlatform kCliPlatform = {chooseInputFile, askYesNo, openReadme, detectUiLanguage,
                                  jobNoteMapFolder};

// A job of a batch ahead of its turn has a name to read, never a line.
bool noInputFile(char *, int) {
    return false;
}

bool answerLater(void *, const char *, const char *, int) {
    return cliAnswer == CliAnswerYes;
}

const JobPlatform kCliBatchPlatform = {noInputFile, answerLater, openReadme, detectUiLanguage,
                                       jobNoteMapFolder};

} // namespace

const JobPlatform &cliPlatform() {
    return kCliPlatform;
}

const JobPlatform &cliBatchPlatform() {
    return kCliBatchPlatform;
}

void adviseStoreMemory(SongStore &store, const char *songPath) {
    // The advice counts only before the store's first touch, that is before
    // the process's first job; a small song is better served by the few small
    // pages it touches than by a large page zeroed whole.
    static bool decided = false;
    if (decided) return;
    decided = true;
    struct stat info;
    if (!songPath || stat(songPath, &info) != 0 || info.st_size < kStoreCapacity / 2) return;
#ifdef MADV_HUGEPAGE
    // Only a store aligned to a large page can be backed by one; elsewhere
    // the advice changes nothing, and it is only advice.
    madvise(store.bytes, sizeof store.bytes, MADV_HUGEPAGE);
#endif
}
