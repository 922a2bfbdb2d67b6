// Songs for the tests: the project's fixtures, and songs made here so that
// every shape the job meets is covered without large files in the tree.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const native = process.env.NOTEFLIP_NATIVE ?? path.join(root, 'build', 'noteflip');
export const notemap = process.env.NOTEFLIP_NOTEMAP ?? path.join(root, 'build', 'notemap');

// The fuzzer's case format: commented hex, an options byte (bit 0 all tracks,
// bit 1 a map of 2-byte-length follows, bit 2 a store slack byte follows),
// then the song.
export function decodeFuzzCase(text) {
  const hex = text.split('\n').map((line) => line.replace(/#.*/, '')).join(' ').match(/[0-9a-fA-F]{2}/g) ?? [];
  const bytes = Uint8Array.from(hex.map((h) => parseInt(h, 16)));
  const options = bytes[0];
  let at = 1;
  let map;
  if (options & 2) {
    const n = ((bytes[at] << 8) | bytes[at + 1]) % 4353;
    map = bytes.slice(at + 2, at + 2 + n);
    at += 2 + n;
  }
  if (options & 4) at += 1;
  return { song: bytes.slice(at), map, allTracks: (options & 1) !== 0 };
}

export function fuzzCases() {
  const folder = path.join(root, 'tests', 'hostile', 'fuzz_cases');
  return fs.readdirSync(folder).filter((f) => f.endsWith('.hex')).sort()
    .map((f) => ({ name: f, ...decodeFuzzCase(fs.readFileSync(path.join(folder, f), 'latin1')) }));
}

function be(n, size) {
  const out = [];
  for (let s = (size - 1) * 8; s >= 0; s -= 8) out.push((n >>> s) & 0xff);
  return out;
}

function varLen(n) {
  const out = [n & 0x7f];
  while ((n >>>= 7)) out.unshift((n & 0x7f) | 0x80);
  return out;
}

export function track(events) {
  const data = [...events, 0x00, 0xff, 0x2f, 0x00];
  return [0x4d, 0x54, 0x72, 0x6b, ...be(data.length, 4), ...data];
}

export function song(format, division, tracks) {
  return Uint8Array.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, ...be(format, 2), ...be(tracks.length, 2),
    ...be(division, 2), ...tracks.flat()]);
}

// A little generator that gives the same numbers on every run.
function random(seed) {
  let x = seed;
  // The high bits: the low ones of such a generator repeat after a few steps.
  return (n) => { x = (x * 1103515245 + 12345) & 0x7fffffff; return (x >>> 12) % n; };
}

// A track of notes, bends and pressures on the given channels, with running
// status, note-offs of both kinds and a sysex here and there.
export function busyTrack(channels, events, seed) {
  const r = random(seed);
  const out = [];
  let last = -1;
  for (let i = 0; i < events; i++) {
    const channel = channels[r(channels.length)];
    const kind = [0x90, 0x90, 0x80, 0xe0, 0xa0, 0xb0, 0xc0][r(7)];
    const status = kind | channel;
    out.push(...varLen(r(200)));
    if (status !== last || r(4) === 0) out.push(status);
    last = status;
    if (kind === 0xc0) out.push(r(128));
    else out.push(r(128), kind === 0x90 && r(5) === 0 ? 0 : r(128));
    if (r(50) === 0) { out.push(0, 0xf0, 3, 0x7e, 0x7f, 0xf7); last = -1; }
  }
  return track(out);
}

const conductor = track([0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x00, 0xff, 0x58, 0x04, 4, 2, 24, 8]);

// Songs made here: a format 1 song whose first track holds no notes (the
// common case the hint is for), a format 0 song on every channel with the
// drums, a song whose first track ends earliest, one near the store's room,
// and one over it.
export function generatedSongs() {
  const all = Array.from({ length: 16 }, (_, c) => c);
  return [
    { name: 'format1.mid', song: song(1, 480, [conductor, busyTrack([0, 1], 300, 1), busyTrack([9], 200, 2), busyTrack([3, 4, 5], 300, 3)]) },
    { name: 'format0.mid', song: song(0, 96, [busyTrack(all, 2000, 4)]) },
    { name: 'short-first.mid', song: song(1, 120, [busyTrack([0], 5, 5), busyTrack([6, 7, 8], 800, 6)]) },
    { name: 'large.mid', song: song(1, 960, [conductor, ...Array.from({ length: 18 }, (_, t) => busyTrack(all, 24000, 10 + t))]) },
    { name: 'too-large.mid', song: song(1, 960, Array.from({ length: 30 }, (_, t) => busyTrack(all, 30000, 40 + t))) },
  ];
}

// Bytes that are no song, each with a different reason.
export const brokenSongs = [
  { name: 'short.mid', song: Uint8Array.from([0x4d, 0x54, 0x68, 0x64]) },
  { name: 'noheader.mid', song: new TextEncoder().encode('This is a text file and no song at all, long enough.') },
  // A header whose track chunk claims more bytes than follow.
  { name: 'truncated.mid', song: Uint8Array.from([...song(0, 96, [track([0x00, 0x90, 0x3c, 0x40])])].slice(0, 27)) },
  { name: 'many-tracks.mid', song: song(1, 96, Array.from({ length: 40 }, () => track([]))) },
];
