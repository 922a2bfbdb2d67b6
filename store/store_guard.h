// In AddressSanitizer builds the store's free space is poisoned, so that a
// read past the bytes in use is caught even though it stays inside the
// region. Appends and loads claim the bytes they write. Elsewhere these do
// nothing.
#pragma once

#include "store/song_store.h"

// Marks everything from pos to the store's end as free space.
void guardFreeSpace(const SongStore &store, position pos);

// Marks n bytes from pos as in use, before they are written.
void claimFreeSpace(const SongStore &store, position pos, int32_t n);
