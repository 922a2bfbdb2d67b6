// Before npm pack: the package carries the WebAssembly module, its glue and
// its bytes from one build, or it is not packed at all (an import of a
// package without them fails far from here, with ERR_MODULE_NOT_FOUND).
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const wasm = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'wasm');
const stampOf = (text) => /export const wasmSha256 = '([0-9a-f]{64})';/.exec(text)?.[1];

function problem() {
  const glue = path.join(wasm, 'noteflip.mjs');
  const bytes = path.join(wasm, 'noteflip.wasm.js');
  // The CommonJS entry, its types and the licence are made beside the module.
  const made = ['index.cjs', 'index.d.cts', 'LICENSE'].map((name) => path.join(wasm, '..', name));
  for (const file of [glue, bytes, ...made])
    if (!fs.existsSync(file)) return `${path.relative(process.cwd(), file)} is missing`;
  const glueStamp = stampOf(fs.readFileSync(glue, 'utf8'));
  const bytesText = fs.readFileSync(bytes, 'utf8');
  const base64 = /export default '([A-Za-z0-9+/=]*)';/.exec(bytesText)?.[1] ?? '';
  const sha256 = crypto.createHash('sha256').update(Buffer.from(base64, 'base64')).digest('hex');
  if (!glueStamp || glueStamp !== stampOf(bytesText) || sha256 !== glueStamp)
    return 'wasm/noteflip.mjs and wasm/noteflip.wasm.js are not of one build';
  return null;
}

const found = problem();
if (found) {
  console.error(`noteflip: cannot pack: ${found}.\nBuild the module first: bash scripts/web.sh (from the repository's top).`);
  process.exit(1);
}
