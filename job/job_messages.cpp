/*
 * Turns the outcome of a job, or a single failed load, save or map, into text in a buffer of the
 * caller's. The wording is kept apart from the logic: a FailureSentences value holds printf
 * formats in one style, and the same load and step formatters fill either the one-line texts or a
 * dialog's sentences from it. The two entry points that take a whole report switch on its outcome
 * and return false where there is nothing to tell. Each format is handed to snprintf at run time,
 * so its placeholders must agree in type and order with the arguments given here, in every style
 * and language.
 */
#include "job/job_messages.h"

#include "job/job_texts.h"
#include "maps/map_text.h"
#include "replace/file_replace.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/song_store.h"
#include "texts/numbers.h"

#include <cstdio>
#include <cstring>

// By ReplaceStep, from ReplaceResolve; the last for any other step.
constexpr int kSaveStepCount = 9;
// Bytes per row, the closing NUL included. Japanese takes three bytes a character in UTF-8, so its
// longest row, 18 characters, needs 55 of the 64; a row that does not fit fails to compile.
constexpr int kSaveStepMax = 64;
// The two values of FailureSentences::saveSteps. Besides choosing the table of steps, the value
// tells formatStep which colon to write.
constexpr int kSaveStepsEnglish = 0;
constexpr int kSaveStepsJapanese = 1;

// Row i holds the words for step ReplaceResolve + i, so the order must follow the enum, and both
// languages must keep the same order.
static constexpr char kEnglishSaveSteps[kSaveStepCount][kSaveStepMax] = {
    "cannot resolve the output path",
    "the output exists and is not a regular file",
    "cannot create a temporary file beside it",
    "write failed",
    "flush failed",
    "close failed",
    "cannot replace the output",
    "cannot keep the file's permissions",
    "failed",
};

// Row for row the same steps as the English table, since one index serves both.
static constexpr char kJapaneseSaveSteps[kSaveStepCount][kSaveStepMax] = {
    "出力先のパスを解決できません",
    "出力先が通常のファイルではありません",
    "一時ファイルを作成できません",
    "書き込みに失敗しました",
    "フラッシュに失敗しました",
    "ファイルを閉じられません",
    "出力先を置き換えられません",
    "ファイルの権限を保てません",
    "失敗しました",
};

// The one-line texts, after the path and a colon.
static FailureSentences lineTexts() {
    // The entries are matched to the fields of FailureSentences by position alone. Two
    // neighbouring strings that change places still compile, and then the wrong message is told or
    // a format meets arguments of the wrong type. The two save texts are alike here because
    // formatSaveFailureLine adds its own ending whether or not the output existed.
    return {
        "cannot open: %s",
        "cannot read: %s",
        "not a Standard MIDI File (shorter than %d bytes)",
        "too large: more than %s bytes",
        "too large: %s bytes, the limit is %s bytes",
        "not a Standard MIDI File (no MThd header)",
        "the file ends in the middle of a chunk: cut short, or damaged?",
        "holds no track (a header chunk and nothing else)",
        "the file ends after %d of its %d tracks: cut short, or damaged?",
        "the MThd header claims %s bytes, more than the file holds: damaged?",
        "the MThd header is %d bytes long, too short for its track count",
        "more than %d tracks (%d); nothing was written",
        "",
        "could not save: %s",
        "could not save: %s",
        "the path is longer than %s bytes",
        "",
        "the file holds a chunk of another type (\"%s\") where track %d should be: damaged?",
        "",
        kSaveStepsEnglish,
        false,
        "%d:%d: ", // unused: a line names the map's place itself
    };
}

// The load sentences stop at the reason, so that formatLoadReason can give it alone;
// formatFailureSentence adds nothingWritten, which opens with a line break. The save and path
// sentences carry their second line themselves.
static FailureSentences englishSentences() {
    return {
        "Cannot open the file (%s).",
        "Cannot read the file (%s).",
        "Not a Standard MIDI File (shorter than %d bytes).",
        "Too large (more than %s bytes).",
        "Too large (%s bytes; the limit is %s bytes).",
        "Not a Standard MIDI File (no MThd header).",
        "The file ends in the middle of a chunk: cut short, or damaged?",
        "The file holds no track (a header chunk and nothing else).",
        "The file ends after %d of its %d tracks: cut short, or damaged?",
        "The MThd header claims %s bytes, more than the file holds: damaged?",
        "The MThd header is %d bytes long, too short for its track count.",
        "More than %d tracks (%d).",
        "\nNothing was written.",
        "Could not save (%s).\nThe file is as it was.",
        "Could not save (%s).\nNothing was written.",
        "The path is longer than %s bytes.\nNothing was written.",
        "Track %d was mirrored only up to byte %s of %s.\nThe rest could not be read and is "
        "left as it was.",
        "The file holds a chunk of another type (\"%s\") where track %d should be: damaged?",
        "Track %d could not be read past byte %s of %s.\nThe song's end was taken from what "
        "could be read.",
        kSaveStepsEnglish,
        true,
        "Line %d, column %d: ",
    };
}

