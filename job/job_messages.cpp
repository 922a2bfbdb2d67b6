#include "job/job_messages.h"

#include "job/job_texts.h"
#include "maps/map_text.h"
#include "replace/file_replace.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "store/song_store.h"

#include <cstdio>
#include <cstring>

// The failure texts of one kind: the one-line texts, or a dialog's
// sentences in one language. Each kind takes the same arguments in the
// same order. Each kind is made when it is asked for: a table of pointers
// kept in the program would be data to relocate, written at load time.
struct FailureSentences {
    const char *cannotOpen;     // %s the system's error text
    const char *cannotRead;     // %s the system's error text
    const char *tooShort;       // %d the shortest song file
    const char *tooLargeUntold; // %s the room; a pipe or device has no size
    const char *tooLarge;       // %s the file's size, %s the room
    const char *noHeader;
    const char *badChunk;
    const char *noTrack;
    const char *missingTracks;  // %d the tracks found, %d the header's count
    const char *foreignChunk;   // %d the track missing, %s the tag of the chunk in its place
    const char *headerTooLong;  // %s the header's length, grouped
    const char *headerTooShort; // %d the header's length
    const char *tooManyTracks;  // %d the limit, %d the header's count
    const char *nothingWritten; // after every load failure
    const char *couldNotSave;   // %s the failed step, with the system's error text
    const char *couldNotCreate; // the same, where no file of the output's name was there
    const char *pathTooLong;    // %s the longest path taken
    // A song saved whose track could not be read to its end: %d the track,
    // %s the bytes read and %s its length, grouped. The one-line texts tell
    // this in the done line instead.
    const char *stoppedShort;
    // A song saved whose end was taken from a later track that could not be
    // read to its end: %d the track, %s the bytes read and %s its length.
    // The one-line texts tell this in the done line instead.
    const char *endFromCutTrack;
    // The words of the ReplaceSteps: kSaveStepsEnglish or kSaveStepsJapanese.
    int saveSteps;
    bool groupsSizes; // sizes read as "2,097,152" rather than "2097152"
};

// By ReplaceStep, from ReplaceResolve; the last for any other step.
constexpr int kSaveStepCount = 9;
constexpr int kSaveStepMax = 64;
constexpr int kSaveStepsEnglish = 0;
constexpr int kSaveStepsJapanese = 1;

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

static constexpr char kJapaneseSaveSteps[kSaveStepCount][kSaveStepMax] = {
    // 出力先のパスを解決できません
    "\x8F\x6F\x97\xCD\x90\xE6\x82\xCC\x83\x70\x83\x58\x82\xF0\x89\xF0\x8C\x88\x82\xC5\x82"
    "\xAB\x82\xDC\x82\xB9\x82\xF1",
    // 出力先が通常のファイルではありません
    "\x8F\x6F\x97\xCD\x90\xE6\x82\xAA\x92\xCA\x8F\xED\x82\xCC\x83\x74\x83\x40\x83\x43\x83"
    "\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1",
    // 一時ファイルを作成できません
    "\x88\xEA\x8E\x9E\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8D\xEC\x90\xAC\x82\xC5\x82"
    "\xAB\x82\xDC\x82\xB9\x82\xF1",
    // 書き込みに失敗しました
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD",
    // フラッシュに失敗しました
    "\x83\x74\x83\x89\x83\x62\x83\x56\x83\x85\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82"
    "\xB5\x82\xBD",
    // ファイルを閉じられません
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x95\xC2\x82\xB6\x82\xE7\x82\xEA\x82\xDC\x82"
    "\xB9\x82\xF1",
    // 出力先を置き換えられません
    "\x8F\x6F\x97\xCD\x90\xE6\x82\xF0\x92\x75\x82\xAB\x8A\xB7\x82\xA6\x82\xE7\x82\xEA\x82"
    "\xDC\x82\xB9\x82\xF1",
    // ファイルの権限を保てません
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x8C\xA0\x8C\xC0\x82\xF0\x95\xDB\x82\xC4\x82"
    "\xDC\x82\xB9\x82\xF1",
    // 失敗しました
    "\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
};

