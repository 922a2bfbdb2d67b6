// The texts of NOTEFLIP.EXE's message boxes.
#include "win/win32_boxes.h"

#include "job/job.h"
#include "job/job_messages.h"
#include "job/job_texts.h"
#include "replace/win32_paths.h"

#include <cwchar>
#include <windows.h>

namespace {

// The whole output path, a line break every few characters at worst, and
// the longest message.
wchar_t text[2 * kWidePathRoom + kJobMessageMax];
int used;

constexpr int kRoom = static_cast<int>(sizeof text / sizeof text[0]);

bool append(const wchar_t *part, int length) {
    if (used < 0 || length >= kRoom - used) {
        used = -1;
        return false;
    }
    std::wmemcpy(text + used, part, static_cast<size_t>(length));
    used += length;
    text[used] = L'\0';
    return true;
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Where to end the line that holds rest[0, fit): after the last separator in
// its last two thirds, else at fit, never between the two halves of a
// character outside the Basic Multilingual Plane.
int lineEnd(const wchar_t *rest, int fit) {
    for (int at = fit; at > fit / 3; --at)
        if (isSeparator(rest[at - 1])) return at;
    if (fit > 1 && IS_HIGH_SURROGATE(rest[fit - 1])) return fit - 1;
    return fit;
}

// The widest line of a path, in pixels of the font selected into context:
// 34 of the font's average characters, as dialogs measure them (the mean of
// the 52 letters). Wine's message box keeps its text within a fixed width,
// about 37 of them, breaking a longer line again where it can and clipping
// what it cannot; Windows' boxes are wider. Never more than half the screen.
int lineLimit(HDC context) {
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int half = GetSystemMetrics(SM_CXSCREEN) / 2;
    SIZE extent;
    if (!GetTextExtentPoint32W(context, letters, 52, &extent)) return half;
    int limit = 34 * ((extent.cx / 26 + 1) / 2);
    return limit < half ? limit : half;
}

// The boxes' font, as the system's message boxes use it; null when unknown.
HFONT messageFont() {
    NONCLIENTMETRICSW metrics;
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// Appends wide[0, length): on one line when it is no wider than half the
// screen in the device context's font, as any box shows it; else broken into
// lines no wider than lineLimit.
bool appendWrapped(HDC context, const wchar_t *wide, int length) {
    SIZE whole;
    if (!GetTextExtentPoint32W(context, wide, length, &whole) ||
        whole.cx <= GetSystemMetrics(SM_CXSCREEN) / 2)
        return append(wide, length);
    int limit = lineLimit(context);
    while (length > 0) {
        int fit = 0;
        SIZE extent;
        if (!GetTextExtentExPointW(context, wide, length, limit, &fit, nullptr, &extent))
            return append(wide, length);
        if (fit >= length) return append(wide, length);
        int end = lineEnd(wide, fit < 1 ? 1 : fit);
        if (!append(wide, end) || !append(L"\n", 1)) return false;
        wide += end;
        length -= end;
    }
    return true;
}

} // namespace

void startBoxText() {
    used = 0;
    text[0] = L'\0';
}

bool appendBoxPath(const char *path) {
    static wchar_t wide[kWidePathRoom];
    int length = wideText(path, wide, kWidePathRoom);
    if (length < 0) {
        used = -1;
        return false;
    }
    HDC context = GetDC(nullptr);
    HFONT font = context ? messageFont() : nullptr;
    if (!font) {
        if (context) ReleaseDC(nullptr, context);
        return append(wide, length); // unmeasured, but whole
    }
    HGDIOBJ previous = SelectObject(context, font);
    bool appended = appendWrapped(context, wide, length);
    SelectObject(context, previous);
    DeleteObject(font);
    ReleaseDC(nullptr, context);
    return appended;
}

bool appendBoxText(const char *part) {
    if (used < 0) return false;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, part, -1, text + used, kRoom - used);
    if (n <= 0) {
        used = -1;
        return false;
    }
    used += n - 1; // n counts the NUL
    return true;
}

const wchar_t *boxText() {
    return text;
}

const char *systemErrorText(unsigned long code, int language) {
    static wchar_t wide[512];
    static char bytes[1024];
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    WORD wanted = language == kLanguageJapanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)
                                                : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    DWORD n = FormatMessageW(flags, nullptr, code, wanted, wide, 512, nullptr);
    if (n == 0) n = FormatMessageW(flags, nullptr, code, 0, wide, 512, nullptr);
    // Without the line break, the spaces and the full stop ("." or "。") the
    // system ends its text with.
    while (n > 0 && std::wcschr(L"\r\n .\x3002", wide[n - 1]) != nullptr)
        --n;
    if (n == 0) return nullptr;
    wide[n] = L'\0';
    // A text that does not convert whole is not shown half.
    int m = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, bytes, sizeof bytes,
                                nullptr, nullptr);
    return m > 0 ? bytes : nullptr;
}
