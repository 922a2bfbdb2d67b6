// NOTEFLIP for JavaScript: the C++ program's own job, compiled to
// WebAssembly, on bytes in memory. Loads the module once, at import.
//
// The module's bytes come as a JavaScript module of their own, so that this
// one entry serves Node, browsers and bundlers alike: it imports no Node
// module and fetches nothing.
import createNoteflip, { wasmSha256 } from './wasm/noteflip.mjs';
import wasmBase64, { wasmSha256 as bytesSha256 } from './wasm/noteflip.wasm.js';
import { bindNoteflip } from './core.js';

if (wasmSha256 !== bytesSha256)
  throw new Error('noteflip: wasm/noteflip.mjs and wasm/noteflip.wasm.js come from two different builds');

const wasmBinary = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));
const module = await createNoteflip({ wasmBinary });
const bound = bindNoteflip(module);

export const {
  flip, flipSong, doneLine, checkMap, showMap, readNotes, isSongName, songNameShape, outputName,
  version, commandLineWords, shownName, noteNames, outcomes,
} = bound;
export { secondsOf } from './core.js';