// The one-line texts, after the path and a colon.
static FailureSentences lineTexts() {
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
        "the file holds a chunk of another type (\"%s\") where track %d should be: damaged?",
        "the MThd header claims %s bytes, more than the file holds: damaged?",
        "the MThd header is %d bytes long, too short for its track count",
        "more than %d tracks (%d); nothing was written",
        "",
        "could not save: %s",
        "could not save: %s",
        "the path is longer than %s bytes",
        "",
        "",
        kSaveStepsEnglish,
        false,
    };
}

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
        "The file holds a chunk of another type (\"%s\") where track %d should be: damaged?",
        "The MThd header claims %s bytes, more than the file holds: damaged?",
        "The MThd header is %d bytes long, too short for its track count.",
        "More than %d tracks (%d).",
        "\nNothing was written.",
        "Could not save (%s).\nThe file is as it was.",
        "Could not save (%s).\nNothing was written.",
        "The path is longer than %s bytes.\nNothing was written.",
        "Track %d was mirrored only up to byte %s of %s.\nThe rest could not be read and is "
        "left as it was.",
        "Track %d could not be read past byte %s of %s.\nThe song's end was taken from what "
        "could be read.",
        kSaveStepsEnglish,
        true,
    };
}

static FailureSentences japaneseSentences() {
    return {
        // ファイルを開けません（%s）。
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8A\x4A\x82\xAF\x82\xDC\x82\xB9\x82\xF1\x81\x69%"
        "s\x81\x6A\x81\x42",
        // ファイルを読み込めません（%s）。
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
        "\x82\xF1\x81\x69%s\x81\x6A\x81\x42",
        // Standard MIDI File ではありません（%d バイトより短いファイルです）。
        "Standard MIDI File \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x69%d "
        "\x83\x6F\x83\x43\x83\x67\x82\xE6\x82\xE8\x92\x5A\x82\xA2\x83\x74\x83\x40\x83\x43\x83\x8B"
        "\x82\xC5\x82\xB7\x81\x6A\x81\x42",
        // ファイルが大きすぎます（%s バイトを超えています）。
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7"
        "\x81\x69%s "
        "\x83\x6F\x83\x43\x83\x67\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x6A"
        "\x81\x42",
        // ファイルが大きすぎます（%s バイト、上限は %s バイトです）。
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7"
        "\x81\x69%s \x83\x6F\x83\x43\x83\x67\x81\x41\x8F\xE3\x8C\xC0\x82\xCD %s "
        "\x83\x6F\x83\x43\x83\x67\x82\xC5\x82\xB7\x81\x6A\x81\x42",
        // Standard MIDI File ではありません（MThd ヘッダがありません）。
        "Standard MIDI File \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x69MThd "
        "\x83\x77\x83\x62\x83\x5F\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x6A\x81\x42",
        // ファイルがチャンクの途中で終わっています。途中で切れているか、壊れていませんか？
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x83\x60\x83\x83\x83\x93\x83\x4E\x82\xCC\x93\x72"
        "\x92\x86\x82\xC5\x8F\x49\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42\x93\x72"
        "\x92\x86\x82\xC5\x90\xD8\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xA9\x81\x41\x89\xF3\x82\xEA"
        "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x82\xA9\x81\x48",
        // トラックがありません（ヘッダだけのファイルです）。
        "\x83\x67\x83\x89\x83\x62\x83\x4E\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x69"
        "\x83\x77\x83\x62\x83\x5F\x82\xBE\x82\xAF\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5"
        "\x82\xB7\x81\x6A\x81\x42",
        // ファイルが %d トラック目までで終わっています（ヘッダでは %d
        // トラック）。途中で切れているか、壊れていませんか？
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA %d "
        "\x83\x67\x83\x89\x83\x62\x83\x4E\x96\xDA\x82\xDC\x82\xC5\x82\xC5\x8F\x49\x82\xED\x82\xC1"
        "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x69\x83\x77\x83\x62\x83\x5F\x82\xC5\x82\xCD %d "
        "\x83\x67\x83\x89\x83\x62\x83\x4E\x81\x6A\x81\x42\x93\x72\x92\x86\x82\xC5\x90\xD8\x82\xEA"
        "\x82\xC4\x82\xA2\x82\xE9\x82\xA9\x81\x41\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9"
        "\x82\xF1\x82\xA9\x81\x48",
        // 別の種類のチャンク（"%s"）が、トラック %d があるべき所にあります。壊れていませんか？
        "\x95\xCA\x82\xCC\x8E\xED\x97\xDE\x82\xCC\x83`\x83\x83\x83\x93\x83N\x81i\"%"
        "s\"\x81j\x82\xAA\x81"
        "A\x83g\x83\x89\x83"
        "b\x83N %d "
        "\x82\xAA\x82\xA0\x82\xE9\x82\xD7\x82\xAB\x8F\x8A\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7"
        "\x81"
        "B\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x82\xA9\x81H",
        // MThd ヘッダの長さ（%s バイト）がファイルより長くなっています。壊れていませんか？
        "MThd \x83\x77\x83\x62\x83\x5F\x82\xCC\x92\xB7\x82\xB3\x81\x69%s "
        "\x83\x6F\x83\x43\x83\x67\x81\x6A\x82\xAA\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xE6\x82\xE8"
        "\x92\xB7\x82\xAD\x82\xC8\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42\x89\xF3\x82\xEA"
        "\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x82\xA9\x81\x48",
        // MThd ヘッダが %d バイトしかなく、トラック数が入りません。
        "MThd \x83\x77\x83\x62\x83\x5F\x82\xAA %d "
        "\x83\x6F\x83\x43\x83\x67\x82\xB5\x82\xA9\x82\xC8\x82\xAD\x81\x41\x83\x67\x83\x89\x83\x62"
        "\x83\x4E\x90\x94\x82\xAA\x93\xFC\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42",
        // トラックが %d を超えています（%d トラック）。
        "\x83\x67\x83\x89\x83\x62\x83\x4E\x82\xAA %d "
        "\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x69%d "
        "\x83\x67\x83\x89\x83\x62\x83\x4E\x81\x6A\x81\x42",
        // \n何も書き込みませんでした。
        "\n\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5"
        "\x82\xBD\x81\x42",
        // 保存できませんでした（%s）。\nファイルは元のままです。
        "\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x69%"
        "s\x81\x6A\x81\x42\n\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCD\x8C\xB3\x82\xCC\x82\xDC\x82"
        "\xDC\x82\xC5\x82\xB7\x81\x42",
        // 保存できませんでした（%s）。\n何も書き込みませんでした。
        "\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x69%"
        "s\x81\x6A\x81\x42\n\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82"
        "\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42",
        // パスが %s バイトを超えています。\n何も書き込みませんでした。
        "\x83\x70\x83\x58\x82\xAA %s "
        "\x83\x6F\x83\x43\x83\x67\x82\xF0\x92\xB4\x82\xA6\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81\x42\n"
        "\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5"
        "\x82\xBD\x81\x42",
        // トラック %d は %s バイト目まで反転しました（全 %s
        // バイト）。\n残りは読み取れないため、元のままです。
        "\x83\x67\x83\x89\x83\x62\x83\x4E %d \x82\xCD %s "
        "\x83\x6F\x83\x43\x83\x67\x96\xDA\x82\xDC\x82\xC5\x94\xBD\x93\x5D\x82\xB5\x82\xDC\x82\xB5"
        "\x82\xBD\x81\x69\x91\x53 %s "
        "\x83\x6F\x83\x43\x83\x67\x81\x6A\x81\x42\n\x8E\x63\x82\xE8\x82\xCD\x93\xC7\x82\xDD\x8E\xE6"
        "\x82\xEA\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x81\x41\x8C\xB3\x82\xCC\x82\xDC\x82\xDC\x82\xC5"
        "\x82\xB7\x81\x42",
        // トラック %d は %s バイト目より先を読み取れませんでした（全 %s バイト）。
        // \n曲の終わりは、読み取れた所までで決めました。
        "\x83g\x83\x89\x83"
        "b\x83N %d \x82\xCD %s \x83o\x83"
        "C\x83g\x96\xDA\x82\xE6\x82\xE8\x90\xE6\x82\xF0\x93\xC7\x82\xDD\x8E\xE6\x82\xEA\x82\xDC\x82"
        "\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81i\x91S %s \x83o\x83"
        "C\x83g\x81j\x81"
        "B\n\x8B\xC8\x82\xCC\x8FI\x82\xED\x82\xE8\x82\xCD\x81"
        "A\x93\xC7\x82\xDD\x8E\xE6\x82\xEA\x82\xBD\x8F\x8A\x82\xDC\x82\xC5\x82\xC5\x8C\x88\x82\xDF"
        "\x82\xDC\x82\xB5\x82\xBD\x81"
        "B",
        kSaveStepsJapanese,
        true,
    };
}

