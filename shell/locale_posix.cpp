// The terminal's encoding on Linux and macOS, from the locale.
#include "shell/locale_posix.h"

#include "job/shown_name.h"
#include "shell/shown.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

const char *localeName() {
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char *variable : names) {
        const char *value = std::getenv(variable);
        if (value && value[0] != '\0') return value;
    }
    return nullptr;
}

const char *terminalEncoding() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) return nl_langinfo(CODESET);
    const char *name = localeName();
    const char *dot = name ? std::strchr(name, '.') : nullptr;
    static char codeset[32];
    if (!dot) return "UTF-8";
    std::snprintf(codeset, sizeof codeset, "%s", dot + 1);
    char *at = std::strchr(codeset, '@');
    if (at) *at = '\0';
    return codeset;
}

namespace {

bool namesUtf8(const char *codeset) {
    const char *forms[] = {"UTF-8", "utf-8", "UTF8", "utf8"};
    for (const char *form : forms)
        if (std::strcmp(codeset, form) == 0) return true;
    return false;
}

} // namespace

// Any encoding but UTF-8 is taken for ASCII: the bytes from 0x80 up are not
// known to show as characters there, and in the ISO 8859 ones some are
// controls.
int shownEncoding() {
    static int encoding = namesUtf8(terminalEncoding()) ? ShownUtf8 : ShownAscii;
    return encoding;
}
