// The page's wiring: songs in, choices read, each song flipped by the C++
// job, drawn before and after, played, and offered for download.
import { loadCore, secondsOf } from './bridge.js';
import { barsOf, drawRoll, pitchRange, rollHeight, timeOrder } from './roll.js';
import { choices, remember, remembered, restoreChoices } from './choices.js';
import { setZoom, wireRoll } from './rollview.js';
import { setUpMapEditor } from './mapeditor.js';
import { language, preferredLanguage, setLanguage, t } from './texts.js';
import * as player from './player.js';
import { zipSync } from 'fflate';

const $ = (selector, from = document) => from.querySelector(selector);
// { name, jobName, bytes, before, error, result, after, item, url, cursor, view, stale }
const songs = [];
let core;
let chosenMap;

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

function addSong(name, bytes) {
  const item = $('#song-template').content.firstElementChild.cloneNode(true);
  const song = { name, jobName: jobNameOf(name), bytes, item, cursor: 0, view: { zoom: 1, start: 0 }, selected: null };
  $('.name', item).textContent = name;
  try {
    song.before = core.readNotes(bytes, song.jobName);
    song.seconds = secondsOf(song.before);
    song.bars = barsOf(song.before);
    song.order = timeOrder(song.before);
  } catch (error) {
    song.error = error.reason ?? { en: error.message, ja: error.message };
  }
  translate(item);
  nameSong(song);
  wireSong(song);
  songs.push(song);
  $('#results').append(item);
  flipSong(song);
}

// The song's controls, named for it in the page's language.
function nameSong(song) {
  $('.remove', song.item).setAttribute('aria-label', t('removeSong', song.name));
  $('.before', song.item).setAttribute('aria-label', t('rollOf', song.name, 'before'));
  $('.after', song.item).setAttribute('aria-label', t('rollOf', song.name, 'after'));
}

function removeSong(song) {
  if (song.playing) player.stop();
  if (song.url) URL.revokeObjectURL(song.url);
  song.item.remove();
  songs.splice(songs.indexOf(song), 1);
  updateSongs();
}

