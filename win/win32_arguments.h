// The files NOTEFLIP.EXE is given: its command line, read in UTF-16 and kept
// as UTF-8 arguments for the job.
//
// Windows hands every file dropped on the program to it in one command line,
// each path in quotes when it holds a space. One argument is kept as the
// whole text after the program's name, exactly as the ANSI command line gave
// it before (the job strips its quotes); so is a text without quotes that
// names an existing file, such as an unquoted path with spaces typed at a
// prompt. Any other text of several arguments is split by the system's own
// rule (CommandLineToArgvW) into one job for each, in the order given.
#pragma once

// Reads commandLine, as GetCommandLineW gives it with the program's name
// first.
void keepJobArguments(const wchar_t *commandLine);

// How many jobs to run: at least 1, since an empty command line is one job
// that asks with the open-file dialog.
int jobArgumentCount();

// The argument of job i, in UTF-8. An argument too long for the job is kept
// long enough that the job still sees it is too long.
const char *jobArgument(int i);
