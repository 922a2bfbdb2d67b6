#include "texts/numbers.h"

#include <cstdio>

void groupDigits(long long number, char *grouped) {
    char digits[32];
    // The magnitude unsigned, so that the most negative number has one too.
    unsigned long long magnitude = static_cast<unsigned long long>(number);
    if (number < 0) magnitude = 0 - magnitude;
    int length = std::snprintf(digits, sizeof digits, "%llu", magnitude);
    int at = 0;
    if (number < 0) grouped[at++] = '-';
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) grouped[at++] = ',';
        grouped[at++] = digits[i];
    }
    grouped[at] = '\0';
}
