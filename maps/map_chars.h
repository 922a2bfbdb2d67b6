// The bytes of a text map as the compiler sees them, and the little
// arithmetic its notes and scales need. For the files of maps/ only.
#pragma once

inline bool isMapSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isMapDigit(char c) {
    return c >= '0' && c <= '9';
}

inline char lowerLetter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes a text editor does not write: the C0 controls other than the spaces
// and line ends, and DEL.
inline bool isNotText(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') || c == 0x7F;
}

// Whether the length bytes at text are word (lower case), in either case.
inline bool sameWord(const char *text, int length, const char *word) {
    int i = 0;
    for (; i < length && word[i] != '\0'; ++i)
        if (lowerLetter(text[i]) != word[i]) return false;
    return i == length && word[i] == '\0';
}

// Division and remainder that round towards minus infinity, as octaves and
// scale degrees below note 0 need.
constexpr int floorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
constexpr int positiveMod(int a, int b) {
    return a - b * floorDiv(a, b);
}

// Digits into a number that stops growing past a few thousand, so that a
// long run of digits is out of range rather than an overflow.
inline int digitsValue(const char *text, int length) {
    int value = 0;
    for (int i = 0; i < length; ++i)
        if (value < 100000) value = value * 10 + (text[i] - '0');
    return value;
}

inline bool allDigits(const char *text, int length) {
    if (length == 0) return false;
    for (int i = 0; i < length; ++i)
        if (!isMapDigit(text[i])) return false;
    return true;
}
