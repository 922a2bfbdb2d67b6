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

void guardFreeSpace(position pos) {
    if (pos < 0 || pos > kStoreCapacity) return;
    ASAN_UNPOISON_MEMORY_REGION(songStore.bytes, static_cast<size_t>(pos));
    ASAN_POISON_MEMORY_REGION(songStore.bytes + pos, static_cast<size_t>(kStoreCapacity - pos));
}

void claimFreeSpace(position pos, int32_t n) {
    if (pos < 0 || n <= 0 || pos > kStoreCapacity - n) return;
    ASAN_UNPOISON_MEMORY_REGION(songStore.bytes + pos, static_cast<size_t>(n));
}
#else
void guardFreeSpace(position) {}
void claimFreeSpace(position, int32_t) {}
#endif
