// The CommonJS entry's source: require('noteflip') gets the same calls as
// the import, the module instantiated before require returns. scripts/web.sh
// bundles it with what it requires into index.cjs, which the package ships.
const { bindNoteflip, secondsOf } = require('./core.js');
const { createModuleNow } = require('./load.js');

module.exports = { ...bindNoteflip(createModuleNow()), secondsOf };
