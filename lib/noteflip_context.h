// What a noteflip_context holds, for the faces built with the library in
// this tree (the WebAssembly module draws the song its context loaded).
// Programs using the library see the context only through noteflip.h.
#pragma once

#include "job/job.h"
#include "job/job_messages.h"
#include "job/shown_name.h"
#include "maps/map_show.h"

struct noteflip_context {
    FlipContext flip;
    unsigned char data[kStoreCapacity]; // the last flipped song
    unsigned char mapImage[kNoteMapSize];
    bool mapRead; // mapImage holds the map noteflip_map_read last read
    int language; // a kLanguage..., for the done line and problems' reasons
    char line[kJobMessageMax];
    char shownLine[shownRoom(kJobMessageMax)];
    // A file job's: all its lines, and the question put to its caller.
    char fileLines[2 * shownRoom(kJobMessageMax)];
    char question[shownRoom(kJobMessageMax)];
    char problemText[kJobMessageMax];
    char problemReason[kJobMessageMax];
    char shownProblem[2][shownRoom(kJobMessageMax)];
    char description[kMapShowMax];
};
