#include "shell/shown.h"

#include "job/job_messages.h"
#include "job/shown_name.h"

namespace {

// The longest line told: every name in it is in one of these.
char shownTexts[4][shownRoom(kJobMessageMax)];
int nextShown;

} // namespace

const char *shown(const char *text) {
    char *into = shownTexts[nextShown];
    nextShown = (nextShown + 1) % 4;
    formatShownName(text, shownEncoding(), into, static_cast<int>(sizeof shownTexts[0]));
    return into;
}
