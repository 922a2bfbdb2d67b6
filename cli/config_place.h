// Where the programs look for NOTEMAP.DAT on Linux and macOS: beside the
// program first, then in the user's configuration folder,
// $XDG_CONFIG_HOME/noteflip/, or ~/.config/noteflip/ when that is not set.
#pragma once

// The folder of the running program, with its trailing '/'. False when it
// cannot be told or does not fit.
bool programFolder(char *folder, int size);

// The folder, with its trailing '/', into folder. False when neither
// XDG_CONFIG_HOME (an absolute path) nor HOME says, or the path does not fit.
bool userConfigFolder(char *folder, int size);

// The folder NOTEMAP.DAT is read from: beside the program when one is there,
// else the user's configuration folder when one is there (found is then
// true), else the program's folder, which holds none. False when no folder
// can be told.
bool noteMapFolder(char *folder, int size, bool &found);

// Creates the folder and the ones above it that are missing. False with errno
// set when one cannot be made.
bool makeFolders(const char *folder);
