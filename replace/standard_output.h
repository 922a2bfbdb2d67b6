// Writing the song to standard output instead of replacing a file: the
// bytes go down the pipe as they are written, nothing is synced or renamed.
#pragma once

// From now on a replacement writes to standard output: the target's path is
// not looked at.
void replaceIntoStandardOutput();

// Whether replacements write to standard output.
bool replacingStandardOutput();
