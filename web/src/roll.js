// The piano roll: one song's notes on a canvas, time across, pitch up, with
// the C of every octave named at the left and a ruler of bars (or seconds,
// for a song timed in SMPTE frames) along the top. The before and after
// rolls of a song share one view: the same time axis, zoom and scroll, and
// the same pitch scale. The drum channel (10) gets a lane of its own below.
const DRUMS = 9;
const DRUM_LANE = 36; // CSS pixels
const GUTTER = 34;    // the pitch axis's names
const RULER = 16;     // the bar numbers
const ROW_MIN = 3;    // a note's height, where the canvas may grow for it
const HEIGHT_MIN = 144;
const HEIGHT_MAX = 520;

// One hue per channel, far apart for the channels songs use most.
const HUES = [210, 20, 120, 280, 50, 170, 330, 90, 250, 0, 190, 300, 140, 30, 230, 70];

export function channelColour(channel, dark) {
  if (channel === DRUMS) return dark ? 'hsl(0 0% 80%)' : 'hsl(0 0% 30%)';
  return `hsl(${HUES[channel]} 75% ${dark ? 62 : 42}%)`;
}

// The lowest and highest melodic notes of the songs, a little apart, so
// that both rolls of a song use the same pitch scale.
export function pitchRange(...songs) {
  let low = 127, high = 0;
  for (const song of songs)
    for (const n of song.notes)
      if (n.channel !== DRUMS) { if (n.note < low) low = n.note; if (n.note > high) high = n.note; }
  if (low > high) return { low: 48, high: 72 };
  return { low: Math.max(0, low - 2), high: Math.min(127, high + 2) };
}

/** The canvas height that gives each row of the range ROW_MIN pixels or
 * more, within bounds, so that notes are thicker than 2 px where they can be. */
export function rollHeight(range, hasDrums) {
  const rows = range.high - range.low + 1;
  const wanted = rows * ROW_MIN + RULER + (hasDrums ? DRUM_LANE + 4 : 0);
  return Math.max(HEIGHT_MIN, Math.min(HEIGHT_MAX, wanted));
}

/** Bars and beats from the song's division and time signatures (4/4 until
 * the first, as a Standard MIDI File has it); null for SMPTE timing, which
 * has no beats. */
export function barsOf(song) {
  const division = song.division;
  if (!division || division & 0x8000) return null;
  const spans = [];
  let bar = 1;
  let from = { tick: 0, numerator: 4, denominator: 4 };
  const meters = song.meters ?? [];
  for (const m of meters) {
    const perBar = (division * 4 * from.numerator) / from.denominator;
    if (m.tick > from.tick) {
      spans.push({ ...from, bar, perBar });
      bar += Math.ceil((m.tick - from.tick) / perBar);
    }
    from = m;
  }
  spans.push({ ...from, bar, perBar: (division * 4 * from.numerator) / from.denominator });
  const spanAt = (tick) => {
    let s = spans[0];
    for (const span of spans) if (span.tick <= tick) s = span; else break;
    return s;
  };
  return {
    // { bar, beat } of a tick, counted from 1.
    at(tick) {
      const s = spanAt(tick);
      const perBeat = (division * 4) / s.denominator;
      const into = tick - s.tick;
      const bars = Math.floor(into / s.perBar);
      return { bar: s.bar + bars, beat: 1 + Math.floor((into - bars * s.perBar) / perBeat) };
    },
    // The tick of every bar's start up to end, with its number and beats.
    lines(end) {
      const out = [];
      for (let i = 0; i < spans.length; i++) {
        const s = spans[i];
        const stop = i + 1 < spans.length ? spans[i + 1].tick : end;
        for (let tick = s.tick, n = s.bar; tick < stop && out.length < 100000; tick += s.perBar, n++)
          out.push({ tick, bar: n, beats: s.numerator, perBeat: (division * 4) / s.denominator });
      }
      return out;
    },
  };
}

