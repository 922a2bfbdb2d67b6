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

// For a job that ended in a failed load, save or note map, or a path too
// long: one error box owned by the main window, captioned "NOTEFLIP", that
// names the file and says why, in language (the job's). Returns when it is
// closed; shows nothing for any other outcome.
void showJobFailure(const JobReport &report, int language);
