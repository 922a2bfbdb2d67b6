// The page's wiring: songs in, choices read, each song flipped by the C++
// job, drawn before and after, played, and offered for download.
import { loadCore, secondsOf, withNotes } from './bridge.js';
import { barsOf, drawRoll, layOutRoll, pitchRange, readyForPointer, rollHeight, timeOrder } from './roll.js';
import { choices, remember, remembered, restoreChoices } from './choices.js';
import { placeOverlays, setZoom, wireRoll } from './rollview.js';
import { eventsAnswer, prepare } from './playlist.js';
import { flipJob } from './flipjob.js';
import { cannotServe, serve, workerFor } from './worker.js';
import { setUpMapEditor } from './mapeditor.js';
import { language, preferredLanguage, setLanguage, t } from './texts.js';
import * as player from './player.js';
import { zipSync } from 'fflate';

const $ = (selector, from = document) => from.querySelector(selector);
// { name, jobName, bytes, before, error, result, after, item, url, cursor, view, stale,
//   range, events (the sides' playing events, as promises), hover, playhead,
//   asked (the latest flip asked for: an answer to an older one is dropped) }
const songs = [];
let core;
let chosenMap;
// The flips, in a worker of their own: a large song never holds the page.
const flips = workerFor({ flip: (request) => flipJob(core, request), ready: () => ({ answer: true }) });
let flipping = 0; // flips asked for and not yet answered

// --- Songs ----------------------------------------------------------------

// The job takes names with a three-letter extension; song.midi is flipped
// as song.mid would be, and told by its own name.
function jobNameOf(name) {
  return core.isSongName(name) ? name : `${stem(name)}.mid`;
}

// The name without its extension.
function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// What the job saves the song as.
function downloadName(song) {
  return core.outputName(song.jobName);
}

function translate(root) {
  for (const element of root.querySelectorAll('[data-t]')) element.textContent = t(element.dataset.t);
}

// Shown at once, flipped in the worker; the promise is kept when the song is drawn.
function addSong(name, bytes) {
  const item = $('#song-template').content.firstElementChild.cloneNode(true);
  const song = { name, jobName: jobNameOf(name), bytes, item, cursor: 0, view: { zoom: 1, start: 0 }, hover: null, events: {}, asked: 0 };
  $('.name', item).textContent = name;
  translate(item);
  nameSong(song);
  wireSong(song);
  songs.push(song);
  $('#results').append(item);
  return flipSong(song);
}

// The song as read for drawing, from the worker's answer.
function takeBefore(song, answer) {
  if (answer.readError) {
    const { message, reason } = answer.readError;
    song.error = reason ?? { en: message, ja: message };
    return;
  }
  if (!answer.before) return;
  song.before = withNotes(answer.before);
  song.seconds = secondsOf(song.before);
  song.bars = barsOf(song.before);
  song.order = timeOrder(song.before);
}

// The page says it is at work while any flip is out: the results are
// marked busy for screen readers and the status says so, in words.
let whenSettled = [];
function countFlipping(change) {
  flipping += change;
  $('#results').setAttribute('aria-busy', String(flipping > 0));
  updateSongs();
  if (flipping === 0) for (const resolve of whenSettled.splice(0)) resolve();
}

// Kept once no flip is out (for the benchmark).
function settled() {
  return flipping === 0 ? Promise.resolve() : new Promise((resolve) => whenSettled.push(resolve));
}

// The download link offers url, or nothing (null), and says so: a link
// without an address is shown, and told, as a control that does nothing now.
function offer(item, url) {
  const download = $('.download', item);
  if (url) {
    download.href = url;
    download.removeAttribute('aria-disabled');
  } else {
    download.removeAttribute('href');
    download.setAttribute('aria-disabled', 'true');
  }
}

