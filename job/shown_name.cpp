#include "job/shown_name.h"

namespace {

// The length of the well-formed UTF-8 character at bytes, or 0 when the
// bytes there are no character: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point past U+10FFFF.
int utf8Length(const unsigned char *bytes) {
    unsigned char lead = bytes[0];
    int length;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // below: overlong
        if (lead == 0xED) high = 0x9F; // above: surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // below: overlong
        if (lead == 0xF4) high = 0x8F; // above: past U+10FFFF
    } else {
        return 0;
    }
    if (bytes[1] < low || bytes[1] > high) return 0;
    for (int i = 2; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0; // a NUL ends the loop here too
    return length;
}

// How many bytes at bytes are shown as they are: 0 when the first is escaped.
int plainLength(const unsigned char *bytes, int encoding) {
    unsigned char c = bytes[0];
    if (c < 0x20 || c == 0x7F) return 0;
    if (c < 0x80) return 1;
    if (encoding != ShownUtf8) return 0;
    int length = utf8Length(bytes);
    // U+0080 to U+009F, the C1 controls: CSI among them drives some terminals.
    if (length == 2 && c == 0xC2 && bytes[1] <= 0x9F) return 0;
    return length;
}

// The escape for c into out (at least five bytes); returns its length.
int escape(unsigned char c, char *out) {
    const char named[] = "abtnvfr"; // for 0x07 to 0x0D
    out[0] = '\\';
    if (c >= 0x07 && c <= 0x0D) {
        out[1] = named[c - 0x07];
        return 2;
    }
    out[1] = static_cast<char>('0' + (c >> 6));
    out[2] = static_cast<char>('0' + ((c >> 3) & 7));
    out[3] = static_cast<char>('0' + (c & 7));
    return 4;
}

} // namespace

int formatShownName(const char *name, int encoding, char *text, int size) {
    if (size <= 0) return 0;
    const unsigned char *at = reinterpret_cast<const unsigned char *>(name);
    int used = 0;
    while (*at != 0) {
        char piece[5];
        int plain = plainLength(at, encoding);
        int length = plain > 0 ? plain : escape(*at, piece);
        if (used + length >= size) break;
        for (int i = 0; i < length; ++i)
            text[used + i] = plain > 0 ? static_cast<char>(at[i]) : piece[i];
        used += length;
        at += plain > 0 ? plain : 1;
    }
    text[used] = '\0';
    return used;
}
