/*
 * Stands in for the dialogs and folder lookup a job uses, answering from dialogScript and
 * recording the calls there. A test calls useDialogScript or startScriptedJob first, then fills in
 * the script, since both reset it.
 */
#include "testing/scripted_platform.h"

#include "job/job.h"
#include "testing/song_bytes.h"

#include <cstring>

DialogScript dialogScript;

namespace {

bool chooseInputFile(char *path, int size) {
    ++dialogScript.chooserCalls;
    if (dialogScript.chooserCancels) return false;
    std::strncpy(path, dialogScript.chosenPath.c_str(), static_cast<size_t>(size) - 1);
    path[size - 1] = '\0';
    return true;
}

bool askYesNo(void *, const char *outputPath, const char *message, int language) {
    // The index is taken before the question is recorded, so the first question gets answers[0].
    // The answer is read after whileAsking has run.
    size_t asked = dialogScript.questions.size();
    dialogScript.questions.push_back(std::string(outputPath) + message);
    dialogScript.questionLanguages.push_back(language);
    if (dialogScript.whileAsking) dialogScript.whileAsking();
    return asked < dialogScript.answers.size() && dialogScript.answers[asked];
}

void openReadme() {
    ++dialogScript.readmeCalls;
}

int detectUiLanguage() {
    return dialogScript.language;
}

bool noteMapFolder(char *folder, int size) {
    // A length equal to size is refused as well, because the terminating zero needs a byte.
    if (dialogScript.folder.empty() || dialogScript.folder.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(folder, dialogScript.folder.c_str(), dialogScript.folder.size() + 1);
    return true;
}

const JobPlatform kScriptedPlatform = {chooseInputFile, askYesNo, openReadme, detectUiLanguage,
                                       noteMapFolder};

} // namespace

void useDialogScript() {
    dialogScript = DialogScript();
    startFlipContext(flip);
    flip.options = JobOptions{};
    setJobPlatform(flip, &kScriptedPlatform);
}

std::string startScriptedJob() {
    useDialogScript();
    prepareJob(flip);
    std::string folder = testFolder();
    // Set after useDialogScript, which would clear it.
    dialogScript.folder = folder + "/program/";
    return folder;
}
