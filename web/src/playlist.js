// A song's channel messages in time order, ready to play: read by JZZ's
// SMF reader and timed by the song's tempo map. Reading a large song takes
// seconds, so it is done in a worker (worker.js), and on the main thread
// only where no worker can start.
import JZZ from 'jzz';
import SMF from 'jzz-midi-smf';
import { secondsOf } from './bridge.js';
import { workerFor } from './worker.js';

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

/** The answer to an events request ({ bytes, timing }), its arrays handed
 * over rather than copied. */
export function eventsAnswer({ bytes, timing }) {
  const events = eventsOf(bytes, timing);
  return { answer: events, transfer: [events.times.buffer, events.messages.buffer] };
}

// A worker of its own, so that reading a long song to play never holds up
// a flip.
const ask = workerFor({ events: eventsAnswer });

/** The events of the song's bytes, read off the main thread where it can be. */
export function prepare(bytes, timing) {
  return ask('events', { bytes, timing: { division: timing.division, tempos: timing.tempos } });
}
