#include "job/job_lines.h"

#include "texts/languages.h"

#include <cstdio>
#include <cstring>

const char kKeptAnsweredNo[] = "answered No";
const char kSkippedNotSong[] = "not a .mid name";
// Said after the output's name when it is a symbolic link, so that the
// question names what will be replaced: the link, not the file it names.
const char kLinkNoteEnglish[] =
    " (a symbolic link: the link is replaced, the file it names is left as it is)";
// "A symbolic link. What is replaced is the link; the file it points to stays
// as it is."
const char kLinkNoteJapanese[] =
    "（シンボリックリンクです。置き換えるのはリンクで、リンク先のファイルはそのまま残ります）";

const char *linkNote(int language) {
    return language == kLanguageJapanese ? kLinkNoteJapanese : kLinkNoteEnglish;
}

const char kLinkReplaced[] = "; a symbolic link was replaced, not the file it named";

void formatSkipped(const char *name, const char *reason, char *text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s: skipped (%s)", name, reason);
}

void formatKept(const char *name, const char *reason, char *text, int size) {
    std::snprintf(text, static_cast<size_t>(size), "%s: kept (%s)", name, reason);
}

void formatFolderNotSynced(const char *output, int error, char *text, int size) {
    if (size <= 0) return;
    text[0] = '\0';
    if (error == 0) return;
    std::snprintf(text, static_cast<size_t>(size),
                  "%s: saved, but its folder could not be synced: %s (until it is, a crash may "
                  "bring the old file back)",
                  output, std::strerror(error));
}
