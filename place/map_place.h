// Where the programs find NOTEMAP.DAT by themselves, and where notemap makes
// it. On Windows: the folder that holds the program. On Linux and macOS:
// beside the program when one is there, else the user's configuration folder,
// $XDG_CONFIG_HOME/noteflip/ (~/.config/noteflip/ when that is not set),
// which is where notemap makes it. One source per platform behind this header.
#pragma once

// The longest folder these functions tell, its separator and NUL included.
constexpr int kPlaceMax = 4096;

// The folder of the running program, with its trailing separator. False when
// it cannot be told or does not fit.
bool programFolder(char *folder, int size);

// The folder NOTEMAP.DAT is read from: where one is there (found is then
// true), else the program's folder, which holds none. False when no folder
// can be told or it does not fit.
bool noteMapFolder(char *folder, int size, bool &found);

// The path of the NOTEMAP.DAT the programs read, when one is there. False
// when there is none (the built-in map is used).
bool noteMapInUse(char *path, int size);

// Whether the file at path is named NOTEMAP.DAT, as the programs would look
// for it (in any letter case on Windows, whose file names ignore it).
bool namesNoteMapFile(const char *path);

// The user's own NOTEMAP.DAT, whether it is there or not: in the user's
// configuration folder ($XDG_CONFIG_HOME/noteflip/ or ~/.config/noteflip/;
// %APPDATA%\noteflip\ on Windows). For the plugins, whose program is a DAW
// and whose folder is no place of the user's. False when no such folder can
// be told or the path does not fit.
bool userNoteMapPath(char *path, int size);

enum MapHomeResult {
    MapHomeOk = 0,
    MapHomeNoProgram, // the program's folder cannot be told
    MapHomeNoUser,    // neither XDG_CONFIG_HOME nor HOME says where the user's folder is
    MapHomeNotMade,   // the user's folder is missing and cannot be made (errno says why)
};

// The folder notemap makes NOTEMAP.DAT in when no other file is named, with
// its trailing separator: made when it is missing. Returns a MapHomeResult;
// folder holds the folder (also when it could not be made).
int noteMapHome(char *folder, int size);
