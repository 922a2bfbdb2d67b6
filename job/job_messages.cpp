#include "job/job_messages.h"

#include "job/job_texts.h"
#include "maps/map_text.h"
#include "replace/file_replace.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/song_store.h"

#include <cstdio>
#include <cstring>

static const FailureSentences &sentencesIn(int language) {
    return kFailureSentences[language == kLanguageJapanese ? 1 : 0];
}

static const char *saveStepText(int step, const FailureSentences &s) {
    const char *const *steps = s.saveSteps;
    return step >= ReplaceResolve && step <= ReplaceMode ? steps[step - ReplaceResolve] : steps[8];
}

// "2,548": the number grouped by commas, as every count is told.
static void putGrouped(char *text, int size, long long number) {
    char grouped[48];
    groupDigits(number, grouped);
    std::snprintf(text, size, "%s", grouped);
}

// A size in the words of s: grouped by commas where its sentences group them.
static void putSize(const FailureSentences &s, char *text, int size, long long number) {
    if (s.groupsSizes)
        putGrouped(text, size, number);
    else
        std::snprintf(text, size, "%lld", number);
}

// The longest path taken, in the words of s.
static void formatPathTooLong(const FailureSentences &s, char *text, int size) {
    char longest[48];
    putSize(s, longest, sizeof longest, kMaxPath - 1);
    std::snprintf(text, size, s.pathTooLong, longest);
}

const char *mapProblemsListed = nullptr;

// The first problem of the chosen map, and how many more there are.
// After a map's only problem: the song was left alone.
static const char kMapNothingWritten[] = "%s; nothing was written";

static void formatMapFailure(char *text, int size) {
    char line[kJobMessageMax];
    formatMapProblem(mapProblems[0], jobOptions.mapPath, line, sizeof line);
    if (mapProblemCount <= 1)
        std::snprintf(text, size, kMapNothingWritten, line);
    else if (mapProblemsListed)
        std::snprintf(text, size, "%s; nothing was written (and %d more: %s)", line,
                      mapProblemCount - 1, mapProblemsListed);
    else
        std::snprintf(text, size, "%s; nothing was written (and %d more)", line,
                      mapProblemCount - 1);
}

void formatMapFileFailureLine(const char *path, int mapError, const char *systemText, char *text,
                              int size) {
    char line[kJobMessageMax];
    formatMapFileProblem(path, mapError, systemText, line, sizeof line);
    std::snprintf(text, size, kMapNothingWritten, line);
}

bool formatJobFailure(const JobReport &report, char *text, int size) {
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed:
        formatLoadFailureLine(report.inputPath, report.loadResult, nullptr, text, size);
        return true;
    case JobSaveFailed:
        formatSaveFailureLine(report.outputPath, saveFailure.step, saveFailure.systemError, nullptr,
                              text, size);
        return true;
    case JobMapFailed: formatMapFailure(text, size); return true;
    case JobPathTooLong: formatPathTooLong(kLineTexts, text, size); return true;
    default: return false;
    }
}

// A song was saved, but a track of it could not be read to its end.
static bool savedInPart(const JobReport &report) {
    return report.outcome == JobWritten && report.shortTracks > 0;
}

const char *failedPath(const JobReport &report) {
    switch (report.outcome) {
    case JobLoadFailed: return report.inputPath;
    case JobSaveFailed: return report.outputPath;
    case JobWritten: return savedInPart(report) ? report.outputPath : "";
    default: return "";
    }
}

