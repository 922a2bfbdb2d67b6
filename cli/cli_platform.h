// The command-line program's side of the job: its dialogs on the terminal.
#pragma once

#include "job/job_platform.h"
#include "store/song_store.h"

// How the overwrite question is answered: asked (the plain way), or answered
// without a word by -y or -n.
enum CliAnswer { CliAsk = 0, CliAnswerYes, CliAnswerNo };
extern int cliAnswer;

// In a worker of a batch: a question is not asked but answered No, and
// cliQuestionDeferred says that one came, for the program that started the
// worker to ask it in the files' order.
extern bool cliDeferQuestions;
extern bool cliQuestionDeferred;

// Set when the line read for a path was the start of a song: the user
// redirected a song where a path was expected.
extern bool cliInputHeldSong;

const JobPlatform &cliPlatform();

// Before the process's first job: asks the system to back the song store
// with one large page where it can, when the song at songPath (null: a
// stream) is large, so that a song that fills the store costs one page fault
// instead of 512.
void adviseStoreMemory(SongStore &store, const char *songPath);
