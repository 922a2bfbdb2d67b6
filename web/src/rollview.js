// The piano rolls of a song as one handles them: zoom (the slider, or
// Ctrl and the wheel), pan (the slider, the wheel sideways, or a drag), a
// click to choose where playing starts, and a note told at the pointer by
// name, channel and place, with where it went marked in the other roll; on
// focus the arrow keys step from note to note in time. The cursor, the
// playhead and the marks lie over the canvases, so they move without a redraw.
import { noteAt, noteBox, pixelsPerSecond, secondsAtX, xAtSeconds } from './roll.js';
import { t } from './texts.js';

const $ = (selector, from) => from.querySelector(selector);
const ZOOM_MAX = 6; // 2 ** 6 times

// page: { core, draw, drawSoon, songDuration, setCursor, viewOf } of the page's wiring.
// Zoom from 1 to 64 times about a time kept in place (the middle of the
// view, or the time under the pointer); the scroll slider then moves the view along.
export function setZoom(song, power, page, keep) {
  const duration = page.songDuration(song);
  const shown = duration / song.view.zoom;
  const anchor = keep ?? { seconds: song.view.start + shown / 2, fraction: 0.5 };
  song.view.zoom = 2 ** Math.max(0, Math.min(ZOOM_MAX, power));
  const now = duration / song.view.zoom;
  song.view.start = Math.max(0, Math.min(duration - now, anchor.seconds - anchor.fraction * now));
  $('.zoom', song.item).value = String(Math.log2(song.view.zoom));
  $('.scroll', song.item).disabled = song.view.zoom <= 1;
  syncScroll(song, page);
  page.drawSoon(song);
}

export function syncScroll(song, page) {
  const room = page.songDuration(song) * (1 - 1 / song.view.zoom);
  $('.scroll', song.item).value = String(room > 0 ? Math.round((song.view.start / room) * 1000) : 0);
}

function panTo(song, start, page) {
  const duration = page.songDuration(song);
  song.view.start = Math.max(0, Math.min(duration - duration / song.view.zoom, start));
  syncScroll(song, page);
  page.drawSoon(song);
}

const notesOf = (song, roll) => (roll === 'before' ? song.before : song.after);
const otherRoll = (roll) => (roll === 'before' ? 'after' : 'before');

// The same note in the other roll: the flip keeps each note's place in the
// list, its track, channel and start, so the index is checked, then looked for.
function partnerOf(song, roll, index) {
  const n = notesOf(song, roll).notes[index];
  const others = notesOf(song, otherRoll(roll)).notes;
  const same = (o) => o && o.track === n.track && o.channel === n.channel && o.start === n.start;
  if (same(others[index])) return index;
  return others.findIndex(same);
}

// The note's name, channel and place, for the pointer and the keyboard.
function describe(song, roll, index, page) {
  const n = notesOf(song, roll).notes[index];
  let where;
  if (song.bars) {
    const { bar, beat } = song.bars.at(n.start);
    where = t('barBeat', bar, beat);
  } else {
    where = t('atSeconds', song.seconds(n.start));
  }
  return `${t(roll)}: ${t('noteAt', page.core.noteNames[n.note], n.channel + 1, where)}`;
}

function placeBox(element, box, width) {
  const shown = box && box.x + box.w >= 0 && box.x <= width;
  element.hidden = !shown;
  if (!shown) return;
  Object.assign(element.style, { left: `${box.x - 2}px`, top: `${box.y - 2}px`, width: `${box.w + 4}px`, height: `${box.h + 4}px` });
}

function placeLine(element, canvas, view, seconds) {
  const x = seconds === null || seconds === undefined ? -1 : xAtSeconds(canvas, view, seconds);
  element.hidden = x < pixelsPerSecond(canvas, view).left || x > canvas.clientWidth;
  element.style.left = `${x}px`;
}

/** The overlays of the song's rolls put where the view now has them. */
export function placeOverlays(song, page, playhead = song.playhead) {
  if (!song.result) return;
  const view = page.viewOf(song);
  for (const roll of ['before', 'after']) {
    const canvas = $(`canvas.${roll}`, song.item);
    const box = canvas.parentElement;
    placeLine($('.cursor', box), canvas, view, song.cursor);
    placeLine($('.playhead', box), canvas, view, playhead);
    const mark = $('.mark', box);
    const h = song.hover;
    const index = !h ? -1 : h.roll === roll ? h.index : h.partner;
    mark.classList.toggle('partner', Boolean(h) && h.roll !== roll);
    placeBox(mark, index >= 0 ? noteBox(canvas, notesOf(song, roll), view, index) : null, canvas.clientWidth);
  }
}

