// The job's dialogs on Win32: the open-file dialog, the overwrite question,
// the readme through the shell, the system's language and the executable's
// folder; and the box that tells a failed job.
#pragma once

#include "job/job.h"
#include "job/job_platform.h"

#include <windows.h>

// The window that owns the dialogs: the main window, once it exists.
void setDialogOwner(HWND owner);

const JobPlatform &win32Platform();

// The song of the job the question is asked for (the job's report keeps it):
// when the output is that very file, the question says so.
void setQuestionSong(const char *inputPath);

// For a job that ended in a failed load, save or note map, or a path too
// long, and for a dropped file whose name is no .mid name: one error box
// owned by the main window, captioned "NOTEFLIP", that names the file and
// says why, in language (the job's): an empty file as empty, a read-only
// output as read-only. Returns when it is closed; shows nothing for any
// other outcome.
void showJobFailure(const JobReport &report, int language);

// For an argument that names a folder (with a song's name or without): the
// error box that says it is a folder, not a song, and true; false for any
// other argument, which is the job's.
bool tellDroppedFolder(const char *argument, int language);
