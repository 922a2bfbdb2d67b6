// The WebAssembly module's glue and bytes, checked to be of one build, for
// both entries: index.js instantiates them as browsers want (asynchronously),
// index.cjs as require needs (at once).
import createNoteflip, { wasmSha256 } from './wasm/noteflip.mjs';
import wasmBase64, { wasmSha256 as bytesSha256 } from './wasm/noteflip.wasm.js';

if (wasmSha256 !== bytesSha256)
  throw new Error('noteflip: wasm/noteflip.mjs and wasm/noteflip.wasm.js come from two different builds');

export const wasmBinary = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));

/** The module, instantiated asynchronously. */
export const createModule = () => createNoteflip({ wasmBinary });

/** The module, compiled and instantiated before this returns. A browser's
 * main thread refuses to compile a module this large synchronously; Node
 * does not. The glue fills in the object it is given, so it is ready once
 * its own start has run, which it does at once when nothing is pending. */
export function createModuleNow() {
  const module = {
    wasmBinary,
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(new WebAssembly.Module(wasmBinary), imports);
      receive(instance);
      return instance.exports;
    },
  };
  createNoteflip(module);
  if (!module.calledRun) throw new Error('noteflip: the WebAssembly module did not start');
  return module;
}