// The placeholders stand in the same order as in English, because the arguments are passed once
// for all languages. A translation whose grammar wants the header's count before the tracks found
// must be reworded, not reordered.
static FailureSentences japaneseSentences() {
    return {
        "ファイルを開けません（%s）。",
        "ファイルを読み込めません（%s）。",
        "Standard MIDI File ではありません（%d バイトより短いファイルです）。",
        "ファイルが大きすぎます（%s バイトを超えています）。",
        "ファイルが大きすぎます（%s バイト、上限は %s バイトです）。",
        "Standard MIDI File ではありません（MThd ヘッダがありません）。",
        "ファイルがチャンクの途中で終わっています。途中で切れているか、壊れていませんか？",
        "トラックがありません（ヘッダだけのファイルです）。",
        "ファイルが %d トラック目までで終わっています（ヘッダでは %d "
        "トラック）。途中で切れているか、壊れていませんか？",
        "MThd ヘッダの長さ（%s バイト）がファイルより長くなっています。壊れていませんか？",
        "MThd ヘッダが %d バイトしかなく、トラック数が入りません。",
        "トラックが %d を超えています（%d トラック）。",
        "\n"
        "何も書き込みませんでした。",
        "保存できませんでした（%s）。\n"
        "ファイルは元のままです。",
        "保存できませんでした（%s）。\n"
        "何も書き込みませんでした。",
        "パスが %s バイトを超えています。\n"
        "何も書き込みませんでした。",
        "トラック %d は %s バイト目まで反転しました（全 %s バイト）。\n"
        "残りは読み取れないため、元のままです。",
        "別の種類のチャンク（\"%s\"）が、トラック %d があるべき所にあります。壊れていませんか？",
        "トラック %d は %s バイト目より先を読み取れませんでした（全 %s バイト）。\n"
        "曲の終わりは、読み取れた所までで決めました。",
        kSaveStepsJapanese,
        true,
        "%d 行目、%d 桁目：",
    };
}

// Any language other than Japanese gets the English sentences.
FailureSentences failureSentences(int language) {
    return language == kLanguageJapanese ? japaneseSentences() : englishSentences();
}

// The pointer returned is into a static table, not into s, so it stays good after a temporary s is
// gone.
static const char *saveStepText(int step, const FailureSentences &s) {
    const char(*steps)[kSaveStepMax] =
        s.saveSteps == kSaveStepsJapanese ? kJapaneseSaveSteps : kEnglishSaveSteps;
    // Steps from ReplaceResolve to ReplaceMode index the table from 0; a number outside that range
    // gets the last row, "failed", instead of reading past the table. A step added to the enum
    // between the two needs a row at the same place in both tables.
    return step >= ReplaceResolve && step <= ReplaceMode ? steps[step - ReplaceResolve]
                                                         : steps[kSaveStepCount - 1];
}

// "2,548": the number grouped by commas, as every count is told.
static void putGrouped(char *text, int size, long long number) {
    // Room for any long long: 19 digits, 6 commas, a sign and the NUL make 27 bytes.
    char grouped[48];
    groupDigits(number, grouped);
    std::snprintf(text, size, "%s", grouped);
}

// A size in the words of s: grouped by commas where its sentences group them.
static void putSize(const FailureSentences &s, char *text, int size, long long number) {
    // 2097152 becomes "2,097,152" in a dialog and stays "2097152" in a line. Either way the result
    // is a string, so the formats take %s for a size.
    if (s.groupsSizes)
        putGrouped(text, size, number);
    else
        std::snprintf(text, size, "%lld", number);
}