// Each note's start and end in seconds, the notes sorted into one list per
// channel and kind (mirrored or kept) for drawing, and per row (pitch, or
// drum note) for finding the one under the pointer, worked out once
// a song and choice: a redraw for a new width, zoom or scheme only scales
// them, and a move of the pointer looks at a handful of notes.
const layouts = new WeakMap();
function layOut(song, view) {
  const key = [...view.mirrored].join(',');
  const cached = layouts.get(song);
  if (cached && cached.key === key && cached.seconds === view.seconds) return cached;
  const count = song.notes.length;
  const start = new Float64Array(count);
  const end = new Float64Array(count);
  const lists = Array.from({ length: 32 }, () => []);
  const rows = Array.from({ length: 256 }, () => []);
  for (let i = 0; i < count; i++) {
    const n = song.notes[i];
    start[i] = view.seconds(n.start);
    end[i] = view.seconds(n.start + n.length);
    lists[(view.mirrored.has(n.track) ? 0 : 16) + n.channel].push(i);
    rows[rowOf(n)].push(i);
  }
  const laid = { key, seconds: view.seconds, start, end, buckets: lists.map((l) => Int32Array.from(l)), rows, byRow: null };
  layouts.set(song, laid);
  return laid;
}

// The rows in time, with the latest end so far in each, so that a search
// back in time knows where to stop; made at the first point over the roll.
function rowsOf(laid) {
  if (laid.byRow) return laid.byRow;
  const { start, end } = laid;
  laid.byRow = laid.rows.map((row) => {
    const notes = Int32Array.from(row.sort((a, b) => start[a] - start[b] || a - b));
    const reach = new Float64Array(notes.length);
    let most = -Infinity;
    notes.forEach((i, k) => { most = Math.max(most, end[i]); reach[k] = most; });
    return { notes, reach };
  });
  return laid.byRow;
}

/** Lays the song out for drawing ahead of its first draw, which then only
 * scales it; view needs only { seconds, mirrored }. */
export function layOutRoll(song, view) {
  layOut(song, view);
}

/** Readies the song's rows for the pointer, so that its first move over
 * the roll finds them made (the page calls it when idle). */
export function readyForPointer(song, view) {
  rowsOf(layOut(song, view));
}

const rowOf = (n) => (n.channel === DRUMS ? 128 : 0) + n.note;

const drums = new WeakMap();
function hasDrumsIn(song) {
  if (!drums.has(song)) drums.set(song, song.notes.some((n) => n.channel === DRUMS));
  return drums.get(song);
}

// Where things are on a canvas of width and height for the view: time to x
// and back, pitch to y.
function geometry(width, height, view, hasDrums) {
  const keysTop = RULER;
  const keysHeight = (hasDrums ? height - DRUM_LANE - 4 : height) - keysTop;
  const { low, high } = view.range;
  const rowHeight = keysHeight / (high - low + 1);
  const shown = view.duration / view.zoom;
  const scale = (width - GUTTER) / shown;
  return {
    keysTop, keysHeight, rowHeight, low, high, scale,
    xOf: (seconds) => GUTTER + (seconds - view.start) * scale,
    secondsAt: (x) => view.start + (x - GUTTER) / scale,
    yOf: (note) => keysTop + keysHeight - (note - low + 1) * rowHeight,
    drumY: (note) => keysTop + keysHeight + 4 + ((127 - note) / 128) * (DRUM_LANE - 4),
  };
}

const BLACK = [1, 3, 6, 8, 10]; // the black keys' places in an octave from C
const isBlack = (note) => BLACK.includes(note % 12);
const MIDDLE_C = 60;
const KEYS = 10; // the keyboard strip's width at the gutter's right

/** Draws the song; returns how many notes were drawn. view holds the shared
 * axis: { seconds (tick to seconds), duration, start (seconds at the left),
 * zoom, range, mirrored (Set of track numbers), dark, bars (barsOf), names
 * (note names), texts }. The cursor, the playhead and the marked notes are
 * laid over the canvas by the page, so that they move without a redraw. */
