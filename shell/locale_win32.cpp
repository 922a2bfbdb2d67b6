// The console's encoding on Windows: the programs hold names in UTF-8 and
// notemap sets the console to it.
#include "job/shown_name.h"
#include "shell/shown.h"

int shownEncoding() {
    return ShownUtf8;
}
