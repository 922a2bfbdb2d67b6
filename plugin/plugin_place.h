// Where the plugin finds the user's NOTEMAP.DAT: in the user's configuration
// folder, as noteflip and noteflip-live do (a DAW's folder is no place of
// the user's). On Windows, %APPDATA%\noteflip\.
#pragma once

// False when no such folder can be told or the path does not fit.
bool userNoteMapPath(char *path, int size);

// The text of the map file at path, without a byte order mark, into text.
// False when it cannot be read whole into size bytes with its NUL.
bool readMapText(const char *path, char *text, int size);
