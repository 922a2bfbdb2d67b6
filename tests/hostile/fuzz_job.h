// The job as the fuzzer drives it, shared by the libFuzzer entry points and
// by the replay program that runs the seeds and regression fixtures in ctest.
#pragma once

#include <cstddef>
#include <cstdint>

// Makes the folder the runs write their files to. 0 on success.
int fuzzJobSetUp();

// One job on data (layout in fuzz_job.cpp); aborts when something that must
// hold after any job does not.
int fuzzJobRun(const uint8_t *data, size_t size);
