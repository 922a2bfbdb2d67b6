// What the job needs from the platform it runs on: its dialogs, the system's
// language and the folder of NOTEMAP.DAT. Each program that runs the job
// fills one in; tests script one.
#pragma once

struct JobPlatform {
    // The open-file dialog. Returns true with the chosen path in path (at most
    // size-1 characters and a NUL), false when the user cancels.
    bool (*chooseInputFile)(char *path, int size);

    // The overwrite question: the output path followed by message, the job's
    // question in language (a kLanguage... of job_texts.h), in UTF-8. user is
    // the pointer given to setJobPlatform, for a platform whose answer
    // belongs to one caller. Returns true for Yes.
    bool (*askYesNo)(void *user, const char *outputPath, const char *message, int language);

    // Opens the program's "readme.htm" with the platform's document opener:
    // the one beside the program where the platform can tell that folder,
    // else the one in the current folder (a platform without an opener may
    // open nothing and tell the name's problem after the job). The outcome is
    // not reported.
    void (*openReadme)();

    // 1 when the system's language is Japanese, else 0.
    int (*detectUiLanguage)();

    // The folder NOTEMAP.DAT is read from, with its trailing separator (the
    // place/ folder tells each program's). Returns false when it cannot be
    // told or does not fit in size.
    bool (*noteMapFolder)(char *folder, int size);
};

struct FlipContext;

// The platform the context's jobs use from now on, and what its question is
// handed (user). The context keeps both pointers.
void setJobPlatform(FlipContext &ctx, const JobPlatform *platform, void *user = nullptr);