// The song's controls, named for it in the page's language.
function nameSong(song) {
  $('.remove', song.item).setAttribute('aria-label', t('removeSong', song.name));
  $('.before', song.item).setAttribute('aria-label', t('rollOf', song.name, 'before'));
  $('.after', song.item).setAttribute('aria-label', t('rollOf', song.name, 'after'));
  $('.play-before', song.item).setAttribute('aria-label', t('playSong', song.name, 'before'));
  $('.play-after', song.item).setAttribute('aria-label', t('playSong', song.name, 'after'));
}

function removeSong(song) {
  if (playingSong === song) player.stop();
  if (song.url) URL.revokeObjectURL(song.url);
  // The focus goes to the next song's Remove, or the one before, or the
  // songs' chooser when none is left, rather than to the page's start.
  const at = songs.indexOf(song);
  const next = songs[at + 1] ?? songs[at - 1];
  const hadFocus = song.item.contains(document.activeElement);
  song.item.remove();
  songs.splice(at, 1);
  updateSongs();
  if (hadFocus) (next ? $('.remove', next.item) : $('#files')).focus();
}

// The song flipped with the choices as they are now. A map that does not
// read keeps the last good results, marked as not current, until it reads
// again; nothing is offered meanwhile. A song that cannot be read says why
// whatever the map: there is nothing of it to keep.
async function flipSong(song) {
  const item = song.item;
  const asked = ++song.asked;
  const current = () => asked === song.asked && songs.includes(song);
  const map = chosenMap();
  song.stale = !map.ok && song.error === undefined;
  $('.stale-note', item).hidden = !song.stale;
  item.classList.toggle('stale', song.stale);
  item.removeAttribute('aria-busy');
  if (song.stale) {
    if (song.url) URL.revokeObjectURL(song.url);
    song.url = null;
    offer(item, null);
    // A song come in since the map broke has no results yet to keep, but
    // is read, so that one that cannot be read says why.
    if (!song.result) {
      $('.body', item).hidden = true;
      $('.line', item).textContent = '';
    }
    if (song.before) return;
  } else {
    if (playingSong === song) player.stop();
    song.events = {};
    if (song.url) URL.revokeObjectURL(song.url);
    song.url = null;
    song.result = null;
  }
  if (song.error) {
    await showOutcome(song, song.error[language()]);
    updateSongs();
    return;
  }
  // Nothing of the last choice is offered or played while the new one is
  // worked on; a song not yet drawn shows only that it is at work.
  offer(item, null);
  for (const play of item.querySelectorAll('.play-before, .play-after')) play.disabled = true;
  if (!song.drawn) $('.body', item).hidden = true;
  item.setAttribute('aria-busy', 'true');
  $('.line', item).textContent = t('flipping');
  countFlipping(1);
  try {
    const failure = await flipInWorker(song, map, current);
    // Removed, or flipped again since: this answer is no one's.
    if (!current()) return;
    if (song.stale && !song.error) {
      $('.line', item).textContent = '';
      return;
    }
    await showOutcome(song, failure, current);
  } finally {
    if (current()) item.removeAttribute('aria-busy');
    countFlipping(-1);
  }
}

// The flip asked of the worker and its answer taken in; the failure to
// show, if any.
async function flipInWorker(song, map, current) {
  let answer;
  try {
    answer = await flips('flip', {
      bytes: song.bytes, name: song.jobName, readBefore: !song.before,
      options: song.stale ? null : { ...choices(map), name: song.jobName },
    });
  } catch (error) {
    return error.message; // the worker and the page both failed it
  }
  if (!current()) return undefined;
  await takeAnswer(song, answer, current);
  if (song.error) {
    // A song that cannot be read says so, whatever the map.
    song.stale = false;
    $('.stale-note', song.item).hidden = true;
    song.item.classList.remove('stale');
    return song.error[language()];
  }
  return answer.flipError;
}

// A task of its own for each step of taking a large song in, so that the
// page answers the visitor between them.
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// The worker's answer taken into the song: its notes, and both rolls laid
// out, a step a task; current() says whether the answer is still wanted.
async function takeAnswer(song, answer, current) {
  takeBefore(song, answer);
  if (!answer.result) return;
  await nextTask();
  if (!current()) return;
  const after = withNotes(answer.after);
  const view = { seconds: song.seconds, mirrored: mirroredOf(answer.result.report) };
  layOutRoll(song.before, view);
  await nextTask();
  if (!current()) return;
  layOutRoll(after, view);
  await nextTask();
  if (!current()) return;
  song.result = answer.result;
  song.after = after;
}

