#include "job/song_name.h"

#include <cstring>

const char *unquotedName(const char *argument, size_t &length) {
    if (length == 0 || argument[0] != '"') return argument;
    length = length >= 2 ? length - 2 : 0;
    return argument + 1;
}

// The rule is narrow on purpose, not tidied: it looks at two characters only, the dot four
// from the end and the middle letter of the extension, so .mid in any case
// passes, and so do .bin and .zip, which are loaded and refused by the
// song's own header when they are not songs; .kar and .rmi are passed over,
// and a longer extension such as .midi opens the readme. Users have
// scripts and habits built on exactly this, so every shell keeps it.
SongNameShape songNameShape(const char *name, size_t length) {
    if (length <= 4) return SongNameTooShort;
    if (name[length - 4] != '.') return SongNameNoExtension;
    if (name[length - 2] != 'i' && name[length - 2] != 'I') return SongNameNotSong;
    return SongNameSong;
}

bool formOutputName(const char *name, char *output, size_t room) {
    size_t length = std::strlen(name);
    if (length >= room) return false;
    std::memmove(output, name, length + 1);
    if (length > 4) std::memcpy(output + length - 3, "MID", 3);
    return true;
}
