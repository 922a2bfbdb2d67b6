// Bundles the page into dist/: index.html, style.css and one classic script
// (no module script, so that the page also runs from file://) that carries
// the WebAssembly module and the example maps. Says the page's weight.
import * as esbuild from 'esbuild';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasmBuild = path.resolve(here, process.env.NOTEFLIP_WASM_DIR ?? '../build-web/wasm');
const dist = path.join(here, 'dist');

// The glue and the .wasm must come from one link: a failed link can leave a
// new .wasm beside an old glue, and the page would then fail as it starts.
const stampOf = (text) => /export const wasmSha256 = '([0-9a-f]{64})';/.exec(text)?.[1];
fs.mkdirSync(path.join(here, 'wasm'), { recursive: true });
for (const file of ['noteflip.mjs', 'noteflip.wasm']) {
  const from = path.join(wasmBuild, file);
  if (!fs.existsSync(from)) {
    console.error(`build.mjs: ${from} is missing; build the module first (bash scripts/web.sh)`);
    process.exit(1);
  }
}
const glue = fs.readFileSync(path.join(wasmBuild, 'noteflip.mjs'), 'utf8');
const wasmBytes = fs.readFileSync(path.join(wasmBuild, 'noteflip.wasm'));
if (stampOf(glue) !== crypto.createHash('sha256').update(wasmBytes).digest('hex')) {
  console.error(`build.mjs: ${wasmBuild}: noteflip.mjs and noteflip.wasm are not of one build; build the module again (bash scripts/web.sh)`);
  process.exit(1);
}
fs.writeFileSync(path.join(here, 'wasm', 'noteflip.mjs'), glue);
fs.writeFileSync(path.join(here, 'wasm', 'noteflip.wasm'), wasmBytes);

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
  // The script as one named function, so that the page can start a worker
  // from its own text (playlist.js) even when opened from file://.
  banner: { js: '(function noteflipCode(){self.noteflipCode=noteflipCode;' },
  footer: { js: '})();' },
  logOverride: { 'empty-import-meta': 'silent' }, // the module is always given its bytes
});
// The style sheet minified as the script is, and the page without the
// indentation that only its source needs (no <pre> or <textarea> holds any).
await esbuild.build({
  entryPoints: [path.join(here, 'src', 'style.css')],
  outfile: path.join(dist, 'style.css'),
  minify: true,
  logLevel: 'warning',
});
const html = fs.readFileSync(path.join(here, 'src', 'index.html'), 'utf8');
fs.writeFileSync(path.join(dist, 'index.html'), html.replace(/\n\s+/g, '\n'));

let total = 0;
for (const file of fs.readdirSync(dist)) {
  const size = fs.statSync(path.join(dist, file)).size;
  total += size;
  console.log(`${file.padEnd(12)} ${size.toLocaleString('en-US').padStart(9)} bytes`);
}
console.log(`${'total'.padEnd(12)} ${total.toLocaleString('en-US').padStart(9)} bytes`);
// A bound on what a visitor downloads, a few KB above what the page weighs,
// so that a heavy new dependency shows here rather than on a slow line.
if (total > 320 * 1024) {
  console.error('build.mjs: the page is heavier than 320 KB');
  process.exit(1);
}
