// The CommonJS entry's source: require('noteflip') gets the same calls as
// the import, the module instantiated before require returns. scripts/web.sh
// bundles it with what it requires into index.cjs, which the package ships.
const { bindNoteflip, secondsOf } = require('./core.js');
const { createModuleNow } = require('./load.js');
const { bindCommandLineWords } = require('./words.js');

// The same names as the import's: calls stays inside, as index.js keeps it.
const { calls, ...bound } = bindNoteflip(createModuleNow());
module.exports = { ...bound, commandLineWords: bindCommandLineWords(calls), secondsOf };
