// Names in the programs' lines, shown as job/shown_name.h has them for the
// encoding the lines are read in, so that a file's name can neither drive
// the terminal nor break a line in two.
#pragma once

#include <string>

// The encoding of the programs' lines (a ShownEncoding), worked out once.
int shownEncoding();

// text as shown, in one of four buffers used in turn: it stays valid until
// the fourth call after, so that a line can show an input and an output.
const char *shown(const char *text);

// text as shown, in a string of its own: for lines made on any thread.
std::string shownCopy(const char *text);
