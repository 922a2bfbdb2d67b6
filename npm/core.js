// The calls into the WebAssembly module, shared by the package and the page:
// strings and bytes go in through memory taken with malloc, results come back
// from the module's fixed tables. Every call here runs the C++ job's own path.

const encoder = new TextEncoder();
const decoder = new TextDecoder();

function toBytes(data, what, text = false) {
  if (text && typeof data === 'string') return encoder.encode(data);
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new TypeError(`${what} must be a Uint8Array or an ArrayBuffer${text ? ' or a string' : ''}`);
}

/** The module's calls, bound to one instantiated module. */
export function bindNoteflip(m) {
  // Memory taken for one call and given back when it returns.
  function withMemory(parts, call) {
    const pointers = [];
    try {
      for (const bytes of parts) {
        const p = m._malloc(bytes.length + 1);
        if (!p) throw new RangeError('out of memory');
        m.HEAPU8.set(bytes, p);
        m.HEAPU8[p + bytes.length] = 0; // strings end in a NUL
        pointers.push(p);
      }
      return call(...pointers);
    } finally {
      for (const p of pointers) m._free(p);
    }
  }

  function text(pointer) {
    const heap = m.HEAPU8;
    let end = pointer;
    while (heap[end] !== 0) end++;
    return decoder.decode(heap.subarray(pointer, end));
  }

  // The job's numbers by name, from the module itself.
  const names = JSON.parse(text(m._nf_names()));
  const shapeNames = Object.fromEntries(Object.entries(names.shapes).map(([k, v]) => [v, k]));

  /** What the job makes of a name: 'song', 'noExtension' (the readme's
   * case), 'notSong' or 'tooShort'. */
  function songNameShape(name) {
    return shapeNames[withMemory([encoder.encode(name)], (p) => m._nf_song_name_shape(p))];
  }

  /** Whether the job takes the name as a song's (.mid, .MID, .mId ...). */
  function isSongName(name) {
    return songNameShape(name) === 'song';
  }

  /** text as the command line shows a name in its lines: control
   * characters (ESC, a newline ...) escaped as GNU ls -b does, so that a
   * name can neither drive a terminal nor forge a line. */
  function shownName(text_) {
    return withMemory([encoder.encode(text_)], (p) => text(m._nf_shown(p)));
  }

  /** The output name the job gives a song: its extension replaced by MID. */
  function outputName(name) {
    return withMemory([encoder.encode(name)], (p) => text(m._nf_output_name(p)));
  }

  function bendsNumber(bends) {
    if (bends === undefined) return -1; // as a text map's bends: line says, else mirror
    if (!Object.hasOwn(names.bends, bends))
      throw new TypeError(`bends must be ${Object.keys(names.bends).join(', ')}, not ${bends}`);
    return names.bends[bends];
  }

  function mpeNumber(mpe) {
    if (mpe === undefined) return -1; // as a text map's mpe: line says, else auto
    if (!Object.hasOwn(names.mpe, mpe))
      throw new TypeError(`mpe must be ${Object.keys(names.mpe).join(', ')}, not ${mpe}`);
    return names.mpe[mpe];
  }

  const report = () => JSON.parse(text(m._nf_report()));

  /** The flip with what it did: { bytes, outputName, report }. */
  function flipSong(data, options = {}) {
    const song = toBytes(data, 'the song');
    const name = options.name ?? 'song.mid';
    // A song from a stream is named, not judged by its name, as the command line does.
    const fromStream = Boolean(options.fromStream);
    // A song whose output the user named is flipped whatever its name.
    const outputNamed = Boolean(options.outputNamed);
    if (!fromStream && !outputNamed && !isSongName(name)) throw new TypeError(`${name}: not a .mid name`);
    const hasMap = options.map !== undefined && options.map !== null;
    const map = hasMap ? toBytes(options.map, 'the map', true) : new Uint8Array(0);
    // A map file the caller could not read: the job tells it as -m would.
    const mapSize = hasMap ? map.length : options.mapUnreadable ? -2 : -1;
    const mapName = options.mapName ?? 'map.txt';
    const bends = bendsNumber(options.bends);
    const mpe = mpeNumber(options.mpe);
    const outcome = withMemory(
      [encoder.encode(name), song, encoder.encode(mapName), map],
      (pName, pSong, pMapName, pMap) =>
        m._nf_flip(pName, pSong, song.length, options.allTracks ? 1 : 0, pMapName, pMap,
                   mapSize, bends, fromStream ? 1 : 0, mpe));
    if (outcome !== names.outcomes.written) {
      const reason = text(m._nf_message());
      const error = new Error(reason || `${name}: nothing was done`);
      error.outcome = outcome;
      throw error;
    }
    const size = m._nf_output_size();
    const bytes = m.HEAPU8.slice(m._nf_output(), m._nf_output() + size);
    // A song from a stream goes to one: it has no output name.
    return { bytes, outputName: fromStream ? null : text(m._nf_output_path()), report: report() };
  }

  /** The command line's line for a written song: "IN -> OUT: track 1
   * mirrored (412 notes, 30 bends)", with how far the mirror got in a track
   * it could not read to its end, and the hint ending in remedy when tracks
   * left alone hold notes; in language, 'en' or 'ja'. */
  function doneLine(report, input, output, remedy = '-a mirrors them', language = 'en') {
    const number = names.languages[language] ?? names.languages.en;
    return withMemory([encoder.encode(input), encoder.encode(output), encoder.encode(remedy)],
                      (pIn, pOut, pRemedy) => text(m._nf_done_line(
                        report.tracksMirrored, report.notes, report.bends, report.otherNoteTracks,
                        report.otherNotes, report.shortTracks ?? 0, report.shortTrack ?? -1,
                        report.readUpTo ?? 0, report.shortLength ?? 0,
                        report.endFromCutTrack ? report.cutTrack : -1, report.cutReadUpTo ?? 0,
                        report.cutLength ?? 0, pIn, pOut, pRemedy,
                        number, report.mpeLower ?? 0, report.mpeUpper ?? 0)));
  }

  // The text at fn(language) in every language the module has, by name.
  function inEachLanguage(fn) {
    return Object.fromEntries(Object.entries(names.languages).map(([name, n]) => [name, text(fn(n))]));
  }

  function flip(data, options) {
    return flipSong(data, options).bytes;
  }

  function loadMap(data, name) {
    const bytes = toBytes(data, 'the map', true);
    withMemory([encoder.encode(name), bytes],
               (pName, pBytes) => m._nf_load_map(pName, pBytes, bytes.length));
  }

  function problems(name) {
    const list = [];
    return withMemory([encoder.encode(name)], (pName) => {
      for (let i = 0; m._nf_problem(i, 0) >= 0; i++) {
        list.push({
          error: m._nf_problem(i, 0), line: m._nf_problem(i, 1), column: m._nf_problem(i, 2),
          message: text(m._nf_problem_text(i, pName)),
          text: text(m._nf_problem_reason(i, names.languages.en)),
          reason: inEachLanguage((language) => m._nf_problem_reason(i, language)),
        });
      }
      return list;
    });
  }

  /** The map's problems, as -m would find them, and its description. */
  function checkMap(data, name = 'map.txt') {
    loadMap(data, name);
    const count = m._nf_problem_count();
    const list = problems(name);
    return { ok: count === 0, count, problems: list, description: text(m._nf_show_map()) };
  }

  /** The map, text or 4,096 binary bytes, described as text map lines.
   * A map with problems throws an Error that lists them, as notemap show
   * refuses it; error.problems holds them as checkMap gives them. */
  function showMap(data, name = 'map.txt') {
    const checked = checkMap(data, name);
    if (checked.ok) return checked.description;
    const more = checked.count - checked.problems.length;
    const lines = checked.problems.map((p) => p.message);
    if (more > 0) lines.push(`and ${more} more`);
    const error = new Error(lines.join('\n'));
    error.problems = checked.problems;
    error.count = checked.count;
    throw error;
  }


  /** The song's notes and tempo changes, for drawing and playing. */
  function readNotes(data, name = 'song.mid') {
    return withNotes(readSong(data, name));
  }

  // readNotes with the notes left as the module's records (NOTE_RECORD
  // bytes each): a worker hands them on without copying 100,000 objects.
  function readSong(data, name = 'song.mid') {
    const song = toBytes(data, 'the song');
    const result = withMemory([encoder.encode(name), song],
                              (pName, pSong) => m._nf_read_notes(pName, pSong, song.length));
    if (result !== names.loadLinked) {
      const error = new Error(`${name}: ${text(m._nf_message())}`);
      // The reason alone, as a sentence in English and in Japanese.
      error.reason = inEachLanguage((language) => m._nf_load_reason(language));
      throw error;
    }
    const base = m._nf_notes();
    const records = m.HEAPU8.slice(base, base + m._nf_note_count() * NOTE_RECORD);
    const tempoView = new DataView(m.HEAPU8.buffer, m._nf_tempos(), m._nf_tempo_count() * 8);
    const tempos = [];
    for (let i = 0; i < m._nf_tempo_count(); i++)
      tempos.push({ tick: tempoView.getInt32(i * 8, true), microsecondsPerQuarter: tempoView.getInt32(i * 8 + 4, true) });
    tempos.sort((a, b) => a.tick - b.tick);
    const meterView = new DataView(m.HEAPU8.buffer, m._nf_meters(), m._nf_meter_count() * 8);
    const meters = [];
    for (let i = 0; i < m._nf_meter_count(); i++)
      meters.push({ tick: meterView.getInt32(i * 8, true), numerator: meterView.getUint8(i * 8 + 4),
                    denominator: 2 ** meterView.getUint8(i * 8 + 5) });
    meters.sort((a, b) => a.tick - b.tick);
    return {
      division: m._nf_division(),
      tracks: m._nf_track_count(),
      endTick: m._nf_end_tick(),
      truncated: m._nf_notes_truncated() === 1,
      records,
      tempos,
      meters,
    };
  }

  // What words.js binds the command line's words with; not for the package's users.
  const calls = { m, names, withMemory, text, readSong };
  return { flip, flipSong, doneLine, checkMap, showMap, readNotes, isSongName, songNameShape,
           outputName, shownName, calls, noteNames: names.noteNames, outcomes: names.outcomes,
           version: text(m._nf_version()) };
}