// errorText is the platform's words for the system error, or null for the C
// library's.
static void formatLoadSentence(int loadResult, const FailureSentences &s, const char *errorText,
                               char *text, int size) {
    const char *why = errorText ? errorText : std::strerror(loadDetail.systemError);
    char room[48];
    putSize(s, room, sizeof room, loadDetail.room);
    char fileSize[48];
    putSize(s, fileSize, sizeof fileSize, loadDetail.fileSize);
    switch (loadResult) {
    case LoadCannotOpen: std::snprintf(text, size, s.cannotOpen, why); break;
    case LoadReadFailed: std::snprintf(text, size, s.cannotRead, why); break;
    case LoadTooShort:
        std::snprintf(text, size, s.tooShort, static_cast<int>(kMinimumSongFile));
        break;
    case LoadTooLarge:
        if (loadDetail.fileSize <= loadDetail.room)
            std::snprintf(text, size, s.tooLargeUntold, room);
        else
            std::snprintf(text, size, s.tooLarge, fileSize, room);
        break;
    case LoadNoHeader: std::snprintf(text, size, "%s", s.noHeader); break;
    case LoadNoTrack: std::snprintf(text, size, "%s", s.noTrack); break;
    case LoadMissingTracks:
        std::snprintf(text, size, s.missingTracks, loadDetail.foundTracks,
                      loadDetail.declaredTracks);
        break;
    case LoadBadHeader:
        if (loadDetail.headerLength < 4) {
            std::snprintf(text, size, s.headerTooShort, static_cast<int>(loadDetail.headerLength));
        } else {
            char length[48];
            putGrouped(length, sizeof length, loadDetail.headerLength);
            std::snprintf(text, size, s.headerTooLong, length);
        }
        break;
    case LoadTooManyTracks:
        std::snprintf(text, size, s.tooManyTracks, kMaxTracks, loadDetail.declaredTracks);
        break;
    default: std::snprintf(text, size, "%s", s.badChunk); break;
    }
}

// The step and, when there is one, the system's error text after it.
static void formatStep(const FailureSentences &s, int step, int systemError, const char *errorText,
                       char *text, int size) {
    const char *stepText = saveStepText(step, s);
    if (systemError != 0)
        std::snprintf(text, size, "%s: %s", stepText,
                      errorText ? errorText : std::strerror(systemError));
    else
        std::snprintf(text, size, "%s", stepText);
}

// outputExisted chooses between "the file is as it was" and "nothing was
// written".
static void formatSaveSentence(const FailureSentences &s, const char *errorText, bool outputExisted,
                               char *text, int size) {
    char step[512]; // a step's words and the system's: a line, never more
    formatStep(s, saveFailure.step, saveFailure.systemError, errorText, step, sizeof step);
    std::snprintf(text, size, outputExisted ? s.couldNotSave : s.couldNotCreate, step);
}

void formatSaveFailureLine(const char *output, int step, int systemError, const char *errorText,
                           char *text, int size) {
    char words[512]; // a step's words and the system's: a line, never more
    formatStep(kLineTexts, step, systemError, errorText, words, sizeof words);
    char reason[640];
    std::snprintf(reason, sizeof reason, kLineTexts.couldNotSave, words);
    std::snprintf(text, size, "%s: %s; nothing was changed", output, reason);
}

void formatSaveStep(int step, int systemError, char *text, int size) {
    formatStep(kLineTexts, step, systemError, nullptr, text, size);
}

const char *saveStepWords(int step) {
    return saveStepText(step, kLineTexts);
}

void formatLoadReason(int loadResult, int language, char *text, int size) {
    formatLoadSentence(loadResult, sentencesIn(language), nullptr, text, size);
}

void formatLoadFailure(int loadResult, char *text, int size) {
    formatLoadSentence(loadResult, kLineTexts, nullptr, text, size);
}

void formatLoadFailureLine(const char *input, int loadResult, const char *errorText, char *text,
                           int size) {
    char reason[kJobMessageMax];
    formatLoadSentence(loadResult, kLineTexts, errorText, reason, sizeof reason);
    std::snprintf(text, size, "%s: %s", input, reason);
}

void formatSaveFailure(char *text, int size) {
    formatSaveSentence(kLineTexts, nullptr, true, text, size);
}

bool formatFailureSentence(const JobReport &report, int language, const char *systemErrorText,
                           char *text, int size) {
    const FailureSentences &s = sentencesIn(language);
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed: {
        formatLoadSentence(report.loadResult, s, systemErrorText, text, size);
        size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s", s.nothingWritten);
        return true;
    }
    case JobSaveFailed:
        formatSaveSentence(s, systemErrorText, report.outputExisted, text, size);
        return true;
    case JobMapFailed: formatMapFailure(text, size); return true;
    case JobPathTooLong: formatPathTooLong(s, text, size); return true;
    case JobWritten: {
        if (!savedInPart(report)) return false;
        char upTo[48];
        char length[48];
        putGrouped(upTo, sizeof upTo, report.readUpTo);
        putGrouped(length, sizeof length, report.shortLength);
        std::snprintf(text, size, s.stoppedShort, report.shortTrack + 1, upTo, length);
        return true;
    }
    default: return false;
    }
}