export function drawRoll(canvas, song, view) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const style = getComputedStyle(canvas);
  const colour = (name, fallback) => style.getPropertyValue(name) || fallback;
  g.fillStyle = colour('--roll-bg', '#fff');
  g.fillRect(0, 0, width, height);

  const hasDrums = hasDrumsIn(song);
  const at = geometry(width, height, view, hasDrums);
  g.font = '10px system-ui, sans-serif';

  // The black keys' rows shaded, octave lines at every C, so that a mirror
  // reads as one, and bar lines.
  g.fillStyle = colour('--roll-black', '#f2f2ee');
  for (let n = at.low; n <= at.high; n++) if (isBlack(n)) g.fillRect(GUTTER, at.yOf(n), width, at.rowHeight);
  g.fillStyle = colour('--roll-grid', '#ddd');
  for (let n = Math.ceil(at.low / 12) * 12; n <= at.high; n += 12) g.fillRect(GUTTER, at.yOf(n) + at.rowHeight, width, 1);
  if (hasDrums) g.fillRect(GUTTER, at.keysTop + at.keysHeight + 1, width, 2);
  const marks = rulerMarks(view, at, width);
  for (const mark of marks) g.fillRect(at.xOf(mark.seconds), RULER, 1, height - RULER);

  g.save();
  g.beginPath();
  g.rect(GUTTER, 0, width - GUTTER, height);
  g.clip();
  const drawn = drawNotes(g, song, view, at, width);
  g.restore();

  // The axes over everything: a keyboard, note names at each C, the ruler.
  g.fillStyle = colour('--roll-bg', '#fff');
  g.fillRect(0, 0, GUTTER, height);
  g.fillRect(0, 0, width, RULER);
  drawKeys(g, at, colour);
  g.fillStyle = colour('--roll-text', '#555');
  g.textBaseline = 'middle';
  for (let n = Math.ceil(at.low / 12) * 12; n <= at.high; n += 12) {
    // Middle C stands out: it is where the built-in map mirrors.
    g.font = n === MIDDLE_C ? 'bold 10px system-ui, sans-serif' : '10px system-ui, sans-serif';
    g.fillText(view.names[n], 2, Math.min(at.keysTop + at.keysHeight - 5, Math.max(RULER + 5, at.yOf(n) + at.rowHeight / 2)));
  }
  g.font = '10px system-ui, sans-serif';
  canvas.dataset.beats = String(drawRuler(g, view, at, marks, colour));
  if (hasDrums) {
    const label = view.texts.drums;
    const labelWidth = g.measureText(label).width + 8;
    g.fillStyle = colour('--roll-bg', '#fff');
    g.fillRect(width - labelWidth, height - 14, labelWidth, 14);
    g.fillStyle = colour('--roll-text', '#555');
    g.fillText(label, width - labelWidth + 4, height - 7);
  }
  canvas.dataset.notes = String(drawn);
  // What the axes say, for the tests and for anyone who inspects the page.
  const octaves = [];
  for (let n = Math.ceil(at.low / 12) * 12; n <= at.high; n += 12) octaves.push(view.names[n]);
  canvas.dataset.axis = octaves.join(' ');
  canvas.dataset.ruler = marks.slice(0, 50).map((m) => m.label).join(' ');
  return drawn;
}

// A piano keyboard along the pitch axis: black keys dark where the rows are
// tall enough to tell them, middle C marked with a dot.
function drawKeys(g, at, colour) {
  const left = GUTTER - KEYS;
  g.fillStyle = colour('--roll-key', '#fff');
  g.fillRect(left, at.keysTop, KEYS, at.keysHeight);
  g.fillStyle = colour('--roll-key-black', '#555');
  for (let n = at.low; n <= at.high; n++) {
    if (isBlack(n)) g.fillRect(left, at.yOf(n), KEYS * 0.65, at.rowHeight);
    else if (n % 12 === 0 || n % 12 === 5) g.fillRect(left, at.yOf(n) + at.rowHeight - 0.5, KEYS, 0.5);
  }
  if (MIDDLE_C >= at.low && MIDDLE_C <= at.high) {
    g.fillStyle = colour('--accent', '#c00');
    g.beginPath();
    g.arc(GUTTER - 3, at.yOf(MIDDLE_C) + at.rowHeight / 2, Math.min(2.5, Math.max(1.5, at.rowHeight / 2)), 0, 7);
    g.fill();
  }
  g.fillRect(GUTTER - 1, at.keysTop, 1, at.keysHeight);
}

