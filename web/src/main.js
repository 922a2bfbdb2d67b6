// The page's wiring: songs in, choices read, each song flipped by the C++
// job, drawn before and after, played, and offered for download.
import { loadCore, secondsOf } from './bridge.js';
import { drawRoll, pitchRange } from './roll.js';
import { setUpMapEditor } from './mapeditor.js';
import * as player from './player.js';
import { zipSync } from 'fflate';

const $ = (selector, from = document) => from.querySelector(selector);
const songs = []; // { name, jobName, bytes, before, error, result, after, item, url, cursor }
let core;
let chosenMap;

const count = (n, one, many) => `${n.toLocaleString('en-US')} ${n === 1 ? one : many}`;

// The line the command line says for a written song, the remedy in the
// page's words.
function doneLine(song) {
  return core.doneLine(song.result.report, song.jobName, song.result.outputName,
                       '“All tracks” mirrors them');
}

function choices() {
  return {
    allTracks: $('input[name=tracks]:checked').value === 'all',
    bends: $('input[name=bends]:checked').value || undefined,
    map: chosenMap().map,
    mapName: 'map',
  };
}

// The job takes names with a three-letter extension; song.midi is flipped
// as song.mid would be.
function jobNameOf(name) {
  return core.isSongName(name) ? name : `${stem(name)}.mid`;
}

// The name without its extension.
function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function addSong(name, bytes) {
  const item = $('#song-template').content.firstElementChild.cloneNode(true);
  const song = { name, jobName: jobNameOf(name), bytes, item, cursor: 0 };
  $('.name', item).textContent = name;
  try {
    song.before = core.readNotes(bytes, song.jobName);
    song.seconds = secondsOf(song.before);
  } catch (error) {
    song.error = error.message;
  }
  wireSong(song);
  songs.push(song);
  $('#results').append(item);
  flipSong(song);
}

function flipSong(song) {
  const item = song.item;
  if (song.url) URL.revokeObjectURL(song.url);
  song.url = null;
  song.result = null;
  let failure = song.error;
  if (!failure) {
    try {
      song.result = core.flipSong(song.bytes, { ...choices(), name: song.jobName });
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
  download.textContent = `Download ${download.download}`;
  const duration = songDuration(song);
  const from = $('.from', item);
  from.max = String(Math.max(0.1, Math.floor(duration * 10) / 10));
  draw(song);
}

// What the job saves the song as.
function downloadName(song) {
  return core.outputName(song.jobName);
}

function songDuration(song) {
  const end = Math.max(song.before.endTick, song.after ? song.after.endTick : 0);
  return Math.max(0.001, song.seconds(end));
}

function draw(song) {
  if (!song.result) return;
  const dark = matchMedia('(prefers-color-scheme: dark)').matches;
  const tracks = song.result.report.tracksMirrored;
  const mirrored = new Set(Array.from({ length: tracks }, (_, t) => t));
  const view = {
    seconds: song.seconds, duration: songDuration(song), range: pitchRange(song.before, song.after),
    mirrored, dark, cursor: song.cursor,
  };
  const drawnBefore = drawRoll($('.before', song.item), song.before, view);
  const drawnAfter = drawRoll($('.after', song.item), song.after, view);
  const truncated = song.before.truncated ? '; the song has more notes than are drawn' : '';
  $('.legend', song.item).textContent =
    `${tracks === 1 ? 'Track 1' : `Tracks 1-${tracks}`} mirrored (bright); other tracks faint. ` +
    `${count(drawnBefore, 'note', 'notes')} before, ${drawnAfter.toLocaleString('en-US')} after${truncated}.`;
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

function wireSong(song) {
  const item = song.item;
  const stopButton = $('.stop', item);
  let tick = 0;
  const start = (bytes) => {
    for (const other of songs) $('.stop', other.item).disabled = true;
    const position = player.play(bytes, song.cursor, $('#output').value, () => {
      clearInterval(tick);
      stopButton.disabled = true;
      item.classList.remove('playing');
      $('.from-text', item).textContent = formatTime(song.cursor);
    });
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
  $('.from', item).addEventListener('input', (event) => setCursor(song, Number(event.target.value)));
  for (const canvas of item.querySelectorAll('canvas')) {
    canvas.addEventListener('click', (event) => {
      const box = canvas.getBoundingClientRect();
      setCursor(song, ((event.clientX - box.left) / box.width) * songDuration(song));
    });
  }
}

function flipAll() {
  for (const song of songs) flipSong(song);
  updateZip();
}

function updateZip() {
  const written = songs.filter((s) => s.result);
  const button = $('#zip');
  button.disabled = written.length === 0;
  button.textContent = written.length > 1 ? `Download all ${written.length} as ZIP` : 'Download all as ZIP';
}

function downloadZip() {
  const files = {};
  for (const song of songs) {
    if (!song.result) continue;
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
  for (const file of [...fileList]) addSong(file.name, new Uint8Array(await file.arrayBuffer()));
  updateZip();
  $('#status').textContent = `${count(songs.length, 'song', 'songs')}.`;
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

async function start() {
  const began = performance.now();
  core = await loadCore();
  chosenMap = setUpMapEditor(core, {
    select: $('#map-choice'), editor: $('#map-text'), problems: $('#map-problems'),
    description: $('#map-show'), onChange: flipAll,
  });
  for (const input of document.querySelectorAll('input[name=tracks], input[name=bends]'))
    input.addEventListener('change', flipAll);
  $('#zip').addEventListener('click', downloadZip);
  wireDrop();
  matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => songs.forEach(draw));
  let resizing = 0;
  window.addEventListener('resize', () => { clearTimeout(resizing); resizing = setTimeout(() => songs.forEach(draw), 100); });
  player.outputNames().then((names) => {
    const select = $('#output');
    select.replaceChildren(...names.map((n) => new Option(n, n)));
  });
  $('#status').textContent = 'Ready: drop or choose MIDI files.';
  // Milliseconds from the start of navigation, and of the module's start.
  document.body.dataset.ready = String(performance.now());
  document.body.dataset.coreStart = String(performance.now() - began);
  window.noteflipPage = { core, songs, flipAll, draw, takeFiles }; // for the tests and the benchmark
}

start().catch((error) => {
  $('#status').textContent = `The page could not start: ${error.message}`;
});
