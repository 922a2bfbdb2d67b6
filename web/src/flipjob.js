// One song's flip as the page asks for it: the song read for drawing (the
// first time), flipped by the job and its result read for drawing. It runs
// in a worker (worker.js), so that a large song never holds the page, and
// takes the module's calls as it is given them: the worker's own instance
// or, where no worker runs, the page's.
/** The answer to { bytes, name, readBefore, options } (options null: the
 * song read only, for a map that does not read yet):
 * { before?, readError? } or { before?, result, after } or { before?, flipError }. */
export function flipJob(core, { bytes, name, readBefore, options }) {
  const transfer = [];
  const answer = {};
  if (readBefore) {
    try {
      answer.before = core.calls.readSong(bytes, name);
    } catch (error) {
      return { answer: { readError: { message: error.message, reason: error.reason } } };
    }
    transfer.push(answer.before.records.buffer);
  }
  if (!options) return { answer, transfer };
  try {
    answer.result = core.flipSong(bytes, options);
  } catch (error) {
    answer.flipError = error.message;
    return { answer, transfer };
  }
  answer.after = core.calls.readSong(answer.result.bytes, answer.result.outputName);
  transfer.push(answer.result.bytes.buffer, answer.after.records.buffer);
  return { answer, transfer };
}