// The longest path taken, in the words of s.
static void formatPathTooLong(const FailureSentences &s, char *text, int size) {
    char longest[48];
    // One less than kMaxPath, which also has to hold the closing NUL.
    putSize(s, longest, sizeof longest, kMaxPath - 1);
    std::snprintf(text, size, s.pathTooLong, longest);
}

// The first problem of the chosen map, and how many more there are.
// After a map's only problem: the song was left alone.
static const char kMapNothingWritten[] = "%s; nothing was written";

// How many problems the map has past its first, in language, after the n
// bytes of text.
static void putMoreMapProblems(const JobReport &report, int language, char *text, int size, int n) {
    // The first problem is told already, so a count of 3 gives 2 more, and a count of 1 adds
    // nothing. n is what snprintf returned, the length the text would have had: at size or beyond,
    // the text was cut and there is no room to append; below 0, the writing failed.
    int more = report.mapProblemCount - 1;
    if (more <= 0 || n < 0 || n >= size) return;
    const char *listed = report.problemsListed;
    // The format depends on whether there is a listing, and so does the number of arguments it
    // takes; the two calls below must keep to the same choice.
    const char *format = moreMapProblems(language, listed != nullptr);
    if (listed)
        std::snprintf(text + n, size - n, format, more, listed);
    else
        std::snprintf(text + n, size - n, format, more);
}

// The line is English whatever the dialog's language. The inner snprintf is an argument of the
// call, so it has filled text before putMoreMapProblems appends at the length it returned.
static void formatMapFailure(const JobReport &report, char *text, int size) {
    char line[kJobMessageMax];
    formatMapProblem(report.mapProblem, report.mapPath, line, sizeof line);
    putMoreMapProblems(report, kLanguageEnglish, text, size,
                       std::snprintf(text, size, kMapNothingWritten, line));
}

// The same in a dialog's sentences, below the map's path (failedPath): where
// in the map and what, in the dialog's language, and that nothing was
// written.
static void formatMapFailureSentence(const JobReport &report, const FailureSentences &s,
                                     int language, char *text, int size) {
    const MapProblem &problem = report.mapProblem;
    char line[kJobMessageMax];
    // A problem without a line number, 0 or less, is told without a place before it.
    int n = problem.line > 0
                ? std::snprintf(line, sizeof line, s.mapPlace, problem.line, problem.column)
                : 0;
    // A place that failed or did not fit is dropped, and the reason then starts at the front of
    // line; otherwise line + n could point past the buffer.
    if (n < 0 || n >= static_cast<int>(sizeof line)) n = 0;
    // n now counts the place and the reason together, which is where putMoreMapProblems goes on.
    // If that sum reaches the size of line, it appends nothing.
    n += formatMapProblemReason(problem, language, line + n, static_cast<int>(sizeof line) - n);
    putMoreMapProblems(report, language, line, static_cast<int>(sizeof line), n);
    // nothingWritten comes last, after the count of further problems, so that it stands on a line
    // of its own.
    std::snprintf(text, size, "%s%s", line, s.nothingWritten);
}

// The path is already part of what formatMapFileProblem writes, so only the ending is added here.
void formatMapFileFailureLine(const char *path, int mapError, const char *systemText, char *text,
                              int size) {
    char line[kJobMessageMax];
    formatMapFileProblem(path, mapError, systemText, line, sizeof line);
    std::snprintf(text, size, kMapNothingWritten, line);
}

bool formatJobFailure(const JobReport &report, char *text, int size) {
    // Set before the switch so that text is empty when false is returned; size must therefore be
    // at least 1.
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed:
        formatLoadFailureLine(report.inputPath, report.loadResult, report.load, nullptr, text,
                              size);
        return true;
    case JobSaveFailed:
        formatSaveFailureLine(report.outputPath, report.save.step, report.save.systemError, nullptr,
                              text, size);
        return true;
    case JobMapFailed: formatMapFailure(report, text, size); return true;
    case JobPathTooLong: formatPathTooLong(lineTexts(), text, size); return true;
    default: return false;
    }
}

// A song was saved, but a track of it could not be read to its end.
static bool savedInPart(const JobReport &report) {
    // The two conditions are independent: a mirrored track cut short, and an end taken from a cut
    // track. Either makes a written song worth telling, and both can hold at once.
    return report.outcome == JobWritten && (report.shortTracks > 0 || report.endFromCutTrack);
}

