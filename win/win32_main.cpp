// NOTEFLIP.EXE: the process entry, the title window with its banner, the
// message loop whose idle work runs the job once the application is active,
// and the close sequence.
#include "job/job.h"
#include "job/job_messages.h"
#include "res/resource.h"
#include "shell/shell_lines.h"
#include "texts/languages.h"
#include "win/win32_arguments.h"
#include "win/win32_dialogs.h"

#include <cstring>
#include <windows.h>

namespace {

// Bitmap handles by slot number, 0 meaning free. Slots 0 and 1 are never
// handed out, so slot 0 can stand for "no image".
constexpr int kImageSlotCount = 1024;
constexpr int kFirstImageSlot = 2;
HBITMAP ImageSlots[kImageSlotCount];

constexpr int kBannerWidth = 256;
constexpr int kBannerHeight = 48;
// The copy covers a whole 640 x 480 screen's worth; the client area clips it.
constexpr int kDrawWidth = 639;
constexpr int kDrawHeight = 479;

constexpr int kJobScene = 1;

// closeState: the window's own close request came first, then the images went.
constexpr int kRunning = 0;
constexpr int kCloseRequested = 1;
constexpr int kImagesReleased = 2;

const char kClassName[] = "DEFAULT";
const char kTitle[] = "NOTEFLIP";

HINSTANCE instance;
HWND mainWindow;
int bannerSlot;
bool appActivated;
int currentScene;
int closeState;

// Set while WM_PAINT draws, so that drawImage uses the paint's device context.
bool painting;
HDC paintContext;

int loadImage(int resourceNumber) {
    for (int slot = kFirstImageSlot; slot < kImageSlotCount; ++slot) {
        if (ImageSlots[slot] != nullptr) continue;
        // An image that cannot be loaded leaves its slot empty; the number is
        // still the caller's, and drawing it draws nothing.
        ImageSlots[slot] = LoadBitmapA(instance, MAKEINTRESOURCEA(resourceNumber));
        return slot;
    }
    return 0;
}

void drawImage(int slot) {
    HBITMAP image = ImageSlots[slot];
    if (image == nullptr) return;
    HDC target = painting ? paintContext : GetDC(mainWindow);
    if (target == nullptr) return;
    HDC source = CreateCompatibleDC(target);
    if (source != nullptr) {
        // A released image stays in its slot; selecting it fails, and then
        // nothing is copied rather than the memory context's empty bitmap.
        HGDIOBJ previous = SelectObject(source, image);
        if (previous != nullptr) {
            BitBlt(target, 0, 0, kDrawWidth, kDrawHeight, source, 0, 0, SRCCOPY);
            SelectObject(source, previous);
        }
        DeleteDC(source);
    }
    if (!painting) ReleaseDC(mainWindow, target);
}

// Deletes every loaded image once, and asks the window to close unless it is
// already closing on its own.
void releaseImagesAndClose() {
    if (closeState < kImagesReleased) {
        for (int slot = kFirstImageSlot; slot < kImageSlotCount; ++slot)
            if (ImageSlots[slot] != nullptr) DeleteObject(ImageSlots[slot]);
    }
    if (closeState == kRunning) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    closeState = kImagesReleased;
}

// The job of the process, once for each file it was given, in their order,
// under the banner. The close request it posts ends the idle work, which runs
// only while the queue is empty, so this runs once. A failure is told before
// the next file and before the window closes: with the file untouched, a
// silent close would look like success.
// The context every file's job runs on, in static storage: it is far too
// large for the stack.
FlipContext flip;
// The note map of the run, resolved for its first file and played for every
// one: the files of one run are flipped by one map.
RunNoteMap runMap;

void runJobScene() {
    bannerSlot = loadImage(IDB_BANNER);
    for (int i = 0; i < jobArgumentCount(); ++i) {
        // Each file on a context started afresh: nothing keeps what the
        // file before left in it.
        startFlipContext(flip);
        prepareJob(flip);
        // A map's box says where all its problems are listed in its own language.
        flip.options.mapProblemsListed = flip.language == kLanguageJapanese
                                             ? kNotemapListsProblemsJapanese
                                             : kNotemapListsProblems;
        if (i == 0) resolveRunNoteMap(flip, runMap);
        flip.options.runMap = &runMap;
        drawImage(bannerSlot);
        if (tellDroppedFolder(jobArgument(i), flip.language)) continue;
        showJobFailure(runJob(flip, jobArgument(i)), flip.language);
    }
    releaseImagesAndClose();
}

void runScene() {
    if (currentScene == kJobScene) runJobScene();
}

LRESULT paintWindow(HWND window) {
    PAINTSTRUCT paint;
    painting = true;
    paintContext = BeginPaint(window, &paint);
    if (paintContext != nullptr) drawImage(bannerSlot);
    EndPaint(window, &paint);
    painting = false;
    paintContext = nullptr;
    return 0;
}

LRESULT closeWindow(HWND window) {
    if (closeState == kRunning) closeState = kCloseRequested;
    if (closeState < kImagesReleased) releaseImagesAndClose();
    DestroyWindow(window);
    return 0;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: return paintWindow(window);
    case WM_ACTIVATEAPP:
        if (wParam) appActivated = true;
        return 0;
    case WM_CLOSE: return closeWindow(window);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_SYSKEYDOWN: return 0; // Alt+F4 does not close the window
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void registerWindowClass() {
    WNDCLASSA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.style = CS_BYTEALIGNWINDOW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAIN");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // No menu of this name exists, so the window has none.
    windowClass.lpszMenuName = kClassName;
    windowClass.lpszClassName = kClassName;
    // A failed registration shows up as a failed creation.
    RegisterClassA(&windowClass);
}

// The window is sized for the banner from the frame metrics alone; nothing
// measures the client area afterwards.
HWND createMainWindow() {
    int width = kBannerWidth + 2 * GetSystemMetrics(SM_CXBORDER);
    int height =
        kBannerHeight + 2 * GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION) + 4;
    int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    return CreateWindowExA(0, kClassName, kTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left,
                           top, width, height, nullptr, nullptr, instance, nullptr);
}

// Polls without ever waiting: each pass handles one message or does one step
// of idle work.
int runMessageLoop() {
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return 0;
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (appActivated && closeState == kRunning) {
            runScene();
        }
    }
}

} // namespace

// The command line is read in UTF-16 (win32_arguments.h): the ANSI one has
// lost every character outside the code page.
int WINAPI WinMain(HINSTANCE thisInstance, HINSTANCE, LPSTR, int showCommand) {
    instance = thisInstance;
    registerWindowClass();
    mainWindow = createMainWindow();
    if (mainWindow == nullptr) return 0;
    setDialogOwner(mainWindow);
    setQuestionSong(flip.report.inputPath);
    setJobPlatform(flip, &win32Platform());
    ShowWindow(mainWindow, showCommand);
    UpdateWindow(mainWindow);

    keepJobArguments(GetCommandLineW());
    for (int slot = kFirstImageSlot; slot < kImageSlotCount; ++slot)
        ImageSlots[slot] = nullptr;
    currentScene = kJobScene;
    runMessageLoop();
    return 0;
}
