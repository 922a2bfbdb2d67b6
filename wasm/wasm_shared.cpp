#include "wasm/wasm_shared.h"

#include "job/shown_name.h"
#include "lib/noteflip.h"

#include <cstdio>
#include <cstring>

char message[kJobMessageMax];
int lastLoadResult; // of the last nf_read_notes

const char *problemsListed = nullptr;

// Made on the first call and kept: the module is one page's or process's.
noteflip_context &library() {
    static noteflip_context *ctx = noteflip_new();
    return *ctx;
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