const char *failedPath(const JobReport &report) {
    switch (report.outcome) {
    case JobLoadFailed: return report.inputPath;
    case JobSaveFailed: return report.outputPath;
    // A song written in full has no failure to name, so it gets the empty string although there is
    // an output.
    case JobWritten: return savedInPart(report) ? report.outputPath : "";
    case JobMapFailed: return report.mapPath ? report.mapPath : "";
    default: return "";
    }
}

// errorText is the platform's words for the system error, or null for the C
// library's.
static void formatLoadSentence(int loadResult, const LoadDetail &loadDetail,
                               const FailureSentences &s, const char *errorText, char *text,
                               int size) {
    // Worked out for each result, though only the open and read failures use it.
    const char *why = errorText ? errorText : std::strerror(loadDetail.systemError);
    char room[48];
    putSize(s, room, sizeof room, loadDetail.room);
    char fileSize[48];
    putSize(s, fileSize, sizeof fileSize, loadDetail.fileSize);
    switch (loadResult) {
    case LoadCannotOpen: std::snprintf(text, size, s.cannotOpen, why); break;
    case LoadReadFailed: std::snprintf(text, size, s.cannotRead, why); break;
    case LoadTooShort:
        // The cast is for %d, which must be given an int: snprintf's variable arguments are not
        // converted to suit the format.
        std::snprintf(text, size, s.tooShort, static_cast<int>(kMinimumSongFile));
        break;
    case LoadTooLarge:
        // A size that is not above the room cannot be the reason to give: a source that reports 0
        // bytes but delivers more than the room would read as "0 bytes, the limit is 2097152
        // bytes". Only the limit is told then.
        if (loadDetail.fileSize <= loadDetail.room)
            std::snprintf(text, size, s.tooLargeUntold, room);
        else
            std::snprintf(text, size, s.tooLarge, fileSize, room);
        break;
    case LoadNoHeader: std::snprintf(text, size, "%s", s.noHeader); break;
    case LoadNoTrack: std::snprintf(text, size, "%s", s.noTrack); break;
    case LoadMissingTracks:
        // A tag means that a chunk stood where the next track was due. With 2 tracks found, that
        // is track 3, hence the + 1.
        if (loadDetail.foreignTag[0] != '\0')
            std::snprintf(text, size, s.foreignChunk, loadDetail.foreignTag,
                          loadDetail.foundTracks + 1);
        else
            std::snprintf(text, size, s.missingTracks, loadDetail.foundTracks,
                          loadDetail.declaredTracks);
        break;
    case LoadBadHeader:
        // In an MThd header the format takes bytes 0 and 1 and the track count bytes 2 and 3, so
        // fewer than 4 bytes cannot hold the count. The other bad lengths are told as too long for
        // the file.
        if (loadDetail.headerLength < 4) {
            std::snprintf(text, size, s.headerTooShort, static_cast<int>(loadDetail.headerLength));
        } else {
            char length[48];
            // Grouped even in the one-line texts, unlike the sizes that go through putSize.
            putGrouped(length, sizeof length, loadDetail.headerLength);
            std::snprintf(text, size, s.headerTooLong, length);
        }
        break;
    case LoadTooManyTracks:
        std::snprintf(text, size, s.tooManyTracks, kMaxTracks, loadDetail.declaredTracks);
        break;
    // A result without a case of its own is told as a chunk cut short. Sentences without
    // placeholders go through "%s", so a percent sign in one would be printed as it is.
    default: std::snprintf(text, size, "%s", s.badChunk); break;
    }
}

// The step and, when there is one, the system's error text after it.
static void formatStep(const FailureSentences &s, int step, int systemError, const char *errorText,
                       char *text, int size) {
    const char *stepText = saveStepText(step, s);
    // Japanese text takes a full-width colon before the system's words.
    bool japanese = s.saveSteps == kSaveStepsJapanese;
    // With no system error there are no words to add: strerror(0) would put a phrase such as
    // "Success" after a failure.
    if (systemError != 0)
        std::snprintf(text, size, japanese ? "%s：%s" : "%s: %s", stepText,
                      errorText ? errorText : std::strerror(systemError));
    else
        std::snprintf(text, size, "%s", stepText);
}