// The song's line, download and rolls once its flip is answered; the
// after roll is drawn a task later, while current() holds.
async function showOutcome(song, failure, current = () => true) {
  const item = song.item;
  item.classList.toggle('failed', Boolean(failure));
  $('.body', item).hidden = Boolean(failure);
  const download = $('.download', item);
  const line = $('.line', item);
  if (failure) {
    line.textContent = failure;
    offer(item, null);
    item.classList.remove('warning');
    return;
  }
  // Written, but a track could not be read to its end (the first, or a later
  // one the song's end was taken from): the command line exits 1 for it, and
  // the page says so before the line.
  const report = song.result.report;
  const inPart = report.shortTracks > 0 || report.endFromCutTrack === 1;
  item.classList.toggle('warning', inPart);
  line.textContent = doneLine(song);
  if (inPart) line.prepend(Object.assign(document.createElement('strong'), { textContent: t('warning') }));
  for (const play of item.querySelectorAll('.play-before, .play-after')) play.disabled = false;
  song.range = pitchRange(song.before, song.after);
  song.url = URL.createObjectURL(new Blob([song.result.bytes], { type: 'audio/midi' }));
  offer(item, song.url);
  download.download = downloadName(song);
  download.textContent = t('download', download.download);
  const from = $('.from', item);
  from.max = String(Math.max(0.1, Math.floor(songDuration(song) * 10) / 10));
  $('.length', item).textContent = `/ ${formatTime(songDuration(song))}`;
  drawSides(song, ['before']);
  await nextTask();
  if (current()) drawSides(song, ['after']);
}

// The line for a written song, with the file's own name, as the job says it
// in the page's language.
function doneLine(song) {
  return core.doneLine(song.result.report, song.name, downloadName(song), t('remedy'), language());
}

function songDuration(song) {
  const end = Math.max(song.before.endTick, song.after ? song.after.endTick : 0);
  return Math.max(0.001, song.seconds(end));
}

// The tracks the flip mirrored, by number.
function mirroredOf(report) {
  return new Set(Array.from({ length: report.tracksMirrored }, (_, i) => i));
}

function viewOf(song) {
  const duration = songDuration(song);
  const zoom = song.view.zoom;
  const start = Math.min(song.view.start, duration - duration / zoom);
  return {
    seconds: song.seconds, duration, zoom, start: Math.max(0, start),
    range: song.range,
    mirrored: mirroredOf(song.result.report),
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    bars: song.bars, endTick: Math.max(song.before.endTick, song.after.endTick),
    names: core.noteNames, texts: { drums: t('drums'), seconds: t('seconds') },
  };
}

function draw(song) {
  drawSides(song, ['before', 'after']);
}

// The rolls of sides only: a song's first drawing takes one a task.
function drawSides(song, sides) {
  if (!song.result) return;
  const view = viewOf(song);
  const hasDrums = song.before.notes.some((n) => n.channel === 9);
  const height = `${rollHeight(view.range, hasDrums)}px`;
  const canvases = { before: $('.before', song.item), after: $('.after', song.item) };
  for (const canvas of Object.values(canvases)) canvas.style.height = height;
  song.drawn ??= {};
  for (const side of sides) song.drawn[side] = drawRoll(canvases[side], song[side], view);
  placeOverlays(song, page);
  // The rows the pointer looks in, made while the page has nothing to do.
  const idle = window.requestIdleCallback ?? ((f) => setTimeout(f, 200));
  for (const notes of [song.before, song.after]) idle(() => { if (song.result) readyForPointer(notes, viewOf(song)); });
  // The caption says what was done: the song's tracks and those mirrored.
  const { tracks, tracksMirrored } = song.result.report;
  const what = tracks === 1 ? t('mirroredOnly') : tracksMirrored > 1 ? t('mirroredAll', tracksMirrored) : t('mirroredFirst', tracks);
  const truncated = song.before.truncated ? t('truncated') : '';
  $('.legend', song.item).textContent = t('legend', what, t('drawn', song.drawn.before ?? 0, song.drawn.after ?? 0), truncated);
  $('.keys-note', song.item).textContent = t('middleC', core.noteNames[60]);
}

