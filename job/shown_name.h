// How a name (or a line that holds names) is shown in what the programs
// print, so that a name from elsewhere can neither drive the terminal nor
// forge a line: control bytes, and bytes the reader's encoding cannot show,
// are written as escapes, in the way of GNU ls -b: \a \b \t \n \v \f \r by
// name, any other such byte as a backslash and three octal digits (\033 for
// ESC, \177 for DEL, \377 for a byte that is no character). A backslash is
// shown as it is: some systems separate the folders of a path with it. Only
// how a name is shown changes; the files keep their names.
#pragma once

// What the encoding of the output lets through as it is.
enum ShownEncoding {
    ShownUtf8,  // UTF-8: well-formed characters; C1 controls (U+0080 to U+009F) escaped
    ShownAscii, // ASCII only, as in the C locale and any other: every byte from 0x80 up escaped
};

// Room for any text of length bytes shown: an escape takes four characters.
constexpr int shownRoom(int length) {
    return 4 * length + 1;
}

// name as shown for encoding into text, always NUL-terminated. A text that
// does not fit is cut before the first character or escape that would not
// fit whole. Returns the length written.
int formatShownName(const char *name, int encoding, char *text, int size);
