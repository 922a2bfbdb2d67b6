#include "job/job_messages.h"

#include "maps/map_text.h"
#include "replace/file_replace.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/song_store.h"

#include <cstdio>
#include <cstring>

static const char *saveStepText(int step) {
    switch (step) {
    case ReplaceResolve: return "cannot resolve the output path";
    case ReplaceNotRegular: return "the output exists and is not a regular file";
    case ReplaceCreate: return "cannot create a temporary file beside it";
    case ReplaceWrite: return "write failed";
    case ReplaceFlush: return "flush failed";
    case ReplaceClose: return "close failed";
    case ReplaceRename: return "cannot replace the output";
    case ReplaceMode: return "cannot keep the file's permissions";
    default: return "failed";
    }
}

void formatLoadFailure(int loadResult, char *text, int size) {
    switch (loadResult) {
    case LoadCannotOpen:
        std::snprintf(text, size, "cannot open: %s", std::strerror(loadDetail.systemError));
        break;
    case LoadReadFailed:
        std::snprintf(text, size, "cannot read: %s", std::strerror(loadDetail.systemError));
        break;
    case LoadTooShort:
        std::snprintf(text, size, "not a Standard MIDI File (shorter than %d bytes)",
                      static_cast<int>(kMinimumSongFile));
        break;
    case LoadTooLarge:
        // A pipe or a device such as /dev/zero has no size to tell.
        if (loadDetail.fileSize <= loadDetail.room)
            std::snprintf(text, size, "too large: more than %d bytes",
                          static_cast<int>(loadDetail.room));
        else
            std::snprintf(text, size, "too large: %lld bytes, the limit is %d bytes",
                          static_cast<long long>(loadDetail.fileSize),
                          static_cast<int>(loadDetail.room));
        break;
    case LoadNoHeader:
        std::snprintf(text, size, "not a Standard MIDI File (no MThd header)");
        break;
    case LoadTooManyTracks:
        std::snprintf(text, size, "more than %d tracks (%d); nothing was written", kMaxTracks,
                      loadDetail.declaredTracks);
        break;
    default:
        std::snprintf(text, size,
                      "not a Standard MIDI File (a chunk length leads outside the file)");
        break;
    }
}

void formatSaveFailure(char *text, int size) {
    int used = std::snprintf(text, size, "could not save: %s", saveStepText(saveFailure.step));
    if (saveFailure.systemError != 0 && used >= 0 && used < size)
        std::snprintf(text + used, size - used, ": %s", std::strerror(saveFailure.systemError));
}

// The first problem of the chosen map; the others are for notemap check.
static void formatMapFailure(char *text, int size) {
    char line[kJobMessageMax];
    formatMapProblem(mapProblems[0], jobOptions.mapPath, line, sizeof line);
    if (mapProblemCount > 1)
        std::snprintf(text, size, "%s; nothing was written (and %d more: notemap check lists them)",
                      line, mapProblemCount - 1);
    else
        std::snprintf(text, size, "%s; nothing was written", line);
}

bool formatJobFailure(const JobReport &report, char *text, int size) {
    char reason[kJobMessageMax];
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed:
        formatLoadFailure(report.loadResult, reason, sizeof reason);
        std::snprintf(text, size, "%s: %s", report.inputPath, reason);
        return true;
    case JobSaveFailed:
        formatSaveFailure(reason, sizeof reason);
        std::snprintf(text, size, "%s: %s; nothing was changed", report.outputPath, reason);
        return true;
    case JobMapFailed: formatMapFailure(text, size); return true;
    case JobPathTooLong:
        std::snprintf(text, size, "the path is longer than %d bytes", kMaxPath - 1);
        return true;
    default: return false;
    }
}
