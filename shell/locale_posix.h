// The locale the terminal programs run in, on Linux and macOS.
#pragma once

// The locale's name: the first non-empty of LC_ALL, LC_MESSAGES and LANG, or null.
const char *localeName();

// The terminal's encoding, as iconv names it: the locale's, or the one its
// name carries when the locale is not installed; UTF-8 when nothing says.
const char *terminalEncoding();
