// The piano roll: one song's notes on a canvas, time across, pitch up. The
// before and after rolls of a song share one time axis; the drum channel
// (10) gets a lane of its own below the keyboard.
const DRUMS = 9;
const DRUM_LANE = 36; // CSS pixels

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

// Each note's start and end in seconds and the notes sorted into one list
// per channel and kind (mirrored or kept), worked out once a song and
// choice: a redraw for a new width or scheme only scales them.
const layouts = new WeakMap();
function layOut(song, view) {
  const key = [...view.mirrored].join(',');
  const cached = layouts.get(song);
  if (cached && cached.key === key && cached.seconds === view.seconds) return cached;
  const count = song.notes.length;
  const start = new Float64Array(count);
  const end = new Float64Array(count);
  const lists = Array.from({ length: 32 }, () => []);
  for (let i = 0; i < count; i++) {
    const n = song.notes[i];
    start[i] = view.seconds(n.start);
    end[i] = view.seconds(n.start + n.length);
    lists[(view.mirrored.has(n.track) ? 0 : 16) + n.channel].push(i);
  }
  const laid = { key, seconds: view.seconds, start, end, buckets: lists.map((l) => Int32Array.from(l)) };
  layouts.set(song, laid);
  return laid;
}

/** Draws the song; returns how many notes were drawn. view holds the shared
 * axis: { seconds (tick to seconds), duration, range, mirrored (Set of track
 * numbers), dark, cursor (seconds or null) }. */
export function drawRoll(canvas, song, view) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.round(width * ratio);
  canvas.height = Math.round(height * ratio);
  const g = canvas.getContext('2d');
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  const style = getComputedStyle(canvas);
  g.fillStyle = style.getPropertyValue('--roll-bg') || '#fff';
  g.fillRect(0, 0, width, height);

  const hasDrums = song.notes.some((n) => n.channel === DRUMS);
  const keysHeight = hasDrums ? height - DRUM_LANE - 4 : height;
  const { low, high } = view.range;
  const rowHeight = keysHeight / (high - low + 1);
  const scale = width / view.duration;
  const xOf = (seconds) => seconds * scale;

  // Octave lines at every C, so that a mirror reads as one.
  g.fillStyle = style.getPropertyValue('--roll-grid') || '#ddd';
  for (let n = Math.ceil(low / 12) * 12; n <= high; n += 12)
    g.fillRect(0, keysHeight - (n - low + 1) * rowHeight, width, 1);
  if (hasDrums) g.fillRect(0, keysHeight + 1, width, 2);

  // Mirrored notes over the faint notes of tracks left as they are; one path
  // a colour, since a fill per note is what a large song's draw spends most on.
  const laid = layOut(song, view);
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
        const x = laid.start[i] * scale;
        const w = Math.max(1, laid.end[i] * scale - x);
        if (channel === DRUMS) {
          g.rect(x, keysHeight + 4 + ((127 - n.note) / 128) * (DRUM_LANE - 4), w, 3);
        } else {
          if (n.note < low || n.note > high) continue;
          g.rect(x, keysHeight - (n.note - low + 1) * rowHeight, w, Math.max(1, rowHeight - 0.5));
        }
        drawn++;
      }
      g.fill();
    }
  }
  g.globalAlpha = 1;
  if (hasDrums) {
    // The lane's name over the notes, on a patch of the background.
    const label = 'drums (channel 10)';
    g.font = '11px system-ui, sans-serif';
    const labelWidth = g.measureText(label).width + 8;
    g.fillStyle = style.getPropertyValue('--roll-bg') || '#fff';
    g.fillRect(width - labelWidth, height - 15, labelWidth, 15);
    g.fillStyle = style.getPropertyValue('--roll-text') || '#555';
    g.fillText(label, width - labelWidth + 4, height - 4);
  }
  if (view.cursor !== null && view.cursor !== undefined) {
    g.fillStyle = style.getPropertyValue('--accent') || '#c00';
    g.fillRect(xOf(view.cursor), 0, 2, height);
  }
  canvas.dataset.notes = String(drawn);
  return drawn;
}
