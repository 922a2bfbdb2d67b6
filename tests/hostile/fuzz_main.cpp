// libFuzzer's entry points for the whole job.
#include "tests/hostile/fuzz_job.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    if (fuzzJobSetUp() != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzzJobRun(data, size);
}
