// A song's channel messages in time order, ready to play: read by JZZ's
// SMF reader and timed by the song's tempo map. Reading a large song takes
// seconds, so it is done in a worker that runs the page's own script (the
// build wraps it as noteflipCode for this), and on the main thread only
// where no worker can start.
import JZZ from 'jzz';
import SMF from 'jzz-midi-smf';
import { secondsOf } from './bridge.js';

SMF(JZZ);

function binaryString(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return s;
}

/** { times (ms), messages (status | data1 << 8 | data2 << 16 | length << 24),
 * durationMS } of the song's bytes; timing is { division, tempos } as
 * readNotes gives them. Throws JZZ's error for bytes it cannot read. */
export function eventsOf(bytes, timing) {
  const smf = new JZZ.MIDI.SMF(binaryString(bytes));
  const seconds = secondsOf(timing);
  const ticks = [], packed = [];
  let end = 0;
  for (const track of smf) {
    if (!(track instanceof JZZ.MIDI.SMF.MTrk)) continue;
    for (const e of track) {
      if (e.tt > end) end = e.tt;
      const status = e[0];
      if (e.length < 2 || e.length > 3 || status < 0x80 || status > 0xef) continue;
      ticks.push(e.tt);
      packed.push(status | (e[1] << 8) | ((e[2] ?? 0) << 16) | (e.length << 24));
    }
  }
  // In time, and within one time in the song's own order (track by track).
  const order = Array.from(ticks, (_, i) => i).sort((a, b) => ticks[a] - ticks[b] || a - b);
  const times = new Float64Array(order.length);
  const messages = new Uint32Array(order.length);
  order.forEach((from, i) => { times[i] = seconds(ticks[from]) * 1000; messages[i] = packed[from]; });
  return { times, messages, durationMS: seconds(end) * 1000 };
}

/** In the worker: answers each { id, bytes, timing } with its events or
 * the reason they could not be read. */
export function serveEvents() {
  self.onmessage = ({ data }) => {
    try {
      const events = eventsOf(data.bytes, data.timing);
      self.postMessage({ id: data.id, events }, [events.times.buffer, events.messages.buffer]);
    } catch (error) {
      self.postMessage({ id: data.id, error: error.message });
    }
  };
}

let worker;
let asked = 0;
const waiting = new Map();

function startWorker() {
  if (worker !== undefined) return worker;
  worker = null;
  try {
    // JZZ looks for `global` where there is no window.
    const code = `self.global = self; (${self.noteflipCode})();`;
    worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    worker.onmessage = ({ data }) => {
      const { resolve, reject } = waiting.get(data.id);
      waiting.delete(data.id);
      if (data.error !== undefined) reject(new Error(data.error)); else resolve(data.events);
    };
  } catch {
    worker = null; // the main thread, then
  }
  return worker;
}

/** The events of the song's bytes, read off the main thread where it can be. */
export function prepare(bytes, timing) {
  const plain = { division: timing.division, tempos: timing.tempos };
  if (!self.noteflipCode || !startWorker()) return new Promise((resolve) => resolve(eventsOf(bytes, plain)));
  const id = ++asked;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, bytes, timing: plain });
  });
}
