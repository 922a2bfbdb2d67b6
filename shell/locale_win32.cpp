// The console's encoding on Windows: names come in the system's code page,
// which the console shows, or in UTF-8 where the console is set to it.
#include "job/shown_name.h"
#include "shell/shown.h"

#include <windows.h>

int shownEncoding() {
    static int encoding = GetConsoleOutputCP() == CP_UTF8 ? ShownUtf8 : ShownCodePage;
    return encoding;
}
