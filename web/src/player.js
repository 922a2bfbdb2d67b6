// Playing a song in the page: a General MIDI synth in Web Audio (JZZ's tiny
// synth, drums on channel 10 as General MIDI has them), or a Web MIDI output
// when the browser offers one and it is chosen. JZZ reads the song's events
// (off the main thread, see playlist.js); the page sends them itself, so
// that it can start anywhere, pause, resume and seek.
import JZZ from 'jzz';
import Tiny from 'jzz-synth-tiny';

Tiny(JZZ);

export const SYNTH = 'In-page synth';
let synth = null;
let engine = null;
// { events, out, onStop, next, zero (performance.now() at 0 ms), pausedAt (ms or null), timer }
let current = null;
const ports = new Map();

function midiEngine() {
  // Web MIDI only: JZZ's other engines probe for a browser plugin with an
  // <object>, which the page's Content-Security-Policy rightly refuses.
  if (!engine) engine = JZZ({ sysex: false, engine: 'webmidi' });
  return engine;
}

/** The outputs one may choose: the synth, and each Web MIDI output. */
export async function outputNames() {
  const names = [SYNTH];
  if (typeof navigator === 'undefined' || !navigator.requestMIDIAccess) return names;
  try {
    const info = await new Promise((resolve, reject) => midiEngine().and(function () { resolve(this.info()); }).or(reject));
    for (const out of info.outputs || []) if (!/Web Audio/.test(out.name)) names.push(out.name);
  } catch {
    // No Web MIDI here or it was refused: the synth alone.
  }
  return names;
}

function port(name) {
  if (name === SYNTH || !name) {
    if (!synth) synth = JZZ.synth.Tiny();
    return synth;
  }
  if (!ports.has(name)) ports.set(name, midiEngine().openMidiOut(name));
  return ports.get(name);
}

function send(out, packed) {
  const bytes = [packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff];
  out.send(bytes.slice(0, packed >>> 24));
}

// The first event at or after ms.
function indexAt(events, ms) {
  let lo = 0, hi = events.times.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (events.times[mid] < ms) lo = mid + 1; else hi = mid;
  }
  return lo;
}

// Started part way in, each channel gets the programs, controllers and
// bend it would have had there, so that the song sounds as it does there.
function chase(out, events, upTo) {
  const last = new Map();
  for (let i = 0; i < upTo; i++) {
    const packed = events.messages[i];
    const kind = packed & 0xf0;
    if (kind === 0xc0 || kind === 0xe0) last.set(packed & 0xff, packed);
    else if (kind === 0xb0 && ((packed >> 8) & 0xff) < 120) last.set(packed & 0xffff, packed);
  }
  for (const packed of last.values()) send(out, packed);
}

function silence(out) {
  for (let c = 0; c < 16; c++) out.allSoundOff(c);
}

function step() {
  const now = performance.now() - current.zero;
  const { events, out } = current;
  const count = events.times.length;
  while (current.next < count && events.times[current.next] <= now) send(out, events.messages[current.next++]);
  if (current.next >= count && now >= events.durationMS) { finish(); return; }
  current.timer = setTimeout(step, 5);
}

function run(fromMS) {
  current.next = indexAt(current.events, fromMS);
  current.zero = performance.now() - fromMS;
  current.pausedAt = null;
  step();
}

/** Plays the events (playlist.js) from seconds on the named output; onStop
 * is called once when it ends or is stopped. */
export function play(events, fromSeconds, outputName, onStop) {
  stop();
  const out = port(outputName);
  current = { events, out, onStop, next: 0, zero: 0, pausedAt: null, timer: 0 };
  const from = Math.max(0, Math.min(fromSeconds * 1000, events.durationMS));
  chase(out, events, indexAt(events, from));
  run(from);
}

/** Where the playing is, in seconds; null when nothing plays. */
export function position() {
  if (!current) return null;
  const ms = current.pausedAt ?? performance.now() - current.zero;
  return Math.min(ms, current.events.durationMS) / 1000;
}

export function paused() {
  return current !== null && current.pausedAt !== null;
}

export function pause() {
  if (!current || current.pausedAt !== null) return;
  current.pausedAt = performance.now() - current.zero;
  clearTimeout(current.timer);
  silence(current.out);
}

export function resume() {
  if (current && current.pausedAt !== null) run(current.pausedAt);
}

/** Moves the playing to seconds, playing or paused. */
export function seek(seconds) {
  if (!current) return;
  const ms = Math.max(0, Math.min(seconds * 1000, current.events.durationMS));
  silence(current.out);
  chase(current.out, current.events, indexAt(current.events, ms));
  if (current.pausedAt !== null) { current.pausedAt = ms; return; }
  clearTimeout(current.timer);
  run(ms);
}

function finish() {
  const { out, onStop, timer } = current;
  clearTimeout(timer);
  current = null;
  // Every note off and every controller back, on every channel.
  for (let c = 0; c < 16; c++) { out.allSoundOff(c); out.resetAllControllers(c); }
  if (onStop) onStop();
}

export function stop() {
  if (current) finish();
}

export function playing() {
  return current !== null;
}
