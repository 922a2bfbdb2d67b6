// What the WebAssembly module's files share: the job set up for the page
// and the package, files in the in-memory file system, the buffer a text
// goes back to JavaScript in, and the JSON records JavaScript reads by name.
#pragma once

#include "job/job.h"
#include "job/job_messages.h"
#include "store/song_store.h"

#include <cstddef>

// The module's one context: the page and the package run one job at a time.
extern FlipContext flip;

// The context started afresh, with the module's platform: no dialog, no
// readme, every output the caller's to replace.
void startJob();

// Where every problem of a map is listed, said after those a failed flip
// leaves untold (the job options' mapProblemsListed): null until the caller
// asks for it, then kept for every flip after.
extern const char *problemsListed;

// Whole files of the in-memory file system; the folders above are made.
bool writeWhole(const char *path, const unsigned char *bytes, int size);
// The file's bytes into room; -1 when it cannot be read or holds more.
int readWhole(const char *path, unsigned char *bytes, int room);

// The text an entry point hands back; valid until the next call.
extern char message[kJobMessageMax];
// The flipped song as the job saved it, and what the last flip did.
extern unsigned char output[kStoreCapacity];
extern int outputSize;
extern JobReport lastReport;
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
