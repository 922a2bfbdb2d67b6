// Names in the programs' lines, shown as job/shown_name.h has them for the
// encoding the lines are read in, so that a file's name can neither drive
// the terminal nor break a line in two.
#pragma once

#include <string>

// The encoding of the programs' lines (a ShownEncoding), worked out once.
int shownEncoding();

// text as shown, in a string of its own: it lives as long as the string does,
// so a line may show as many names as it likes, on any thread. A text longer
// than the longest line told is cut where that line would be.
std::string shown(const char *text);
