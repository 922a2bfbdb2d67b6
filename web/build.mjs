// Bundles the page into dist/: index.html, style.css and one classic script
// (no module script, so that the page also runs from file://) that carries
// the WebAssembly module and the example maps. Says the page's weight.
import * as esbuild from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasmBuild = path.resolve(here, process.env.NOTEFLIP_WASM_DIR ?? '../build-web/wasm');
const dist = path.join(here, 'dist');

fs.mkdirSync(path.join(here, 'wasm'), { recursive: true });
for (const file of ['noteflip.mjs', 'noteflip.wasm']) {
  const from = path.join(wasmBuild, file);
  if (!fs.existsSync(from)) {
    console.error(`build.mjs: ${from} is missing; build the module first (emcmake cmake -S . -B build-web && cmake --build build-web)`);
    process.exit(1);
  }
  fs.copyFileSync(from, path.join(here, 'wasm', file));
}

// The module's bytes travel deflated (a third of their size in the page's
// base64) and bridge.js inflates them with the ZIP writer's own inflate.
const deflatedWasm = {
  name: 'deflated-wasm',
  setup(build) {
    build.onLoad({ filter: /\.wasm$/ }, (args) => ({
      contents: zlib.deflateRawSync(fs.readFileSync(args.path), { level: 9 }),
      loader: 'binary',
    }));
  },
};

fs.rmSync(dist, { recursive: true, force: true });
fs.mkdirSync(dist);
await esbuild.build({
  entryPoints: [path.join(here, 'src', 'main.js')],
  outfile: path.join(dist, 'app.js'),
  bundle: true,
  minify: true,
  format: 'iife',
  target: ['es2020'],
  loader: { '.txt': 'text' },
  plugins: [deflatedWasm],
  legalComments: 'none',
  logOverride: { 'empty-import-meta': 'silent' }, // the module is always given its bytes
});
for (const file of ['index.html', 'style.css']) fs.copyFileSync(path.join(here, 'src', file), path.join(dist, file));

let total = 0;
for (const file of fs.readdirSync(dist)) {
  const size = fs.statSync(path.join(dist, file)).size;
  total += size;
  console.log(`${file.padEnd(12)} ${size.toLocaleString('en-US').padStart(9)} bytes`);
}
console.log(`${'total'.padEnd(12)} ${total.toLocaleString('en-US').padStart(9)} bytes`);
if (total > 300 * 1024) {
  console.error('build.mjs: the page is heavier than 300 KB');
  process.exit(1);
}
