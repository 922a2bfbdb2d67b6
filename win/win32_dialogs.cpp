// The job's dialogs on Win32. Paths come from the system in UTF-16 and go to
// the job as UTF-8 (replace/win32_paths.h); the boxes show them converted
// back, so a name outside the ANSI code page shows as itself.
#include "win/win32_dialogs.h"

#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "job/song_name.h"
#include "place/map_place.h"
#include "replace/file_open.h"
#include "replace/win32_paths.h"
#include "smf/song_load.h"
#include "smf/song_save.h"
#include "win/win32_boxes.h"
#include "win/win32_texts.h"

#include <commdlg.h>
#include <cstring>
#include <shellapi.h>

namespace {

HWND dialogOwner;

// The open-file dialog's name buffer: a classic path and its NUL.
constexpr int kDialogPathSize = 261;

// Filter pairs: what the list shows, then the pattern it applies.
const wchar_t kFilters[] = L"MID Files (*.MID)\0*.mid\0All Files (*.*)\0*.*\0";

bool chooseInputFile(char *path, int size) {
    wchar_t chosen[kDialogPathSize] = L"*.MID";
    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = dialogOwner;
    dialog.lpstrFilter = kFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = kDialogPathSize;
    dialog.Flags = 0;
    dialog.lpstrDefExt = L"MID";
    if (!GetOpenFileNameW(&dialog)) return false;
    return utf8Text(chosen, path, size);
}

// The question: the whole output path, what it is when it is the song
// itself (empty otherwise), the message and "\r\n", under the caption, which
// is the same in both languages.
wchar_t questionCaption[32];

bool composeQuestion(const char *outputPath, const char *before, const char *message) {
    startBoxText();
    return appendBoxPath(outputPath) && appendBoxText(before) && appendBoxText(message) &&
           appendBoxText("\r\n");
}

// The song the question's job flips, to tell whether the output is the song
// itself.
const char *questionSong = "";

// On Windows song.mid and song.MID are one file: then the question says
// plainly, before it asks, that the original goes.
bool askYesNo(void *, const char *outputPath, const char *message, int language) {
    const char *before =
        sameFile(questionSong, outputPath) ? windowsText(WindowsTextSelfReplace, language) : "";
    // A path that cannot be shown is not replaced.
    if (!composeQuestion(outputPath, before, message)) return false;
    if (MultiByteToWideChar(CP_UTF8, 0, kQuestionCaption, -1, questionCaption,
                            sizeof questionCaption / sizeof questionCaption[0]) == 0)
        questionCaption[0] = L'\0';
    return MessageBoxW(dialogOwner, boxText(), questionCaption, MB_YESNO | MB_ICONQUESTION) ==
           IDYES;
}

// The readme that comes beside the program. A dropped file starts the
// program in a folder of the system's choosing, so a bare "readme.htm" would
// be looked for where it is not; only where the program's own folder cannot
// be told is the bare name tried.
void openReadme() {
    static char path[kMaxPath];
    static wchar_t wide[kWidePathRoom];
    const char name[] = "readme.htm";
    bool beside = programFolder(path, kMaxPath - static_cast<int>(sizeof name));
    if (beside) std::strcat(path, name);
    if (!beside || !widePath(path, wide, kWidePathRoom))
        std::memcpy(wide, L"readme.htm", sizeof L"readme.htm");
    ShellExecuteW(nullptr, nullptr, wide, nullptr, nullptr, SW_SHOWNORMAL);
}

int detectUiLanguage() {
    return PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_JAPANESE ? kLanguageJapanese
                                                                    : kLanguageEnglish;
}

// NOTEMAP.DAT is read from the folder that holds the program.
bool jobNoteMapFolder(char *folder, int size) {
    bool found;
    return noteMapFolder(folder, size, found);
}

const JobPlatform platform = {chooseInputFile, askYesNo, openReadme, detectUiLanguage,
                              jobNoteMapFolder};

// The system's words, in language, for the error behind a failed job; null
// for a failure that has none.
const char *failureErrorText(const JobReport &report, int language) {
    if (report.outcome == JobOutcome::SaveFailed && report.save.systemError != 0)
        return systemErrorText(static_cast<DWORD>(report.save.systemError), language);
    if (report.outcome != JobOutcome::LoadFailed) return nullptr;
    if (report.loadResult == LoadCannotOpen)
        return systemErrorText(static_cast<DWORD>(openFailureCode()), language);
    // The C runtime tells a failed read only as an errno.
    if (report.loadResult == LoadReadFailed) return systemErrorText(ERROR_READ_FAULT, language);
    return nullptr;
}

// A box's text: the file on its own lines, then the sentence.
bool composeBox(const char *path, const char *sentence) {
    startBoxText();
    if (path[0] != '\0' && !(appendBoxPath(path) && appendBoxText("\n\n"))) return false;
    return appendBoxText(sentence);
}

bool isEmptyFile(const char *path) {
    static wchar_t wide[kWidePathRoom];
    WIN32_FILE_ATTRIBUTE_DATA data;
    return widePath(path, wide, kWidePathRoom) &&
           GetFileAttributesExW(wide, GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && data.nFileSizeHigh == 0 &&
           data.nFileSizeLow == 0;
}

// What only NOTEFLIP.EXE tells of a job, in its own words: a WindowsText,
// or -1 where the job's sentence says it.
int windowsOutcome(const JobReport &report) {
    const char *input = report.inputPath;
    switch (report.outcome) {
    case JobOutcome::NothingToDo:
        // The name rule passes over song.kar in silence: a dropped file is
        // always told.
        return input[0] != '\0' && songNameShape(input, std::strlen(input)) == SongNameNotSong
                   ? WindowsTextNotMidName
                   : -1;
    case JobOutcome::LoadFailed:
        return report.loadResult == LoadTooShort && isEmptyFile(input) ? WindowsTextEmpty : -1;
    case JobOutcome::SaveFailed:
        return report.save.systemError == static_cast<int>(ERROR_FILE_READ_ONLY)
                   ? WindowsTextReadOnly
                   : -1;
    default: return -1;
    }
}

// The failure's box text: the file on its own lines, then the sentence.
// False when it cannot be shown in language, and for a job that did not fail.
bool composeFailure(const JobReport &report, int language) {
    int own = windowsOutcome(report);
    if (own == WindowsTextNotMidName || own == WindowsTextEmpty)
        return composeBox(report.inputPath, windowsText(own, language));
    if (own == WindowsTextReadOnly)
        return composeBox(report.outputPath, windowsText(own, language));
    const char *errorText = failureErrorText(report, language);
    char sentence[kJobMessageMax];
    if (!formatFailureSentence(report, language, errorText, sentence, sizeof sentence))
        return false;
    return composeBox(failedPath(report), sentence);
}

void showBox() {
    MessageBoxW(dialogOwner, boxText(), L"NOTEFLIP", MB_OK | MB_ICONERROR);
}

} // namespace

void setDialogOwner(HWND owner) {
    dialogOwner = owner;
}

const JobPlatform &win32Platform() {
    return platform;
}

void setQuestionSong(const char *inputPath) {
    questionSong = inputPath;
}

void showJobFailure(const JobReport &report, int language) {
    bool composed = composeFailure(report, language);
    // A Japanese text that does not fit its box: the English one says the same.
    if (!composed && language != kLanguageEnglish)
        composed = composeFailure(report, kLanguageEnglish);
    if (composed) showBox();
}

bool tellDroppedFolder(const char *argument, int language) {
    static char path[kMaxPath];
    static wchar_t wide[kWidePathRoom];
    size_t length = std::strlen(argument);
    const char *name = unquotedName(argument, length);
    if (length == 0 || length >= static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(path, name, length);
    path[length] = '\0';
    if (!widePath(path, wide, kWidePathRoom)) return false;
    DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (composeBox(path, windowsText(WindowsTextFolder, language))) showBox();
    return true;
}