// One redraw a frame however many moves of a drag or the wheel ask for it.
function drawSoon(song) {
  if (song.drawing) return;
  song.drawing = requestAnimationFrame(() => { song.drawing = 0; draw(song); });
}

function formatTime(seconds) {
  const m = Math.floor(seconds / 60);
  return `${m}:${(seconds - m * 60).toFixed(1).padStart(4, '0')}`;
}

// Start at: where playing starts; while the song plays, it goes there.
function setCursor(song, seconds) {
  song.cursor = Math.max(0, Math.min(seconds, songDuration(song)));
  $('.from', song.item).value = String(song.cursor);
  if (playingSong === song) player.seek(song.cursor);
  else $('.from-text', song.item).textContent = formatTime(song.cursor);
  placeOverlays(song, page);
}

// What the rolls' handling needs of the page.
const page = { get core() { return core; }, draw, drawSoon, songDuration: (s) => songDuration(s), setCursor, viewOf };

// --- Playing ----------------------------------------------------------------

let playingSong = null; // the song playing or paused, with .side
let ticking = 0;

// The song's events for a side, read once (off the main thread) and kept
// until the song is flipped again.
function eventsFor(song, side) {
  if (!song.events[side]) song.events[side] = prepare(side === 'before' ? song.bytes : song.result.bytes, song.before);
  return song.events[side];
}

// Plays a side from Start at; a song already playing the other side goes
// on from where it is, and a paused one resumes.
async function playSide(song, side) {
  // A song shown as not current still plays what is shown.
  if (!song.result) return;
  const switching = playingSong === song;
  if (switching && song.side === side && player.paused()) { togglePause(song); return; }
  const time = $('.from-text', song.item);
  let events;
  try {
    if (!switching) time.textContent = t('preparing');
    events = await eventsFor(song, side);
  } catch (error) {
    time.textContent = t('cannotPlay', error.message);
    return;
  }
  if (!songs.includes(song)) return;
  const from = switching && song.side !== side ? player.position() : song.cursor;
  const wasPaused = switching && player.paused();
  // What plays ends first, its own way, so that its end is not taken for this one's.
  if (playingSong) player.stop();
  const stopped = () => endPlaying(song);
  playingSong = song;
  song.side = side;
  player.play(events, from, $('#output').value, stopped);
  if (wasPaused) player.pause();
  showPlaying(song);
}

function showPlaying(song) {
  const item = song.item;
  item.classList.add('playing');
  item.dataset.side = song.side;
  $('.stop', item).disabled = false;
  const pause = $('.pause', item);
  pause.disabled = false;
  pause.textContent = t(player.paused() ? 'resume' : 'pause');
  cancelAnimationFrame(ticking);
  const tick = () => {
    if (playingSong !== song) return;
    const at = player.position();
    $('.from-text', item).textContent = formatTime(at);
    item.dataset.position = String(at);
    song.playhead = at;
    placeOverlays(song, page);
    ticking = requestAnimationFrame(tick);
  };
  tick();
}

function endPlaying(song) {
  if (playingSong !== song) return;
  playingSong = null;
  cancelAnimationFrame(ticking);
  const item = song.item;
  item.classList.remove('playing');
  song.playhead = null;
  for (const button of ['.stop', '.pause']) $(button, item).disabled = true;
  $('.pause', item).textContent = t('pause');
  $('.from-text', item).textContent = formatTime(song.cursor);
  placeOverlays(song, page);
}

