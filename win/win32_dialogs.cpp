// The job's dialogs on Win32.
#include "win/win32_dialogs.h"

#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "place/map_place.h"
#include "smf/song_save.h"

#include <commdlg.h>
#include <cstring>
#include <shellapi.h>

namespace {

HWND dialogOwner;

// The open-file dialog's name buffer: a classic path and its NUL.
constexpr int kDialogPathSize = 261;

// Filter pairs: what the list shows, then the pattern it applies.
const char kFilters[] = "MID Files (*.MID)\0*.mid\0All Files (*.*)\0*.*\0";

bool chooseInputFile(char *path, int size) {
    char chosen[kDialogPathSize] = "*.MID";
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = dialogOwner;
    dialog.lpstrFilter = kFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosen;
    dialog.nMaxFile = kDialogPathSize;
    dialog.Flags = 0;
    dialog.lpstrDefExt = "MID";
    if (!GetOpenFileNameA(&dialog)) return false;
    size_t length = std::strlen(chosen);
    if (length >= static_cast<size_t>(size)) return false;
    std::memcpy(path, chosen, length + 1);
    return true;
}

// The question: the whole output path, the message and "\r\n". The texts are
// 8-bit, so they go through MessageBoxW after conversion: the path and the
// English message from the system's ANSI code page, the Japanese message and
// the caption from code page 932, which is what their bytes are. Shown through
// MessageBoxA, the Shift-JIS bytes turn to garbage on any system whose ANSI
// code page is not 932. The failure's box is converted the same way.
wchar_t boxText[kMaxPath + kJobMessageMax];
wchar_t questionCaption[32];

// Appends text converted from codePage at boxText[used]. Returns the new
// length, or -1 when it does not convert or does not fit.
int appendConverted(int used, UINT codePage, const char *text) {
    int room = static_cast<int>(sizeof boxText / sizeof boxText[0]) - used;
    int n = MultiByteToWideChar(codePage, 0, text, -1, boxText + used, room);
    return n > 0 ? used + n - 1 : -1; // n counts the NUL
}

bool askYesNo(const char *outputPath, const char *message) {
    UINT messagePage = message == kReplaceMessageJapanese ? 932 : CP_ACP;
    int used = appendConverted(0, CP_ACP, outputPath);
    if (used >= 0) used = appendConverted(used, messagePage, message);
    // Without code page 932 the Japanese message cannot be shown; the English
    // one asks the same question.
    if (used < 0 && messagePage == 932) {
        used = appendConverted(0, CP_ACP, outputPath);
        if (used >= 0) used = appendConverted(used, CP_ACP, kReplaceMessageEnglish);
    }
    if (used >= 0) used = appendConverted(used, CP_ACP, "\r\n");
    if (used < 0) return false; // a path that cannot be shown is not replaced
    if (MultiByteToWideChar(932, 0, kQuestionCaption, -1, questionCaption,
                            sizeof questionCaption / sizeof questionCaption[0]) == 0)
        questionCaption[0] = L'\0';
    return MessageBoxW(dialogOwner, boxText, questionCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Where the last character of text[0, n) starts. The walk goes from the
// front, so that the second byte of a double-byte character is never taken
// for a character of its own.
DWORD lastCharacter(const char *text, DWORD n) {
    DWORD at = 0;
    DWORD last = 0;
    while (at < n) {
        last = at;
        at += IsDBCSLeadByte(static_cast<BYTE>(text[at])) && at + 1 < n ? 2 : 1;
    }
    return last;
}

// Whether the character text[at, n) ends a system message: a line break, a
// space, a full stop, or on a Japanese system the ideographic full stop
// "。" (Shift-JIS 81 42).
bool endsMessage(const char *text, DWORD at, DWORD n) {
    if (n - at == 1) return std::strchr("\r\n. ", text[at]) != nullptr;
    return n - at == 2 && GetACP() == 932 && text[at] == '\x81' && text[at + 1] == '\x42';
}

// The system's text for a GetLastError code, in the ANSI code page, without
// the full stop and line break it ends with, as it goes inside a sentence;
// null when the system has none.
const char *systemErrorText(DWORD code) {
    static char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    for (DWORD last; n > 0 && endsMessage(text, last = lastCharacter(text, n), n);)
        n = last;
    if (n == 0) return nullptr;
    text[n] = '\0';
    return text;
}

// The failure's box text: the file on its own line, then the sentence. Returns
// false when it cannot be shown.
bool composeFailure(const char *path, UINT sentencePage, const char *sentence) {
    int used = 0;
    if (path[0] != '\0') {
        used = appendConverted(0, CP_ACP, path);
        if (used >= 0) used = appendConverted(used, CP_ACP, "\n\n");
    }
    if (used >= 0) used = appendConverted(used, sentencePage, sentence);
    return used >= 0;
}

void openReadme() {
    ShellExecuteA(nullptr, nullptr, "readme.htm", nullptr, nullptr, SW_SHOWNORMAL);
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

} // namespace

void setDialogOwner(HWND owner) {
    dialogOwner = owner;
}

const JobPlatform &win32Platform() {
    return platform;
}

void showJobFailure(const JobReport &report) {
    const char *errorText = nullptr;
    if (report.outcome == JobSaveFailed && saveFailure.systemError != 0)
        errorText = systemErrorText(static_cast<DWORD>(saveFailure.systemError));
    const char *path = failedPath(report);
    char sentence[kJobMessageMax];
    if (!formatFailureSentence(report, uiLanguage, errorText, sentence, sizeof sentence)) return;
    bool composed = uiLanguage == kLanguageJapanese && composeFailure(path, 932, sentence);
    // English, or Japanese on a system without code page 932, where the
    // English sentence says the same.
    if (!composed) {
        formatFailureSentence(report, kLanguageEnglish, errorText, sentence, sizeof sentence);
        composed = composeFailure(path, CP_ACP, sentence);
    }
    if (composed) MessageBoxW(dialogOwner, boxText, L"NOTEFLIP", MB_OK | MB_ICONERROR);
}
