// NOTEFLIP for JavaScript: the C++ program's own job, compiled to
// WebAssembly, on bytes in memory. Loads the module once, at import.
//
// The module's bytes come as a JavaScript module of their own, so that this
// one entry serves Node, browsers and bundlers alike: it imports no Node
// module and fetches nothing.
import { createModule } from './load.js';
import { bindNoteflip } from './core.js';
import { bindCommandLineWords } from './words.js';

const module = await createModule();
const bound = bindNoteflip(module);
export const commandLineWords = bindCommandLineWords(bound.calls);

export const {
  flip, flipSong, doneLine, checkMap, showMap, readNotes, isSongName, songNameShape, outputName,
  version, shownName, noteNames, outcomes,
} = bound;
export { secondsOf } from './core.js';
