// What the WebAssembly module's files share: the library's context set up
// for the page and the package, the buffer a text goes back to JavaScript
// in, and the JSON records JavaScript reads by name.
#pragma once

#include "lib/noteflip_context.h"

#include <cstddef>

// The module's one context: the page and the package run one job at a time.
noteflip_context &library();
// Where a map's problems are all listed, for every flip from the moment npx
// asks for it (null: the page, which lists them itself).
extern const char *problemsListed;

// The text an entry point hands back; valid until the next call.
extern char message[kJobMessageMax];
extern int lastLoadResult; // of the last nf_read_notes

// A line as the programs show the names in it, for a reader of UTF-8 (what
// Node writes, whatever the locale, and what a page shows), into its place.
const char *shownUtf8(const char *text);
void showInPlace(char *line, int size);

// A JSON record built in one fixed buffer, returned by jsonStart's caller
// as json once closed. A record too long for the buffer is cut short.
extern char json[16384];
void jsonStart();
void jsonKey(const char *key);
void jsonPut(char c);
void jsonString(const char *text);
void jsonOpen(const char *key); // a record of its own under key
void jsonClose();
void jsonNumber(const char *key, long long value);
void jsonText(const char *key, const char *text);
