// Test helper: writes the texts of every visible top-level window whose title
// is TITLE, with the texts of its child windows, as UTF-8 to OUTPUT, one per
// line:
//
//   window<TAB>title<TAB>owner's title
//   child<TAB>class<TAB>text
//
// Usage: dialog_texts.exe OUTPUT TITLE
// Exit status 0 when such a window was found, 1 when none, 2 for bad usage.
// Line breaks inside a text are written as \r and \n, so a test can tell them.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <shellapi.h>

namespace {

std::FILE *output;
wchar_t wantedTitle[256];
int found;

void putUtf8(const wchar_t *text) {
    char bytes[8192];
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
    if (n <= 0) return;
    for (const char *p = bytes; *p; ++p) {
        if (*p == '\r')
            std::fputs("\\r", output);
        else if (*p == '\n')
            std::fputs("\\n", output);
        else
            std::fputc(*p, output);
    }
}

// WM_GETTEXT, not GetWindowText: the latter does not read another process's
// controls.
void windowText(HWND window, wchar_t *text, int size) {
    text[0] = L'\0';
    SendMessageTimeoutW(window, WM_GETTEXT, static_cast<WPARAM>(size),
                        reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
}

BOOL CALLBACK writeChild(HWND child, LPARAM) {
    wchar_t className[128];
    wchar_t text[4096];
    GetClassNameW(child, className, 128);
    windowText(child, text, 4096);
    std::fputs("child\t", output);
    putUtf8(className);
    std::fputs("\t", output);
    putUtf8(text);
    std::fputs("\n", output);
    return TRUE;
}

BOOL CALLBACK writeWindow(HWND window, LPARAM) {
    if (!IsWindowVisible(window)) return TRUE;
    wchar_t title[256];
    windowText(window, title, 256);
    if (std::wcscmp(title, wantedTitle) != 0) return TRUE;
    ++found;
    // The owner's title tells which window the dialog belongs to.
    wchar_t owner[256] = L"";
    HWND ownerWindow = GetWindow(window, GW_OWNER);
    if (ownerWindow) windowText(ownerWindow, owner, 256);
    std::fputs("window\t", output);
    putUtf8(title);
    std::fputs("\t", output);
    putUtf8(owner);
    std::fputs("\n", output);
    EnumChildWindows(window, writeChild, 0);
    return TRUE;
}

} // namespace

// The arguments are read as Unicode: a Japanese title survives only there,
// not in the ANSI code page of an English system.
int main() {
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3 || std::wcslen(argv[2]) >= 256) return 2;
    std::wcscpy(wantedTitle, argv[2]);
    output = _wfopen(argv[1], L"wb");
    if (!output) return 2;
    EnumWindows(writeWindow, 0);
    std::fclose(output);
    return found > 0 ? 0 : 1;
}
