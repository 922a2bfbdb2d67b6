#!/usr/bin/env bash
# CI for the browser and npm: the WebAssembly build with Debian's emscripten,
# the npm package's tests against the native program, the page's bundle from
# the lock file, and the page's tests in Debian's chromium, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NOTEFLIP_CI_JOBS:-$(nproc)}
[ "$jobs" -gt 4 ] && jobs=4

# The tests compare with the native programs.
if [ ! -x build/noteflip ] || [ ! -x build/notemap ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
fi

# The module, the package's copy and the page, as docs/web.md builds them.
bash scripts/web.sh

export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1
echo "== npm package's tests"
(cd npm && npm test)

echo "== The page's tests"
(cd web && node --test test/)
