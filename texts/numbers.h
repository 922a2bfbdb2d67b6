// How the programs write a number in their lines and boxes, in either
// language.
#pragma once

// Room for a grouped number, its sign and NUL included.
constexpr int kGroupedMax = 48;

// The number grouped by commas, "2,548", into grouped (kGroupedMax bytes),
// as every count the programs tell is written.
void groupDigits(long long number, char *grouped);
