/*
 * Tells AddressSanitizer which store bytes are in use: a reset, cut or rollback re-marks
 * everything around the new writePos, while an append unpoisons just its own bytes first.
 */
#include "store/store_guard.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOTEFLIP_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NOTEFLIP_ASAN 1
#endif

#ifdef NOTEFLIP_ASAN
#include <sanitizer/asan_interface.h>

void guardFreeSpace(const SongStore &store, position pos) {
    if (pos < 0 || pos > kStoreCapacity) return;
    ASAN_UNPOISON_MEMORY_REGION(store.bytes, static_cast<size_t>(pos));
    ASAN_POISON_MEMORY_REGION(store.bytes + pos, static_cast<size_t>(kStoreCapacity - pos));
}

void claimFreeSpace(const SongStore &store, position pos, int32_t n) {
    // Subtracting n from the capacity, rather than adding it to pos, keeps the bound check from
    // overflowing.
    if (pos < 0 || n <= 0 || pos > kStoreCapacity - n) return;
    ASAN_UNPOISON_MEMORY_REGION(store.bytes + pos, static_cast<size_t>(n));
}
#else
void guardFreeSpace(const SongStore &, position) {}
void claimFreeSpace(const SongStore &, position, int32_t) {}
#endif
