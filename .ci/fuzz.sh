#!/usr/bin/env bash
# CI: fuzz the whole job for a bounded time (90 seconds, or
# NOTEFLIP_FUZZ_SECONDS) in a fresh clang build. A finding fails the run and
# leaves its input in build-fuzz/; docs/fuzzing.md says how to keep it as a
# regression fixture and how to fuzz for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${NOTEFLIP_FUZZ_SECONDS:-90}
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNOTEFLIP_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" --target noteflip_fuzz -j "$(nproc)"
python3 tests/hostile/make_seeds.py "$build/corpus"
"$build/tests/hostile/noteflip_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -dict=tests/hostile/midi.dict -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus"
