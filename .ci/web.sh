#!/usr/bin/env bash
# CI for the browser and npm: the WebAssembly build with Debian's emscripten,
# the npm package's tests against the native program, the page's bundle from
# the lock file, and the page's tests in Debian's chromium, headless.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

# Debian's emscripten finds acorn and its other modules through NODE_PATH
# when the node on PATH is not Debian's own.
export NODE_PATH=/usr/share/nodejs
# puppeteer-core fetches no browser, but say so for any other package.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1

# The tests compare with the native programs.
if [ ! -x build/noteflip ] || [ ! -x build/notemap ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
fi

echo "== WebAssembly build"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=MinSizeRel
cmake --build build-web -j "$jobs"
mkdir -p npm/wasm
cp build-web/wasm/noteflip.mjs build-web/wasm/noteflip.wasm npm/wasm/

echo "== npm package"
(cd npm && npm test)

echo "== The page"
(cd web && npm ci --no-audit --no-fund && npm run build && node --test test/)
