// NOTEFLIP for JavaScript: the C++ program's own job, compiled to
// WebAssembly, on bytes in memory. Loads the module once, at import.
import createNoteflip from './wasm/noteflip.mjs';
import { bindNoteflip } from './core.js';

const wasmUrl = new URL('./wasm/noteflip.wasm', import.meta.url);

async function wasmBytes() {
  if (typeof process === 'object' && process.versions?.node) {
    const { readFile } = await import('node:fs/promises');
    return readFile(wasmUrl);
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`cannot load ${wasmUrl}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

const module = await createNoteflip({ wasmBinary: await wasmBytes() });
const bound = bindNoteflip(module);

export const {
  flip, flipSong, doneLine, checkMap, showMap, readNotes, isSongName, songNameShape, outputName,
  version, commandLineWords,
} = bound;
export { secondsOf } from './core.js';
