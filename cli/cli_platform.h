// The command-line program's side of the job: its dialogs on the terminal.
#pragma once

#include "job/job_platform.h"
#include "store/song_store.h"

// How the overwrite question is answered: asked (the plain way), or answered
// without a word by -y or -n.
enum CliAnswer { CliAsk = 0, CliAnswerYes, CliAnswerNo };
extern int cliAnswer;

// Set when the line read for a path was the start of a song: the user
// redirected a song where a path was expected.
extern bool cliInputHeldSong;

const JobPlatform &cliPlatform();

// The same for a job of a batch run before its turn: the question is not
// asked but answered No (the job ends declined while cliAnswer is CliAsk),
// to be asked at the job's turn, in the order of the files.
const JobPlatform &cliBatchPlatform();

// Before the process's first job: asks the system to back the song store
// with one large page where it can, when the song at songPath (null: a
// stream) is large, so that a song that fills the store costs one page fault
// instead of 512.
void adviseStoreMemory(SongStore &store, const char *songPath);
