/*
 * Splits a path by remembering the latest separator in one forward pass.
 */
#include "win/win32_paths.h"

#include <windows.h>

int folderPartLength(const char *path) {
    int keep = 0;
    for (const char *p = path; *p;) {
        // A lead byte right before the NUL advances by one, so the walk cannot skip the end.
        if (IsDBCSLeadByte(static_cast<BYTE>(*p)) && p[1] != '\0') {
            p += 2;
            continue;
        }
        if (*p == '\\' || *p == '/' || *p == ':') keep = static_cast<int>(p - path) + 1;
        ++p;
    }
    return keep;
}