function flipSong(song) {
  const item = song.item;
  const map = chosenMap();
  // A map that does not read keeps the last good results, marked as not
  // current, until it reads again; nothing is offered meanwhile.
  song.stale = !map.ok;
  $('.stale-note', item).hidden = !song.stale || song.error !== undefined;
  item.classList.toggle('stale', song.stale);
  if (song.stale) {
    if (song.url) URL.revokeObjectURL(song.url);
    song.url = null;
    $('.download', item).removeAttribute('href');
    // A song come in since the map broke has no results yet to keep.
    if (!song.result && !song.error) $('.body', item).hidden = true;
    return;
  }
  if (song.url) URL.revokeObjectURL(song.url);
  song.url = null;
  song.result = null;
  let failure = song.error?.[language()];
  if (!failure) {
    try {
      song.result = core.flipSong(song.bytes, { ...choices(chosenMap()), name: song.jobName });
      song.after = core.readNotes(song.result.bytes, song.result.outputName);
    } catch (error) {
      failure = error.message;
    }
  }
  item.classList.toggle('failed', Boolean(failure));
  $('.body', item).hidden = Boolean(failure);
  const download = $('.download', item);
  if (failure) {
    $('.line', item).textContent = failure;
    download.removeAttribute('href');
    return;
  }
  $('.line', item).textContent = doneLine(song);
  song.url = URL.createObjectURL(new Blob([song.result.bytes], { type: 'audio/midi' }));
  download.href = song.url;
  download.download = downloadName(song);
  download.textContent = t('download', download.download);
  const from = $('.from', item);
  from.max = String(Math.max(0.1, Math.floor(songDuration(song) * 10) / 10));
  draw(song);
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

function viewOf(song) {
  const duration = songDuration(song);
  const zoom = song.view.zoom;
  const start = Math.min(song.view.start, duration - duration / zoom);
  const tracks = song.result.report.tracksMirrored;
  return {
    seconds: song.seconds, duration, zoom, start: Math.max(0, start),
    range: pitchRange(song.before, song.after),
    mirrored: new Set(Array.from({ length: tracks }, (_, i) => i)),
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    cursor: song.cursor, bars: song.bars, endTick: Math.max(song.before.endTick, song.after.endTick),
    names: core.noteNames, texts: { drums: t('drums'), seconds: t('seconds') },
  };
}

function draw(song) {
  if (!song.result) return;
  const view = viewOf(song);
  const hasDrums = song.before.notes.some((n) => n.channel === 9);
  const height = `${rollHeight(view.range, hasDrums)}px`;
  const canvases = { before: $('.before', song.item), after: $('.after', song.item) };
  for (const canvas of Object.values(canvases)) canvas.style.height = height;
  const drawnBefore = drawRoll(canvases.before, song.before, { ...view, selected: song.selected?.roll === 'before' ? song.selected.index : null });
  const drawnAfter = drawRoll(canvases.after, song.after, { ...view, selected: song.selected?.roll === 'after' ? song.selected.index : null });
  // The caption says what was done: the song's tracks and those mirrored.
  const { tracks, tracksMirrored } = song.result.report;
  const what = tracks === 1 ? t('mirroredOnly') : tracksMirrored > 1 ? t('mirroredAll', tracksMirrored) : t('mirroredFirst', tracks);
  const truncated = song.before.truncated ? t('truncated') : '';
  $('.legend', song.item).textContent = t('legend', what, t('drawn', drawnBefore, drawnAfter), truncated);
}

function formatTime(seconds) {
  const m = Math.floor(seconds / 60);
  return `${m}:${(seconds - m * 60).toFixed(1).padStart(4, '0')}`;
}

function setCursor(song, seconds) {
  song.cursor = Math.max(0, Math.min(seconds, songDuration(song)));
  $('.from', song.item).value = String(song.cursor);
  $('.from-text', song.item).textContent = formatTime(song.cursor);
  draw(song);
}

// What the rolls' handling needs of the page.
const page = { get core() { return core; }, draw, songDuration: (s) => songDuration(s), setCursor, viewOf };

function wireSong(song) {
  const item = song.item;
  const stopButton = $('.stop', item);
  let tick = 0;
  const start = (bytes) => {
    for (const other of songs) { $('.stop', other.item).disabled = true; other.playing = false; }
    const position = player.play(bytes, song.cursor, $('#output').value, () => {
      clearInterval(tick);
      song.playing = false;
      stopButton.disabled = true;
      item.classList.remove('playing');
      $('.from-text', item).textContent = formatTime(song.cursor);
    });
    song.playing = true;
    item.classList.add('playing');
    stopButton.disabled = false;
    clearInterval(tick);
    tick = setInterval(() => {
      const at = position();
      $('.from-text', item).textContent = formatTime(at);
      item.dataset.position = String(at);
    }, 100);
  };
  $('.play-before', item).addEventListener('click', () => start(song.bytes));
  $('.play-after', item).addEventListener('click', () => song.result && start(song.result.bytes));
  stopButton.addEventListener('click', () => player.stop());
  $('.remove', item).addEventListener('click', () => removeSong(song));
  $('.from', item).addEventListener('input', (event) => setCursor(song, Number(event.target.value)));
  $('.zoom', item).addEventListener('input', (event) => setZoom(song, Number(event.target.value), page));
  $('.scroll', item).addEventListener('input', (event) => {
    const room = songDuration(song) * (1 - 1 / song.view.zoom);
    song.view.start = (Number(event.target.value) / 1000) * room;
    draw(song);
  });
  wireRoll(song, $('.before', item), 'before', page);
  wireRoll(song, $('.after', item), 'after', page);
}

function flipAll() {
  for (const song of songs) flipSong(song);
  updateSongs();
  remember(language());
}

// The ZIP button, the clear button and the status, counting what failed.
function updateSongs() {
  const written = songs.filter((s) => s.result && !s.stale);
  const zip = $('#zip');
  zip.disabled = written.length === 0;
  zip.textContent = written.length > 1 ? t('zipMany', written.length) : t('zip');
  $('#clear').disabled = songs.length === 0;
  const failed = songs.filter((s) => s.error).length;
  $('#status').textContent = songs.length ? t('status', songs.length, failed) : t('noSongs');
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

async function takeFiles(fileList) {
  // Taken at once: the list empties when the input is cleared for the next choice.
  const first = songs.length;
  for (const file of [...fileList]) addSong(file.name, new Uint8Array(await file.arrayBuffer()));
  updateSongs();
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
function switchLanguage(chosen) {
  setLanguage(chosen);
  $('#language').value = language();
  for (const song of songs) nameSong(song);
  fillOutputs();
  flipAll();
  chosenMap.recheck();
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
    description: $('#map-show'), onChange: flipAll, kept, t, language,
  });
  for (const input of document.querySelectorAll('input[name=tracks], input[name=bends]'))
    input.addEventListener('change', flipAll);
  $('#zip').addEventListener('click', downloadZip);
  $('#clear').addEventListener('click', () => { for (const song of [...songs]) removeSong(song); });
  $('#language').addEventListener('change', (event) => switchLanguage(event.target.value));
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
  window.noteflipPage = { core, songs, flipAll, draw, takeFiles }; // for the tests and the benchmark
}

start().catch((error) => {
  $('#status').textContent = t('cannotStart', error.message);
});
