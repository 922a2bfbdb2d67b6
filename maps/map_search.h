// Finding, for each row of a map, the simplest rule that gives it or comes
// closest to it: what showMap names each channel by.
#pragma once

#include "maps/map_rules.h"

// A rule that misses at most this many notes of a row is shown with its
// exceptions; one that misses more, not at all.
constexpr int kMaxExceptions = 12;

struct RowMatch {
    MapRule rule; // the closest rule; the first of equals in the order below
    int misses;   // notes it gives wrongly; above kMaxExceptions when no rule is close
};

// The closest rule of each of the 16 rows of image (bit 7 of an entry not
// counted), tried in this order: keep, mirror (from the lowest axis up),
// octave-mirror, transpose (1, -1, 2, -2 ...), negative (C G D F A Bb), each
// mode's scale mirrors (by key, then by axis from the lowest up), and last the
// channel's built-in row, which wins only when it comes strictly closer.
// search is the scratch of the search.
struct RowSearch;
void findRowRules(RowSearch &search, const unsigned char *image, RowMatch *matches);
