// The job's dialogs on Win32: the open-file dialog, the overwrite question,
// the readme through the shell, the system's language and the executable's
// folder.
#pragma once

#include "job/job_platform.h"

#include <windows.h>

// The window that owns the dialogs: the main window, once it exists.
void setDialogOwner(HWND owner);

const JobPlatform &win32Platform();