// Shows the note in the tip, beside the point (x, y) of the figure, and
// marks it and where it went; index -1 takes the tip away.
function show(song, roll, index, page, x, y) {
  const tip = $('.tip', song.item);
  if (index < 0) {
    song.hover = null;
    tip.hidden = true;
    $('.note-tip', tip).textContent = '';
    placeOverlays(song, page);
    return;
  }
  const partner = partnerOf(song, roll, index);
  song.hover = { roll, index, partner };
  $('.note-tip', tip).textContent = describe(song, roll, index, page);
  const other = notesOf(song, otherRoll(roll)).notes[partner];
  $('.tip-other', tip).textContent = other ? `${t(otherRoll(roll))}: ${page.core.noteNames[other.note]}` : '';
  tip.hidden = false;
  const figure = tip.parentElement;
  // Right of the pointer, or left of it where the figure ends first.
  const right = x + 14 + tip.offsetWidth <= figure.clientWidth;
  const left = Math.max(0, right ? x + 14 : x - 14 - tip.offsetWidth);
  // Below the pointer, or above it when the figure ends first.
  const top = y + 18 + tip.offsetHeight > figure.clientHeight ? y - 8 - tip.offsetHeight : y + 18;
  Object.assign(tip.style, { left: `${left}px`, top: `${Math.max(0, top)}px` });
  placeOverlays(song, page);
}

// The point of an event, or of a note's box, in the figure's pixels.
function inFigure(canvas, x, y) {
  const figure = canvas.closest('figure').getBoundingClientRect();
  const box = canvas.getBoundingClientRect();
  return { x: box.left - figure.left + x, y: box.top - figure.top + y };
}

function showNoteOf(song, roll, index, page) {
  const canvas = $(`canvas.${roll}`, song.item);
  const box = noteBox(canvas, notesOf(song, roll), page.viewOf(song), index);
  const at = inFigure(canvas, Math.max(0, box.x), box.y + box.h);
  show(song, roll, index, page, at.x, at.y - 12);
}

export function wireRoll(song, canvas, roll, page) {
  let drag = null;
  canvas.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || !song.result) return;
    drag = { x: event.clientX, start: song.view.start, moved: false, perSecond: pixelsPerSecond(canvas, page.viewOf(song)).scale };
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (!drag) return;
    const dx = event.clientX - drag.x;
    if (Math.abs(dx) > 4) drag.moved = true;
    if (drag.moved && song.view.zoom > 1) panTo(song, drag.start - dx / drag.perSecond, page);
  });
  // A press let go where it began is a click: playing starts (or goes) there.
  canvas.addEventListener('pointerup', (event) => {
    if (!drag) return;
    const { moved } = drag;
    drag = null;
    if (moved) return;
    const box = canvas.getBoundingClientRect();
    page.setCursor(song, secondsAtX(canvas, page.viewOf(song), event.clientX - box.left));
  });
  canvas.addEventListener('pointercancel', () => { drag = null; });
  canvas.addEventListener('mousemove', (event) => {
    if (!song.result || drag?.moved) return;
    const box = canvas.getBoundingClientRect();
    const x = event.clientX - box.left, y = event.clientY - box.top;
    const index = noteAt(canvas, notesOf(song, roll), page.viewOf(song), x, y);
    if (index === (song.hover?.roll === roll ? song.hover.index : -2)) return;
    const at = inFigure(canvas, x, y);
    show(song, roll, index, page, at.x, at.y);
  });
  canvas.addEventListener('mouseleave', () => { if (song.hover?.roll === roll) show(song, roll, -1, page); });
  canvas.addEventListener('wheel', (event) => {
    if (!song.result) return;
    if (event.ctrlKey) {
      // Ctrl and the wheel (or a pinch on a touchpad) zoom about the pointer.
      event.preventDefault();
      const box = canvas.getBoundingClientRect();
      const view = page.viewOf(song);
      const { left, scale } = pixelsPerSecond(canvas, view);
      const x = Math.max(left, event.clientX - box.left);
      const keep = { seconds: view.start + (x - left) / scale, fraction: (x - left) / (canvas.clientWidth - left) };
      setZoom(song, Math.log2(song.view.zoom) - event.deltaY / 250, page, keep);
      return;
    }
    if (song.view.zoom <= 1 || Math.abs(event.deltaX) < Math.abs(event.deltaY)) return;
    event.preventDefault();
    const shown = page.songDuration(song) / song.view.zoom;
    panTo(song, song.view.start + (event.deltaX / canvas.clientWidth) * shown, page);
  }, { passive: false });
  // From the keyboard: the focus shows a note, the arrows step in time.
  canvas.addEventListener('focus', () => {
    if (song.result && song.hover?.roll !== roll && song.order.length) showNoteOf(song, roll, song.order[0], page);
  });
  canvas.addEventListener('blur', () => { if (song.hover?.roll === roll) show(song, roll, -1, page); });
  canvas.addEventListener('keydown', (event) => {
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (!step || !song.result || song.order.length === 0) return;
    event.preventDefault();
    const here = song.hover?.roll === roll ? song.order.indexOf(song.hover.index) : -1;
    const next = song.order[Math.max(0, Math.min(song.order.length - 1, here + step))];
    // The note's start kept in view.
    const seconds = song.seconds(notesOf(song, roll).notes[next].start);
    const shown = page.songDuration(song) / song.view.zoom;
    if (seconds < song.view.start || seconds > song.view.start + shown) {
      panTo(song, seconds - shown / 4, page);
      page.draw(song);
    }
    showNoteOf(song, roll, next, page);
  });
}
