// The piano rolls of a song as one handles them: zoom and scroll, a click
// to choose where playing starts, and a note told by name, channel and
// place on hover, or on focus with the arrow keys stepping in time.
import { noteAt, secondsAtX } from './roll.js';
import { t } from './texts.js';

const $ = (selector, from) => from.querySelector(selector);

// page: { core, draw, songDuration, setCursor, viewOf } of the page's wiring.
// Zoom from 1 to 64 times; the scroll slider then moves the view along.
export function setZoom(song, power, page) {
  const duration = page.songDuration(song);
  const middle = song.view.start + duration / song.view.zoom / 2;
  song.view.zoom = 2 ** power;
  song.view.start = Math.max(0, middle - duration / song.view.zoom / 2);
  const scroll = $('.scroll', song.item);
  scroll.disabled = song.view.zoom <= 1;
  syncScroll(song, page);
  page.draw(song);
}

export function syncScroll(song, page) {
  const room = page.songDuration(song) * (1 - 1 / song.view.zoom);
  $('.scroll', song.item).value = String(room > 0 ? Math.round((song.view.start / room) * 1000) : 0);
}

// The note's name, channel and place, for the hover and the keyboard.
function tellNote(song, roll, index, page) {
  const notes = roll === 'before' ? song.before : song.after;
  const n = notes.notes[index];
  const tip = $('.note-tip', song.item);
  if (!n) { tip.textContent = ''; return; }
  let where;
  if (song.bars) {
    const { bar, beat } = song.bars.at(n.start);
    where = t('barBeat', bar, beat);
  } else {
    where = t('atSeconds', song.seconds(n.start));
  }
  tip.textContent = `${t(roll)}: ${t('noteAt', page.core.noteNames[n.note], n.channel + 1, where)}`;
}

function select(song, roll, index, page) {
  song.selected = index >= 0 ? { roll, index } : null;
  tellNote(song, roll, index, page);
  page.draw(song);
}

export function wireRoll(song, canvas, roll, page) {
  const notesOf = () => (roll === 'before' ? song.before : song.after);
  canvas.addEventListener('click', (event) => {
    const box = canvas.getBoundingClientRect();
    page.setCursor(song, secondsAtX(canvas, page.viewOf(song), event.clientX - box.left));
  });
  canvas.addEventListener('mousemove', (event) => {
    if (!song.result) return;
    const box = canvas.getBoundingClientRect();
    const index = noteAt(canvas, notesOf(), page.viewOf(song), event.clientX - box.left, event.clientY - box.top);
    if (index >= 0 && (song.selected?.index !== index || song.selected?.roll !== roll)) select(song, roll, index, page);
  });
  canvas.addEventListener('wheel', (event) => {
    if (song.view.zoom <= 1 || Math.abs(event.deltaX) < Math.abs(event.deltaY)) return;
    event.preventDefault();
    const duration = page.songDuration(song);
    const shown = duration / song.view.zoom;
    song.view.start = Math.max(0, Math.min(duration - shown, song.view.start + (event.deltaX / canvas.clientWidth) * shown));
    syncScroll(song, page);
    page.draw(song);
  }, { passive: false });
  // From the keyboard: the focus shows a note, the arrows step in time.
  canvas.addEventListener('focus', () => {
    if (song.result && song.selected?.roll !== roll) select(song, roll, song.order[0] ?? -1, page);
  });
  canvas.addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (!step || !song.result || song.order.length === 0) return;
    event.preventDefault();
    const here = song.selected?.roll === roll ? song.order.indexOf(song.selected.index) : -1;
    const next = Math.max(0, Math.min(song.order.length - 1, here + step));
    select(song, roll, song.order[next], page);
    // The note's start kept in view.
    const seconds = song.seconds(notesOf().notes[song.order[next]].start);
    const shown = page.songDuration(song) / song.view.zoom;
    if (seconds < song.view.start || seconds > song.view.start + shown) {
      song.view.start = Math.max(0, seconds - shown / 4);
      syncScroll(song, page);
      page.draw(song);
    }
  });
}
