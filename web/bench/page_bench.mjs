// The page's speed, measured in Debian's chromium (a benchmark, not a test):
// the time from opening the page to ready, the flip of a 2 MB song and the
// piano roll of it before and after, the song from its drop to drawn, and
// the page's weight; then a Play click and the pointer moving over a roll,
// on that song.
// Run after the build: node bench/page_bench.mjs [RUNS]
// (NOTEFLIP_PAGE_DIST names another build of the page, to compare.)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { song, busyTrack, track } from '../../npm/test/songs.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const dist = process.env.NOTEFLIP_PAGE_DIST ?? path.join(here, '..', 'dist');
const runs = Number(process.argv[2] ?? 7);

// 2 MB of notes, bends and pressures on every channel over 19 tracks, a
// little under the store's free room.
const all = Array.from({ length: 16 }, (_, c) => c);
const conductor = track([0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20]);
const big = song(1, 960, [conductor, ...Array.from({ length: 19 }, (_, t) => busyTrack(all, 23400, 100 + t))]);

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'],
});
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 900 });

const ready = [];
for (let i = 0; i < runs; i++) {
  await page.goto(`file://${path.join(dist, 'index.html')}`);
  await page.waitForSelector('body[data-ready]');
  ready.push(await page.evaluate(() => Number(document.body.dataset.ready)));
}

const timings = await page.evaluate(async (bytes, runs) => {
  const song = new Uint8Array(bytes);
  const { core, takeFiles, songs, draw, settled } = window.noteflipPage;
  const flips = [], reads = [], draws = [];
  let result;
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    result = core.flipSong(song, { name: 'big.mid', allTracks: true });
    flips.push(performance.now() - t);
    t = performance.now();
    core.readNotes(result.bytes, 'big.MID');
    reads.push(performance.now() - t);
  }
  // Dropped to drawn: the file read, its notes read, flipped, read again
  // and both rolls drawn, each time on a cleared page.
  document.querySelector('input[name=tracks][value=all]').click();
  // The longest task the main thread runs from the drop until the rolls
  // are drawn and the page is idle again: how long the page stops answering.
  const drops = [], dropTasks = [];
  for (let i = 0; i < runs; i++) {
    document.querySelector('#clear').click();
    await new Promise((r) => setTimeout(r, 50));
    let longest = 0;
    const watch = new PerformanceObserver((list) => { for (const e of list.getEntries()) longest = Math.max(longest, e.duration); });
    watch.observe({ type: 'longtask' });
    const t = performance.now();
    await takeFiles([new File([song], 'big.mid')]);
    drops.push(performance.now() - t);
    // The idle work after the draw (the rows the pointer looks in) counts too.
    await new Promise((r) => setTimeout(r, 600));
    watch.disconnect();
    dropTasks.push(longest);
  }
  const s = songs[songs.length - 1];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    draw(s);
    draws.push(performance.now() - t);
  }
  // A choice changed: the flip again, its notes read, laid out and drawn.
  const changes = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    document.querySelector(`input[name=tracks][value=${i % 2 ? 'all' : 'first'}]`).click();
    await settled?.();
    changes.push(performance.now() - t);
  }
  // Play: how long the click holds the page, how long until it plays, and
  // the longest task the page runs meanwhile (and for 300 ms after), each
  // time from Start at 0; the first click reads the song, the others
  // find it read.
  const plays = [], toPlaying = [], playTasks = [];
  for (let i = 0; i < runs; i++) {
    // A task of its own, so that the benchmark's own work before is not counted.
    await new Promise((r) => setTimeout(r, 50));
    let longest = 0;
    const watch = new PerformanceObserver((list) => { for (const e of list.getEntries()) longest = Math.max(longest, e.duration); });
    watch.observe({ type: 'longtask' });
    const t = performance.now();
    s.item.querySelector('.play-after').click();
    plays.push(performance.now() - t);
    while (!s.item.classList.contains('playing')) await new Promise((r) => setTimeout(r, 5));
    toPlaying.push(performance.now() - t);
    await new Promise((r) => setTimeout(r, 300));
    watch.disconnect();
    playTasks.push(longest);
    s.item.querySelector('.stop').click();
  }
  // The pointer swept across the after roll: the time each move takes.
  const canvas = s.item.querySelector('canvas.after');
  const box = canvas.getBoundingClientRect();
  const moves = [];
  for (let k = 0; k < 200; k++) {
    const x = box.left + 40 + ((k * 37) % Math.max(1, box.width - 44));
    const y = box.top + 20 + ((k * 13) % Math.max(1, box.height - 24));
    const t = performance.now();
    canvas.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
    moves.push(performance.now() - t);
  }
  return { flips, reads, draws, drops, dropTasks, changes, plays, toPlaying, playTasks, moves, notes: s.before.notes.length, line: s.item.querySelector('.line').textContent };
}, [...big], runs);
await browser.close();

let weight = 0, gzipped = 0;
for (const file of fs.readdirSync(dist)) {
  const bytes = fs.readFileSync(path.join(dist, file));
  weight += bytes.length;
  gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
}

const ms = (v) => `${v.toFixed(1)} ms`;
console.log(`song: ${big.length.toLocaleString('en-US')} bytes, ${timings.notes.toLocaleString('en-US')} notes (${timings.line})`);
console.log(`load to ready:          ${ms(median(ready))} (median of ${runs})`);
console.log(`flip, all tracks:       ${ms(median(timings.flips))}`);
console.log(`notes read for drawing: ${ms(median(timings.reads))}`);
console.log(`piano roll, both drawn: ${ms(median(timings.draws))} (a redraw)`);
console.log(`dropped to drawn:       ${ms(median(timings.drops))} (read, flipped, both rolls drawn)`);
console.log(`  the longest task:     ${ms(median(timings.dropTasks))} (${ms(Math.min(...timings.dropTasks))}-${ms(Math.max(...timings.dropTasks))})`);
console.log(`a choice changed:       ${ms(median(timings.changes))} (flip, notes read, laid out and both drawn)`);
console.log(`Play clicked:           ${ms(median(timings.plays))} the click itself, ${ms(timings.toPlaying[0])} to playing the first time (${ms(median(timings.toPlaying))} the median)`);
console.log(`  the longest task meanwhile: ${ms(timings.playTasks[0])} the first time (${ms(median(timings.playTasks))} the median)`);
console.log(`pointer over a roll:    ${ms(median(timings.moves))} a move (median of 200), ${ms(Math.max(...timings.moves))} the slowest`);
console.log(`page weight:            ${weight.toLocaleString('en-US')} bytes, ${gzipped.toLocaleString('en-US')} gzipped`);
