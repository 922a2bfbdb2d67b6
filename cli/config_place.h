// Where an installed program keeps the user's note map on Linux and macOS:
// $XDG_CONFIG_HOME/noteflip/, or ~/.config/noteflip/ when that is not set.
#pragma once

// The folder, with its trailing '/', into folder. False when neither
// XDG_CONFIG_HOME (an absolute path) nor HOME says, or the path does not fit.
bool userConfigFolder(char *folder, int size);

// Creates the folder and the ones above it that are missing. False with errno
// set when one cannot be made.
bool makeFolders(const char *folder);