function togglePause(song) {
  if (playingSong !== song) return;
  if (player.paused()) player.resume(); else player.pause();
  $('.pause', song.item).textContent = t(player.paused() ? 'resume' : 'pause');
}

// Stop, and the focus back on the Play button of the side that played, so
// that the keyboard goes on from there.
function stopSong(song) {
  if (playingSong !== song) return;
  const side = song.side;
  const hadFocus = song.item.contains(document.activeElement);
  player.stop();
  if (hadFocus) $(`.play-${side}`, song.item).focus();
}

// Space plays and stops: the song playing, or the one holding the focus
// (the first otherwise), where Space has no other use.
function onSpace(event) {
  if (event.key !== ' ' || event.repeat || event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.target.closest('button, a, input, select, textarea, label')) return;
  const focused = songs.find((s) => s.item.contains(event.target));
  const song = playingSong ?? focused ?? songs.find((s) => s.result && !s.stale);
  if (!song) return;
  event.preventDefault();
  if (playingSong) stopSong(song); else playSide(song, 'after');
}

function wireSong(song) {
  const item = song.item;
  $('.play-before', item).addEventListener('click', () => playSide(song, 'before'));
  $('.play-after', item).addEventListener('click', () => playSide(song, 'after'));
  $('.pause', item).addEventListener('click', () => togglePause(song));
  $('.stop', item).addEventListener('click', () => stopSong(song));
  $('.remove', item).addEventListener('click', () => removeSong(song));
  $('.from', item).addEventListener('input', (event) => setCursor(song, Number(event.target.value)));
  $('.zoom', item).addEventListener('input', (event) => setZoom(song, Number(event.target.value), page));
  $('.scroll', item).addEventListener('input', (event) => {
    const room = songDuration(song) * (1 - 1 / song.view.zoom);
    song.view.start = (Number(event.target.value) / 1000) * room;
    drawSoon(song);
  });
  wireRoll(song, $('.before', item), 'before', page);
  wireRoll(song, $('.after', item), 'after', page);
}

// Kept when every song is flipped and drawn.
function flipAll() {
  const flipped = songs.map(flipSong);
  updateSongs();
  return Promise.all(flipped);
}

// A choice changed by the visitor: flipped again, and remembered; a map
// only once it reads, so that a visit never begins with a broken one.
function chosen(choice) {
  flipAll();
  if (choice) { remember(choice); return; }
  if (!chosenMap().ok) return;
  const map = $('#map-choice').value;
  remember({ map, mapText: map === 'own' ? $('#map-text').value : undefined });
}

// The ZIP button, the clear button and the status, counting what failed.
function updateSongs() {
  const written = songs.filter((s) => s.result && !s.stale);
  const zip = $('#zip');
  // Only once every song is flipped with the choices as they are now.
  zip.disabled = written.length === 0 || flipping > 0;
  zip.textContent = written.length > 1 ? t('zipMany', written.length) : t('zip');
  $('#clear').disabled = songs.length === 0;
  const failed = songs.filter((s) => s.error).length;
  let status = songs.length ? t('status', songs.length, failed) : t('noSongs');
  // The songs at work, not the flips asked for: a choice changed twice
  // over one song is one song still flipping.
  const busy = songs.filter((s) => s.item.hasAttribute('aria-busy')).length;
  if (busy > 0) status = t('flipping', busy);
  // The live region is told only what changed, so that it is not read again.
  if ($('#status').textContent !== status) $('#status').textContent = status;
}

