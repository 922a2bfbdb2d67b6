#!/usr/bin/env bash
# CI: fuzz the whole job and then the text map compiler for a bounded time
# (90 seconds in all, two thirds for the job, or NOTEFLIP_FUZZ_SECONDS) in a
# fresh clang build. A finding fails the run and leaves its input in
# build-fuzz/; docs/fuzzing.md says how to keep it as a regression fixture
# and how to fuzz for longer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${NOTEFLIP_FUZZ_SECONDS:-90}
job_seconds=$((seconds * 2 / 3))
map_seconds=$((seconds - job_seconds))
build=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNOTEFLIP_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" --target noteflip_fuzz map_fuzz notemap -j "${NOTEFLIP_CI_JOBS:-$(nproc)}"

python3 tests/hostile/make_seeds.py "$build/corpus"
"$build/tests/hostile/noteflip_fuzz" -max_total_time="$job_seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -dict=tests/hostile/midi.dict -print_final_stats=1 \
  -artifact_prefix="$build/" "$build/corpus"

# The map fuzzer starts from the example maps, a map with every rule and the
# bends line, and the built-in map as a binary image (NOTEMAP.DAT's 4,096 bytes).
mkdir -p "$build/map-corpus"
cp examples/maps/*.txt tests/maps/fuzz_seeds/*.txt "$build/map-corpus/"
# An empty text map is the built-in one; notemap writes it out.
"$build/notemap" make /dev/null -o "$build/map-corpus/builtin.dat" >/dev/null
"$build/tests/maps/map_fuzz" -max_total_time="$map_seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -dict=tests/maps/map.dict -print_final_stats=1 \
  -artifact_prefix="$build/map-" "$build/map-corpus"
