#!/usr/bin/env bash
# The one build of the browser side: the WebAssembly module (build-web/), the
# npm package's copy of it (npm/wasm/) and the page (web/dist/). CI runs this
# too; `npm run build` in web/ is the same command.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# Debian's emscripten finds acorn and its other modules through NODE_PATH
# when the node on PATH is not Debian's own; both steps below need it.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# puppeteer-core fetches no browser, but say so for any other package.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROMIUM_DOWNLOAD=1

echo "== WebAssembly module"
emcmake cmake -S . -B build-web >/dev/null
cmake --build build-web -j "$jobs"

echo "== npm package"
mkdir -p npm/wasm
cp build-web/wasm/noteflip.mjs build-web/wasm/noteflip.wasm.js npm/wasm/
# The package's tools (esbuild, and the bundlers its tests build with) from
# its lock file, again only when it changed.
if [ ! -f npm/node_modules/.package-lock.json ] ||
   [ npm/package-lock.json -nt npm/node_modules/.package-lock.json ]; then
  (cd npm && npm ci --no-audit --no-fund)
fi
# require('noteflip'): the same calls bundled as one CommonJS file, its
# types the import's, and the licence the package is given under.
npm/node_modules/.bin/esbuild npm/require.cjs --bundle --format=cjs --platform=neutral \
  --minify --log-level=warning --outfile=npm/index.cjs
cp npm/index.d.ts npm/index.d.cts
cp LICENSE npm/LICENSE

echo "== The page"
# The page's packages from the lock file, again only when it changed.
if [ ! -f web/node_modules/.package-lock.json ] ||
   [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund)
fi
(cd web && npm run --silent bundle)