// The ruler's numbers, and a tick at every beat where beats are 5 px apart;
// returns how many ticks it drew.
function drawRuler(g, view, at, marks, colour) {
  const width = g.canvas.clientWidth;
  let ticks = 0;
  if (view.bars) {
    g.fillStyle = colour('--roll-grid', '#ddd');
    for (const line of view.bars.lines(view.endTick)) {
      const x = at.xOf(view.seconds(line.tick));
      const next = at.xOf(view.seconds(line.tick + line.perBeat));
      if (next - x < 5) break;
      if (x > width) break;
      for (let beat = 0; beat < line.beats; beat++) {
        const bx = at.xOf(view.seconds(line.tick + beat * line.perBeat));
        if (bx >= GUTTER && bx <= width) { g.fillRect(bx, RULER - (beat ? 4 : 7), 1, beat ? 4 : 7); ticks++; }
      }
    }
  }
  g.fillStyle = colour('--roll-text', '#555');
  let lastRight = -Infinity;
  for (const mark of marks) {
    const x = at.xOf(mark.seconds);
    if (x < GUTTER - 1 || x - 2 < lastRight) continue;
    g.fillText(mark.label, x + 2, RULER / 2);
    lastRight = x + 2 + g.measureText(mark.label).width + 6;
  }
  return ticks;
}

