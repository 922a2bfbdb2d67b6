#include "shell/shown.h"

#include "job/job_messages.h"
#include "job/shown_name.h"

#include <cstring>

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

std::string shownCopy(const char *text) {
    std::string into(static_cast<size_t>(shownRoom(static_cast<int>(std::strlen(text)))), '\0');
    int length = formatShownName(text, shownEncoding(), &into[0], static_cast<int>(into.size()));
    into.resize(static_cast<size_t>(length));
    return into;
}
