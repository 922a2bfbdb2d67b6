// The page's workers. Each runs the page's own script (the build wraps it
// as noteflipCode for this, so that it starts from a blob even on a page
// opened from file://), which answers requests by kind with the same
// functions the main thread would call. Where no worker can start, or one
// fails, the request is answered on the main thread instead: slower, but
// never lost.

/** In a worker: answers each { id, kind, request } with { id, answer } or
 * { id, error }; a handler returns { answer, transfer } (transfer: the
 * buffers handed over rather than copied). A handler that throws
 * cannotServe(error) says the worker cannot answer at all: { id, cannot }. */
export function serve(handlers) {
  self.onmessage = async ({ data }) => {
    try {
      const { answer, transfer = [] } = await handlers[data.kind](data.request);
      self.postMessage({ id: data.id, answer }, transfer);
    } catch (error) {
      if (error.cannotServe) self.postMessage({ id: data.id, cannot: error.message });
      else self.postMessage({ id: data.id, error: { message: error.message, reason: error.reason } });
    }
  };
}

/** The error, marked as one that leaves the worker unable to answer. */
export function cannotServe(error) {
  return Object.assign(error, { cannotServe: true });
}

const errorOf = ({ message, reason }) => Object.assign(new Error(message), reason ? { reason } : {});

/** A worker of its own, asked with ask(kind, request); handlers are the
 * main thread's way to the same answers. */
export function workerFor(handlers) {
  let worker;
  let asked = 0;
  const waiting = new Map(); // id: { kind, request, resolve, reject }

  const here = (kind, request) => new Promise((resolve) => resolve(handlers[kind](request))).then((r) => r.answer);

  function start() {
    if (worker !== undefined) return worker;
    worker = null;
    if (!self.noteflipCode) return worker;
    try {
      // JZZ looks for `global` where there is no window.
      const code = `self.global = self; (${self.noteflipCode})();`;
      worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    } catch {
      worker = null;
      return worker;
    }
    worker.onmessage = ({ data }) => {
      if (data.cannot !== undefined) { giveUp(); return; }
      const asking = waiting.get(data.id);
      waiting.delete(data.id);
      if (data.error !== undefined) asking.reject(errorOf(data.error)); else asking.resolve(data.answer);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      giveUp();
    };
    return worker;
  }

  // A worker that cannot run (a policy, no memory, a module that does not
  // start): what it was asked is answered here, and so is all that follows.
  function giveUp() {
    if (!worker) return;
    worker.terminate();
    worker = null;
    for (const asking of waiting.values()) here(asking.kind, asking.request).then(asking.resolve, asking.reject);
    waiting.clear();
  }

  return function ask(kind, request) {
    if (!start()) return here(kind, request);
    const id = ++asked;
    return new Promise((resolve, reject) => {
      waiting.set(id, { kind, request, resolve, reject });
      worker.postMessage({ id, kind, request });
    });
  };
}