function downloadZip() {
  const files = {};
  for (const song of songs) {
    if (!song.result || song.stale) continue;
    let name = downloadName(song);
    for (let n = 2; name in files; n++) name = downloadName(song).replace(/\.MID$/, `-${n}.MID`);
    files[name] = song.result.bytes;
  }
  const zip = zipSync(files, { level: 6 });
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
  a.download = 'noteflip.zip';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// Kept when the songs are flipped and drawn.
async function takeFiles(fileList) {
  // Taken at once: the list empties when the input is cleared for the next choice.
  const first = songs.length;
  const flipped = [];
  for (const file of [...fileList]) flipped.push(addSong(file.name, new Uint8Array(await file.arrayBuffer())));
  updateSongs();
  await Promise.all(flipped);
  // On a narrow screen the results are below the choices: bring the first into view.
  if (songs[first] && matchMedia('(max-width: 60rem)').matches)
    songs[first].item.scrollIntoView({ block: 'start' });
}

function wireDrop() {
  const drop = $('#drop');
  const over = (on) => (event) => { event.preventDefault(); drop.classList.toggle('over', on); };
  // The whole page takes a drop, so that a near miss never opens the file instead.
  document.addEventListener('dragover', over(true));
  document.addEventListener('dragleave', over(false));
  document.addEventListener('drop', (event) => {
    over(false)(event);
    takeFiles(event.dataTransfer.files);
  });
  $('#files').addEventListener('change', (event) => {
    takeFiles(event.target.files);
    event.target.value = '';
  });
}

// Every text of the page again, and each song's line, in language.
function switchLanguage(wanted) {
  setLanguage(wanted);
  $('#language').value = language();
  for (const song of songs) nameSong(song);
  fillOutputs();
  flipAll();
  chosenMap.recheck();
  if (playingSong) showPlaying(playingSong);
}

let outputNames = [];
function fillOutputs() {
  const select = $('#output');
  const kept = select.value;
  select.replaceChildren(...outputNames.map((n) => new Option(n === player.SYNTH ? t('synth') : n, n === player.SYNTH ? '' : n)));
  select.value = kept;
  if (select.selectedIndex < 0) select.selectedIndex = 0;
}

async function start() {
  const began = performance.now();
  const kept = remembered();
  setLanguage(kept.language ?? preferredLanguage());
  $('#language').value = language();
  core = await loadCore();
  restoreChoices(kept);
  chosenMap = setUpMapEditor(core, {
    select: $('#map-choice'), editor: $('#map-text'), problems: $('#map-problems'),
    description: $('#map-show'), onChange: () => chosen(), kept, t, language,
  });
  for (const input of document.querySelectorAll('input[name=tracks], input[name=bends], input[name=mpe]'))
    input.addEventListener('change', () => chosen({ [input.name]: input.value }));
  $('#zip').addEventListener('click', downloadZip);
  $('#clear').addEventListener('click', () => {
    for (const song of [...songs]) removeSong(song);
    $('#files').focus();
  });
  $('#language').addEventListener('change', (event) => {
    switchLanguage(event.target.value);
    remember({ language: language() });
  });
  document.addEventListener('keydown', onSpace);
  wireDrop();
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => songs.forEach(draw));
  let resizing = 0;
  window.addEventListener('resize', () => { clearTimeout(resizing); resizing = setTimeout(() => songs.forEach(draw), 100); });
  outputNames = [player.SYNTH];
  fillOutputs();
  player.outputNames().then((names) => { outputNames = names; fillOutputs(); });
  $('#status').textContent = t('ready');
  // Milliseconds from the start of navigation, and of the module's start.
  document.body.dataset.ready = String(performance.now());
  document.body.dataset.coreStart = String(performance.now() - began);
  window.noteflipPage = { core, songs, flipAll, draw, takeFiles, settled }; // for the tests and the benchmark
  // The worker and its module made once the page is ready, so that the
  // first song does not wait for them.
  (window.requestIdleCallback ?? setTimeout)(() => flips('ready', {}).catch(() => {}));
}

// The same script runs the page's workers (worker.js): the flips, with a
// module of their own, and the songs read for playing.
if (typeof document === 'undefined') {
  let workerCore;
  const coreHere = () => (workerCore ??= loadCore().catch((error) => { throw cannotServe(error); }));
  serve({
    flip: async (request) => flipJob(await coreHere(), request),
    ready: async () => { await coreHere(); return { answer: true }; },
    events: eventsAnswer,
  });
} else {
  start().catch((error) => {
    $('#status').textContent = t('cannotStart', error.message);
  });
}
