// The built-in rows as the README gives them, written out apart from the
// code that makes them, for the tests of what plays through them.
#pragma once

inline int builtInKey(int channel, int n) {
    if (channel <= 4) return 127 - n;
    if (channel <= 8) return n < 120 ? 12 * (n / 12) + 11 - n % 12 : 0;
    return n;
}
