// How a failed job is told to the user, in one line that every shell shows
// the same way: the command line after "noteflip: ", the web page in place of
// the song, the package as an Error's message.
#pragma once

#include "job/job.h"

// Room for the longest line: two paths and a sentence.
constexpr int kJobMessageMax = 2 * kMaxPath + 256;

// The line for a job that ended in JobLoadFailed, JobSaveFailed, JobMapFailed
// or JobPathTooLong, such as "song.mid: not a Standard MIDI File (no MThd
// header)", into text (always NUL-terminated). Returns false, with text
// empty, for an outcome that is no failure.
bool formatJobFailure(const JobReport &report, char *text, int size);

// The reason a load failed, such as "more than 32 tracks (40)", without the path.
void formatLoadFailure(int loadResult, char *text, int size);

// The reason a save failed, such as "could not save: write failed: No space
// left on device", without the path.
void formatSaveFailure(char *text, int size);
