// Playing a song in the page: a General MIDI synth in Web Audio (JZZ's tiny
// synth, drums on channel 10 as General MIDI has them), or a Web MIDI output
// when the browser offers one and it is chosen.
import JZZ from 'jzz';
import Tiny from 'jzz-synth-tiny';
import SMF from 'jzz-midi-smf';

Tiny(JZZ);
SMF(JZZ);

export const SYNTH = 'In-page synth';
let synth = null;
let engine = null;
let current = null; // { player, port, onStop }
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

function binaryString(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return s;
}

/** Plays bytes from seconds on the named output; onStop is called once when
 * it ends or is stopped. Returns a function that tells the position in seconds. */
export function play(bytes, fromSeconds, outputName, onStop) {
  stop();
  const out = port(outputName);
  const player = new JZZ.MIDI.SMF(binaryString(bytes)).player();
  player.connect(out);
  current = { player, out, onStop };
  player.onEnd = () => { if (current && current.player === player) finish(); };
  player.jumpMS(Math.max(0, fromSeconds * 1000));
  player.play();
  return () => player.positionMS() / 1000;
}

function finish() {
  const { out, onStop } = current;
  current = null;
  // Every note off and every controller back, on every channel.
  for (let c = 0; c < 16; c++) { out.allSoundOff(c); out.resetAllControllers(c); }
  if (onStop) onStop();
}

export function stop() {
  if (!current) return;
  current.player.stop();
  finish();
}

export function playing() {
  return current !== null;
}
