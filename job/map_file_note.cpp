// The note the programs give about a NOTEMAP.DAT they read byte by byte that
// is not the 4,096 bytes a binary map is.
#include "job/job_messages.h"

#include "maps/map_file.h"
#include "mirror/note_map.h"
#include "texts/numbers.h"

#include <cstdio>

bool formatNoteMapFileNote(int kind, long length, char *text, int size) {
    char full[kGroupedMax];
    groupDigits(kNoteMapSize, full);
    if (kind == NoteMapLong) {
        std::snprintf(text, size, "%s is longer than %s bytes: the bytes past them are ignored",
                      kNoteMapFileName, full);
        return true;
    }
    if (kind != NoteMapShort) {
        if (size > 0) text[0] = '\0';
        return false;
    }
    char read[kGroupedMax];
    groupDigits(length, read);
    std::snprintf(text, size, "%s is %s %s, not %s: the entries past them are the built-in ones",
                  kNoteMapFileName, read, length == 1 ? "byte" : "bytes", full);
    return true;
}
