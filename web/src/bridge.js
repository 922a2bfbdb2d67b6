// The page's way into the C++ job: the WebAssembly module, its bytes carried
// in the bundle, deflated (a page opened from file:// may fetch nothing), bound by the
// same calls the npm package makes.
import createNoteflip from '../wasm/noteflip.mjs';
import deflatedWasm from '../wasm/noteflip.wasm';
import { inflateSync } from 'fflate';
import { bindNoteflip } from '../../npm/core.js';

export { secondsOf, withNotes } from '../../npm/core.js';

export async function loadCore() {
  const module = await createNoteflip({ wasmBinary: inflateSync(deflatedWasm), locateFile: (file) => file });
  return bindNoteflip(module);
}

