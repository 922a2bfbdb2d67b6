#include "wasm/wasm_shared.h"

#include "job/shown_name.h"
#include "mirror/mirror_track.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// --- The platform: no dialog, no readme, the built-in map -----------------

bool noDialog(char *, int) {
    return false;
}
// The page and the package decide about overwriting before they call: the
// in-memory output is always theirs to replace.
bool answerYes(const char *, const char *, int) {
    return true;
}
void noReadme() {}
int english() {
    return 0;
}
bool noFolder(char *, int) {
    return false;
}
const JobPlatform kWebPlatform = {noDialog, answerYes, noReadme, english, noFolder};

} // namespace

// --- Files in the in-memory file system ----------------------------------

// The flipped song as the job saved it.
unsigned char output[kStoreCapacity];
int outputSize;

char message[kJobMessageMax];
int lastLoadResult; // of the last nf_read_notes
JobReport lastReport;

// Makes every folder above path, as "mkdir -p" on its parent would.
static void makeParents(const char *path) {
    char folder[kMaxPath];
    size_t length = std::strlen(path);
    if (length >= sizeof folder) return;
    for (size_t i = 1; i < length; ++i) {
        if (path[i] != '/') continue;
        std::memcpy(folder, path, i);
        folder[i] = '\0';
        mkdir(folder, 0777);
    }
}

bool writeWhole(const char *path, const unsigned char *bytes, int size) {
    makeParents(path);
    std::FILE *file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = size == 0 ||
              std::fwrite(bytes, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
    return std::fclose(file) == 0 && ok;
}

int readWhole(const char *path, unsigned char *bytes, int room) {
    std::FILE *file = std::fopen(path, "rb");
    if (!file) return -1;
    size_t got = std::fread(bytes, 1, static_cast<size_t>(room), file);
    bool more = std::fgetc(file) != EOF;
    std::fclose(file);
    return more ? -1 : static_cast<int>(got);
}

FlipContext flip;
const char *problemsListed = nullptr;

void startJob() {
    startFlipContext(flip);
    setJobPlatform(flip, &kWebPlatform);
    flip.options = JobOptions{};
    flip.options.bends = BendsMirror;
    flip.options.mapProblemsListed = problemsListed;
    prepareJob(flip);
}

// --- Records for the JavaScript -----------------------------------------

// A JSON record built in one fixed buffer: what the JavaScript reads by name.
// A record too long for the buffer is cut short, never written past it.
char json[16384];
namespace {
size_t jsonAt;
bool jsonFirst; // no comma before the next key
} // namespace

void jsonPut(char c) {
    if (jsonAt + 1 < sizeof json) json[jsonAt++] = c;
    json[jsonAt] = '\0';
}
static void jsonPuts(const char *text) {
    while (*text)
        jsonPut(*text++);
}
// Quotes, backslashes and control characters escaped; other bytes as they are.
void jsonString(const char *text) {
    jsonPut('"');
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; ++c) {
        if (*c == '"' || *c == '\\') {
            jsonPut('\\');
            jsonPut(static_cast<char>(*c));
        } else if (*c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", *c);
            jsonPuts(escaped);
        } else {
            jsonPut(static_cast<char>(*c));
        }
    }
    jsonPut('"');
}
void jsonKey(const char *key) {
    if (!jsonFirst) jsonPut(',');
    jsonFirst = false;
    jsonString(key);
    jsonPut(':');
}
void jsonOpen(const char *key) {
    if (key) jsonKey(key);
    jsonPut('{');
    jsonFirst = true;
}
void jsonClose() {
    jsonPut('}');
    jsonFirst = false;
}
void jsonNumber(const char *key, long long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", value);
    jsonKey(key);
    jsonPuts(digits);
}
void jsonText(const char *key, const char *text) {
    jsonKey(key);
    jsonString(text);
}
void jsonStart() {
    jsonAt = 0;
    jsonOpen(nullptr);
}

// A line as the programs show the names in it, for a reader of UTF-8 (what
// Node writes, whatever the locale, and what a page shows): control
// characters and bytes that are no UTF-8 escaped, into the line's place.
static char shownText[shownRoom(kJobMessageMax)];
const char *shownUtf8(const char *text) {
    formatShownName(text, ShownUtf8, shownText, sizeof shownText);
    return shownText;
}
void showInPlace(char *line, int size) {
    std::snprintf(line, static_cast<size_t>(size), "%s", shownUtf8(line));
}
