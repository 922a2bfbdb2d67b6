// The names the job takes as songs, and the name it saves each one under.
// Every shell asks these functions; none keeps a copy of the rules.
#pragma once

#include <cstddef>

// What the shape of a name says the job does with it.
enum SongNameShape {
    SongNameTooShort,    // four characters or fewer: nothing to do
    SongNameNoExtension, // no dot four characters from the end: the readme is opened
    SongNameNotSong,     // an extension whose middle letter is not i or I: nothing to do
    SongNameSong,        // a name the job loads as a song
};

// The quote rule for an argument handed over as the platform gives it: a
// leading double quote is dropped together with the last character, taken
// to be the closing quote. Returns where the name starts in argument; length
// is its length in, the name's length out.
const char *unquotedName(const char *argument, size_t &length);

// The shape of the name of length characters at name.
SongNameShape songNameShape(const char *name, size_t length);

// The output name: name with its last three characters, the extension of a
// song's name, replaced by "MID"; a name too short to be a song's is copied
// as it is. output may be name itself. False when the result and its NUL do
// not fit in room.
bool formOutputName(const char *name, char *output, size_t room);
