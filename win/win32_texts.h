// The words of NOTEFLIP.EXE's own boxes, for what only it meets: a file
// dropped on it that is no song to flip, a read-only output, and the
// question when the output is the song itself. In UTF-8, English and
// Japanese side by side; the job's own texts are in job/job_texts.h.
#pragma once

enum WindowsText {
    WindowsTextSelfReplace, // before the question's message when the output is the input
    WindowsTextFolder,      // a folder was dropped, whatever its name
    WindowsTextEmpty,       // the song's file holds no byte
    WindowsTextNotMidName,  // a name such as song.kar, passed over by the name rule
    WindowsTextReadOnly,    // the output is marked read-only
    WindowsTextCount,
};

// The text in language (a kLanguage... of job_texts.h).
const char *windowsText(int which, int language);
