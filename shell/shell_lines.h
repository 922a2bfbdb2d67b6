// What noteflip, notemap and noteflip-live do alike on a terminal: their exit
// statuses, the usage error, help and version written or failed, a line read
// from standard input, the yes/no answer and a map's problems told on
// standard error.
#pragma once

#include "maps/map_problems.h"

// The exit statuses every program's help documents.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Where the users of these programs (and of NOTEFLIP.EXE, which comes with
// notemap.exe) find every problem of a note map: the job options' mapProblemsListed.
constexpr char kNotemapListsProblems[] = "notemap check lists them";
// The same for a user who reads Japanese: "notemap check lists them all".
constexpr char kNotemapListsProblemsJapanese[] = "notemap check ですべて確認できます";

// The name the program's lines begin with ("noteflip"); main sets it first.
extern const char *shellProgram;

// "PROGRAM: TEXT 'ARGUMENT'" (without the argument when it is null) and the
// line that points to --help, on standard error. Returns kExitUsage.
int usageError(const char *text, const char *argument);

// After help or version went to standard output: kExitOk, or kExitFailed when
// the write failed (a full disk, a closed pipe), which is no success.
int printed();

// Reads one line of standard input into line, without its line end (\n or
// \r\n). A line too long for line is read to its end and tooLong is set.
// False at the end of input.
bool readLine(char *line, int size, bool &tooLong);

// The answer to the question just put on standard error: Yes only for y or
// yes in any case, white space around it cut; No for any other line, a line
// too long and the end of input. The prompt's line is ended where no typed
// answer ended it (the end of input, an answer from a pipe).
bool readYesNo();

// Every kept problem of the map at path as a line on standard error,
// "PROGRAM: " and then as formatMapProblem has it, and a last line that
// counts those not kept.
void printMapProblems(const MapProblems &problems, const char *path);
