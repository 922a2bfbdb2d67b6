/*
 * Formats a text into a string sized beforehand, then trims it to the length written.
 */
#include "shell/shown.h"

#include "job/job_messages.h"
#include "job/shown_name.h"

#include <cstring>

std::string shown(const char *text) {
    size_t length = std::strlen(text);
    // The limit is applied in size_t, before the narrowing to int.
    int longest = static_cast<int>(length < kJobMessageMax ? length : kJobMessageMax);
    std::string into(static_cast<size_t>(shownRoom(longest)), '\0');
    int written = formatShownName(text, shownEncoding(), &into[0], static_cast<int>(into.size()));
    into.resize(static_cast<size_t>(written));
    return into;
}