// A note as the module lays it out: start and length (int32), track,
// channel, note and velocity (a byte each), little-endian.
const NOTE_RECORD = 12;

/** The song of readSong (calls) as readNotes gives it: its records read
 * into { start, length, track, channel, note, velocity } notes. */
export function withNotes({ records, tempos, meters, ...song }) {
  const view = new DataView(records.buffer, records.byteOffset, records.byteLength);
  const count = records.byteLength / NOTE_RECORD;
  const notes = new Array(count);
  for (let i = 0; i < count; i++) {
    const at = i * NOTE_RECORD;
    notes[i] = {
      start: view.getInt32(at, true),
      length: view.getInt32(at + 4, true),
      track: view.getUint8(at + 8),
      channel: view.getUint8(at + 9),
      note: view.getUint8(at + 10),
      velocity: view.getUint8(at + 11),
    };
  }
  return { ...song, notes, tempos, meters };
}

/** A function from tick to seconds for a song read by readNotes: the tempo
 * changes of every track, 120 a minute before the first. */
export function secondsOf(song) {
  const division = song.division || 1;
  if (division & 0x8000) {
    const frames = 256 - (division >> 8);
    const perFrame = division & 0xff;
    return (tick) => tick / (frames * perFrame);
  }
  const spans = [];
  let tick = 0, seconds = 0, perQuarter = 500000;
  for (const t of song.tempos) {
    seconds += ((t.tick - tick) * perQuarter) / (division * 1e6);
    tick = t.tick;
    perQuarter = t.microsecondsPerQuarter;
    spans.push({ tick, seconds, perQuarter });
  }
  return (at) => {
    let lo = 0, hi = spans.length - 1, from = { tick: 0, seconds: 0, perQuarter: 500000 };
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (spans[mid].tick <= at) { from = spans[mid]; lo = mid + 1; } else hi = mid - 1;
    }
    return from.seconds + ((at - from.tick) * from.perQuarter) / (division * 1e6);
  };
}