// The ruler's marks in the view: bars (every bar, or every 2nd, 4th ...
// when they would crowd), or seconds for a song without beats.
function rulerMarks(view, at, width) {
  const end = view.start + view.duration / view.zoom;
  const marks = [];
  if (view.bars) {
    const lines = view.bars.lines(view.endTick);
    const visible = lines.filter((l) => { const s = view.seconds(l.tick); return s >= view.start && s <= end; });
    const step = 2 ** Math.max(0, Math.ceil(Math.log2((visible.length * 28) / Math.max(1, width - GUTTER))));
    for (const l of visible) if ((l.bar - 1) % step === 0) marks.push({ seconds: view.seconds(l.tick), label: String(l.bar) });
    return marks;
  }
  const shown = end - view.start;
  const steps = [0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
  const step = steps.find((s) => (shown / s) * 40 <= width - GUTTER) ?? 1200;
  for (let s = Math.ceil(view.start / step) * step; s <= end; s += step)
    marks.push({ seconds: s, label: `${Number(s.toFixed(2))}${view.texts.seconds}` });
  return marks;
}

// Mirrored notes over the faint notes of tracks left as they are; one path
// a colour, since a fill per note is what a large song's draw spends most on.
function drawNotes(g, song, view, at, width) {
  const laid = layOut(song, view);
  const height = Math.max(1, at.rowHeight - (at.rowHeight > 3 ? 1 : 0.5));
  let drawn = 0;
  for (const kept of [true, false]) {
    g.globalAlpha = kept ? 0.3 : 1;
    for (let channel = 0; channel < 16; channel++) {
      const notes = laid.buckets[(kept ? 16 : 0) + channel];
      if (notes.length === 0) continue;
      g.fillStyle = channelColour(channel, view.dark);
      g.beginPath();
      for (let k = 0; k < notes.length; k++) {
        const i = notes[k];
        const n = song.notes[i];
        const x = at.xOf(laid.start[i]);
        const w = Math.max(1, (laid.end[i] - laid.start[i]) * at.scale);
        if (x > width || x + w < GUTTER) continue;
        if (channel === DRUMS) {
          g.rect(x, at.drumY(n.note), w, 3);
        } else {
          if (n.note < at.low || n.note > at.high) continue;
          g.rect(x, at.yOf(n.note), w, height);
        }
        drawn++;
      }
      g.fill();
    }
  }
  g.globalAlpha = 1;
  return drawn;
}

/** The note under the point (x, y) of the canvas, as an index, or -1: of
 * the notes in the rows at y, the latest to start that sounds at x. */
export function noteAt(canvas, song, view, x, y) {
  const at = geometry(canvas.clientWidth, canvas.clientHeight, view, hasDrumsIn(song));
  const laid = layOut(song, view);
  const seconds = at.secondsAt(x);
  const slack = 3 / at.scale; // a few pixels either side for short notes
  // The rows whose boxes (3 px or more tall, a pixel of slack) may hold y.
  let first, last;
  if (y > at.keysTop + at.keysHeight + 1) {
    const note = 127 - ((y - at.keysTop - at.keysHeight - 4) / (DRUM_LANE - 4)) * 128;
    first = 128 + Math.max(0, Math.floor(note) - 6);
    last = 128 + Math.min(127, Math.ceil(note) + 18);
  } else {
    const note = at.low + (at.keysTop + at.keysHeight - y) / at.rowHeight;
    first = Math.max(0, Math.floor(note - 1 - 2 / at.rowHeight));
    last = Math.min(127, Math.ceil(note - 1 + 5 / at.rowHeight));
  }
  let best = -1;
  for (let row = first; row <= last; row++) {
    const { notes, reach } = rowsOf(laid)[row];
    // The last note to start by the pointer's time, then back while one may still sound.
    let lo = 0, hi = notes.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (laid.start[notes[mid]] - slack <= seconds) lo = mid + 1; else hi = mid;
    }
    for (let k = lo - 1; k >= 0 && reach[k] + slack >= seconds; k--) {
      const i = notes[k];
      if (laid.end[i] + slack < seconds) continue;
      const box = boxOf(song.notes[i], laid, i, at);
      if (y >= box.y - 1 && y <= box.y + box.h + 1 && (best < 0 || laid.start[i] > laid.start[best])) best = i;
      break;
    }
  }
  return best;
}

function boxOf(n, laid, i, at) {
  const drum = n.channel === DRUMS;
  return {
    x: at.xOf(laid.start[i]), w: Math.max(3, (laid.end[i] - laid.start[i]) * at.scale),
    y: drum ? at.drumY(n.note) : at.yOf(n.note), h: drum ? 3 : Math.max(3, at.rowHeight),
  };
}

/** Where note index is drawn on the canvas for the view: { x, y, w, h }. */
export function noteBox(canvas, song, view, index) {
  const at = geometry(canvas.clientWidth, canvas.clientHeight, view, hasDrumsIn(song));
  return boxOf(song.notes[index], layOut(song, view), index, at);
}

/** x on the canvas of seconds for the view; at the left of the notes' area or
 * right of the canvas when it is out of the view. */
export function xAtSeconds(canvas, view, seconds) {
  return geometry(canvas.clientWidth, canvas.clientHeight, view, false).xOf(seconds);
}

/** Where the notes' area starts on the canvas, and its pixels a second. */
export function pixelsPerSecond(canvas, view) {
  return { left: GUTTER, scale: geometry(canvas.clientWidth, canvas.clientHeight, view, false).scale };
}

/** Seconds at x on the canvas for the view. */
export function secondsAtX(canvas, view, x) {
  return Math.max(0, geometry(canvas.clientWidth, canvas.clientHeight, view, false).secondsAt(x));
}

/** The notes' indices in time order, for stepping through them by key. */
export function timeOrder(song) {
  return song.notes.map((_, i) => i).sort((a, b) => song.notes[a].start - song.notes[b].start || song.notes[a].note - song.notes[b].note);
}