// outputExisted chooses between "the file is as it was" and "nothing was
// written".
static void formatSaveSentence(const FailureSentences &s, const SaveFailure &failure,
                               const char *errorText, bool outputExisted, char *text, int size) {
    char step[512]; // a step's words and the system's: a line, never more
    formatStep(s, failure.step, failure.systemError, errorText, step, sizeof step);
    std::snprintf(text, size, outputExisted ? s.couldNotSave : s.couldNotCreate, step);
}

void formatSaveFailureLine(const char *output, int step, int systemError, const char *errorText,
                           char *text, int size) {
    // The longest words, 511 bytes, and the 16 of "could not save: " need 528 with the NUL, so
    // reason below holds them uncut.
    char words[512]; // a step's words and the system's: a line, never more
    formatStep(lineTexts(), step, systemError, errorText, words, sizeof words);
    char reason[640];
    std::snprintf(reason, sizeof reason, lineTexts().couldNotSave, words);
    std::snprintf(text, size, "%s: %s; nothing was changed", output, reason);
}

void formatSaveStep(int step, int systemError, char *text, int size) {
    formatStep(lineTexts(), step, systemError, nullptr, text, size);
}

const char *saveStepWords(int step) {
    // The sentences passed are a temporary that only chooses the table; the words returned outlive
    // it.
    return saveStepText(step, lineTexts());
}

const char *saveStepWordsIn(int step, int language) {
    return saveStepText(step, failureSentences(language));
}

void formatLoadReason(int loadResult, const LoadDetail &detail, int language, char *text,
                      int size) {
    formatLoadSentence(loadResult, detail, failureSentences(language), nullptr, text, size);
}

void formatLoadFailure(int loadResult, const LoadDetail &detail, char *text, int size) {
    // The same reason as formatLoadReason gives, in the one-line style: English, without a capital
    // or full stop, and with sizes ungrouped.
    formatLoadSentence(loadResult, detail, lineTexts(), nullptr, text, size);
}

void formatLoadFailureLine(const char *input, int loadResult, const LoadDetail &detail,
                           const char *errorText, char *text, int size) {
    char reason[kJobMessageMax];
    // The reason is built in a buffer of its own because the path has to come before it in text.
    formatLoadSentence(loadResult, detail, lineTexts(), errorText, reason, sizeof reason);
    std::snprintf(text, size, "%s: %s", input, reason);
}

bool formatFailureSentence(const JobReport &report, int language, const char *systemErrorText,
                           char *text, int size) {
    // Binding the returned value to a const reference keeps it alive to the end of the function.
    const FailureSentences &s = failureSentences(language);
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed: {
        formatLoadSentence(report.loadResult, report.load, s, systemErrorText, text, size);
        // Measured with strlen, not taken from a return value, so that after a cut text used is at
        // most size - 1 and size - used never falls below 1.
        size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s", s.nothingWritten);
        return true;
    }
    case JobSaveFailed:
        formatSaveSentence(s, report.save, systemErrorText, report.outputExisted, text, size);
        return true;
    case JobMapFailed: formatMapFailureSentence(report, s, language, text, size); return true;
    case JobPathTooLong: formatPathTooLong(s, text, size); return true;
    case JobWritten: {
        // A song written in full leaves text empty and is no failure.
        if (!savedInPart(report)) return false;
        char upTo[48];
        char length[48];
        // Both parts may apply, each with its own byte counts, so upTo and length are filled anew
        // for each. Tracks are counted from 0 in the report and told from 1: shortTrack 0 is
        // "Track 1".
        if (report.shortTracks > 0) {
            putGrouped(upTo, sizeof upTo, report.readUpTo);
            putGrouped(length, sizeof length, report.shortLength);
            std::snprintf(text, size, s.stoppedShort, report.shortTrack + 1, upTo, length);
        }
        if (report.endFromCutTrack) {
            putGrouped(upTo, sizeof upTo, report.cutReadUpTo);
            putGrouped(length, sizeof length, report.cutLength);
            size_t used = std::strlen(text);
            // The line break goes in only when the sentence about the mirrored track is there;
            // used is then measured again so that the next sentence starts after the break, not
            // over it.
            if (used > 0) std::snprintf(text + used, size - used, "\n");
            used = std::strlen(text);
            std::snprintf(text + used, size - used, s.endFromCutTrack, report.cutTrack + 1, upTo,
                          length);
        }
        return true;
    }
    default: return false;
    }
}
