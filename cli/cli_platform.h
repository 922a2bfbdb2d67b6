// The command-line program's side of the job: its dialogs on the terminal.
#pragma once

#include "job/job_platform.h"

// Set by -y: every question is answered Yes without reading a line.
extern bool cliAnswerYes;

// The locale's name: the first non-empty of LC_ALL, LC_MESSAGES and LANG, or null.
const char *cliLocaleName();

const JobPlatform &cliPlatform();
