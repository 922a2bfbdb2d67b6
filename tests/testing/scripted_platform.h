// A JobPlatform driven by a script: the answers the dialogs give, and a record
// of what the job asked.
#pragma once

#include "job/job_platform.h"
#include "testing/test_context.h"

#include <functional>
#include <string>
#include <vector>

struct DialogScript {
    // The open-file dialog: cancelled, or the path it returns.
    bool chooserCancels = true;
    std::string chosenPath;
    // The answers to the overwrite question, in order; No once they run out.
    std::vector<bool> answers;
    // What happens while the question is up (another program at work), if anything.
    std::function<void()> whileAsking;
    int language = 0;
    // The folder NOTEMAP.DAT is read from; none when empty.
    std::string folder;

    // What happened.
    int chooserCalls = 0;
    int readmeCalls = 0;
    std::vector<std::string> questions; // output path + message, as the job asked
    std::vector<int> questionLanguages; // the language each was asked in
};

extern DialogScript dialogScript;

// Resets the script and the process state, and makes the job use the script.
void useDialogScript();

// useDialogScript, then the job's preparation, and a fresh folder for the
// test's files, whose "program/" subfolder the job takes for the executable's
// (with no NOTEMAP.DAT there, the defaults apply). Returns the folder.
std::string startScriptedJob();