static FailureSentences sentencesIn(int language) {
    return language == kLanguageJapanese ? japaneseSentences() : englishSentences();
}

static const char *saveStepText(int step, const FailureSentences &s) {
    const char(*steps)[kSaveStepMax] =
        s.saveSteps == kSaveStepsJapanese ? kJapaneseSaveSteps : kEnglishSaveSteps;
    return step >= ReplaceResolve && step <= ReplaceMode ? steps[step - ReplaceResolve]
                                                         : steps[kSaveStepCount - 1];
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

// The first problem of the chosen map, and how many more there are.
// After a map's only problem: the song was left alone.
static const char kMapNothingWritten[] = "%s; nothing was written";

static void formatMapFailure(const JobReport &report, char *text, int size) {
    char line[kJobMessageMax];
    formatMapProblem(report.mapProblem, report.mapPath, line, sizeof line);
    int more = report.mapProblemCount - 1;
    if (more <= 0)
        std::snprintf(text, size, kMapNothingWritten, line);
    else if (report.problemsListed)
        std::snprintf(text, size, "%s; nothing was written (and %d more: %s)", line, more,
                      report.problemsListed);
    else
        std::snprintf(text, size, "%s; nothing was written (and %d more)", line, more);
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
    return report.outcome == JobWritten && (report.shortTracks > 0 || report.endFromCutTrack);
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
static void formatLoadSentence(int loadResult, const LoadDetail &loadDetail,
                               const FailureSentences &s, const char *errorText, char *text,
                               int size) {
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
        if (loadDetail.foreignTag[0] != '\0')
            std::snprintf(text, size, s.foreignChunk, loadDetail.foreignTag,
                          loadDetail.foundTracks + 1);
        else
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
static void formatSaveSentence(const FailureSentences &s, const SaveFailure &failure,
                               const char *errorText, bool outputExisted, char *text, int size) {
    char step[512]; // a step's words and the system's: a line, never more
    formatStep(s, failure.step, failure.systemError, errorText, step, sizeof step);
    std::snprintf(text, size, outputExisted ? s.couldNotSave : s.couldNotCreate, step);
}

void formatSaveFailureLine(const char *output, int step, int systemError, const char *errorText,
                           char *text, int size) {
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
    return saveStepText(step, lineTexts());
}

void formatLoadReason(int loadResult, const LoadDetail &detail, int language, char *text,
                      int size) {
    formatLoadSentence(loadResult, detail, sentencesIn(language), nullptr, text, size);
}

void formatLoadFailure(int loadResult, const LoadDetail &detail, char *text, int size) {
    formatLoadSentence(loadResult, detail, lineTexts(), nullptr, text, size);
}

void formatLoadFailureLine(const char *input, int loadResult, const LoadDetail &detail,
                           const char *errorText, char *text, int size) {
    char reason[kJobMessageMax];
    formatLoadSentence(loadResult, detail, lineTexts(), errorText, reason, sizeof reason);
    std::snprintf(text, size, "%s: %s", input, reason);
}

bool formatFailureSentence(const JobReport &report, int language, const char *systemErrorText,
                           char *text, int size) {
    const FailureSentences &s = sentencesIn(language);
    text[0] = '\0';
    switch (report.outcome) {
    case JobLoadFailed: {
        formatLoadSentence(report.loadResult, report.load, s, systemErrorText, text, size);
        size_t used = std::strlen(text);
        std::snprintf(text + used, size - used, "%s", s.nothingWritten);
        return true;
    }
    case JobSaveFailed:
        formatSaveSentence(s, report.save, systemErrorText, report.outputExisted, text, size);
        return true;
    case JobMapFailed: formatMapFailure(report, text, size); return true;
    case JobPathTooLong: formatPathTooLong(s, text, size); return true;
    case JobWritten: {
        if (!savedInPart(report)) return false;
        char upTo[48];
        char length[48];
        if (report.shortTracks > 0) {
            putGrouped(upTo, sizeof upTo, report.readUpTo);
            putGrouped(length, sizeof length, report.shortLength);
            std::snprintf(text, size, s.stoppedShort, report.shortTrack + 1, upTo, length);
        }
        if (report.endFromCutTrack) {
            putGrouped(upTo, sizeof upTo, report.cutReadUpTo);
            putGrouped(length, sizeof length, report.cutLength);
            size_t used = std::strlen(text);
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
