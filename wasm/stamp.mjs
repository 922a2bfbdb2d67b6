// Run after each link of the module: stamps the glue with the SHA-256 of
// the .wasm it was linked with, and writes the .wasm's bytes as a JavaScript
// module carrying the same stamp, so that a bundler takes the module as it
// takes any other file, and a glue and bytes of two different builds are
// told apart before they are used together.
//   node stamp.mjs GLUE.mjs MODULE.wasm
import crypto from 'node:crypto';
import fs from 'node:fs';

const [glue, wasm] = process.argv.slice(2);
const bytes = fs.readFileSync(wasm);
const sha256 = crypto.createHash('sha256').update(bytes).digest('hex');
const stamp = `export const wasmSha256 = '${sha256}';\n`;
fs.appendFileSync(glue, `\n// The SHA-256 of the .wasm this glue was linked with.\n${stamp}`);
fs.writeFileSync(wasm.replace(/\.wasm$/, '.wasm.js'),
  '// The WebAssembly module\'s bytes, base64, and the stamp of the glue they belong to.\n' +
  stamp + `export default '${bytes.toString('base64')}';\n`);
