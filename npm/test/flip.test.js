// The package against the native program: the same bytes out, the same
// failure lines, for every fixture and both choices of tracks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { flip, flipSong, doneLine, checkMap, showMap, readNotes, isSongName, songNameShape, outputName } from '../index.js';
import { root, native, notemap, fuzzCases, generatedSongs, brokenSongs, song, track } from './songs.js';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-npm-'));
// The native programs show names for the locale's encoding; the package
// shows them for UTF-8, as Node writes and pages show text.
const utf8 = { ...process.env, LC_ALL: 'C.UTF-8' };
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The native program on the song as NAME in a folder of its own: its output
// bytes, or its failure line without "noteflip: ".
function nativeFlip(name, bytes, { allTracks, map, args: more = [] } = {}) {
  const folder = fs.mkdtempSync(path.join(scratch, 'n-'));
  fs.writeFileSync(path.join(folder, name), bytes);
  const args = ['-y', ...more];
  if (allTracks) args.push('-a');
  if (map) { fs.writeFileSync(path.join(folder, 'map.txt'), map); args.push('-m', 'map.txt'); }
  const run = spawnSync(native, [...args, name], { cwd: folder, env: utf8 });
  const output = path.join(folder, name.slice(0, -3) + 'MID');
  // Status 1 with a saved song: a track could not be read to its end.
  if (fs.existsSync(output)) return { bytes: fs.readFileSync(output) };
  return { failure: run.stderr.toString().trim().replace(/^noteflip: /, '') };
}

function packageFlip(name, bytes, { allTracks, map } = {}) {
  try {
    return { bytes: Buffer.from(flip(bytes, { name, allTracks, map, mapName: map ? 'map.txt' : undefined })) };
  } catch (error) {
    return { failure: error.message };
  }
}

function songCases() {
  const example = { name: 'tune.mid', song: fs.readFileSync(path.join(root, 'examples', 'tune.mid')) };
  const fuzz = fuzzCases().map((c) => ({ ...c, name: c.name.replace(/\.hex$/, '.mid') }));
  return [example, ...fuzz, ...generatedSongs(), ...brokenSongs];
}

test('the same bytes or the same failure as the native program, both ways', () => {
  let written = 0;
  for (const c of songCases()) {
    for (const allTracks of [false, true]) {
      const want = nativeFlip(c.name, c.song, { allTracks, map: c.map });
      const got = packageFlip(c.name, c.song, { allTracks, map: c.map });
      const label = `${c.name}${allTracks ? ' -a' : ''}`;
      if (want.failure !== undefined) {
        assert.equal(got.failure, want.failure, label);
      } else {
        assert.ok(got.bytes, `${label}: ${got.failure}`);
        assert.ok(got.bytes.equals(want.bytes), `${label}: the bytes differ`);
        assert.ok(!got.bytes.equals(Buffer.from(c.song)) || c.song.length < 40, `${label}: nothing changed`);
        written++;
      }
    }
  }
  // Both kinds of outcome must have been met, or the comparison proved little.
  assert.ok(written > 10);
});

test('the example maps give the native bytes', () => {
  const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
  const maps = fs.readdirSync(path.join(root, 'examples', 'maps'));
  for (const file of maps) {
    const map = fs.readFileSync(path.join(root, 'examples', 'maps', file), 'utf8');
    const want = nativeFlip('tune.mid', tune, { map });
    assert.ok(Buffer.from(flip(tune, { map })).equals(want.bytes), file);
  }
});

test('the bends choice: keep leaves every bend, follow those of unmirrored channels', () => {
  // Channel 1 is mirrored by the built-in map, channel 10 kept.
  const bent = song(0, 96, [track([0x00, 0xe0, 0x00, 0x30, 0x00, 0xe9, 0x00, 0x30, 0x00, 0x90, 0x3c, 0x40])]);
  const bendAt = (bytes, offset) => [bytes[offset + 1], bytes[offset + 2]];
  const first = 23; // the first bend's status byte
  const second = 27;
  const cases = [
    { bends: 'mirror', ch1: [0x00, 0x50], ch10: [0x00, 0x50] },
    { bends: 'keep', ch1: [0x00, 0x30], ch10: [0x00, 0x30] },
    { bends: 'follow', ch1: [0x00, 0x50], ch10: [0x00, 0x30] },
  ];
  for (const c of cases) {
    const out = flip(bent, { bends: c.bends });
    assert.deepEqual(bendAt(out, first), c.ch1, `${c.bends} on channel 1`);
    assert.deepEqual(bendAt(out, second), c.ch10, `${c.bends} on channel 10`);
  }
  assert.throws(() => flip(bent, { bends: 'bend' }), TypeError);
  // A text map may choose for itself; a choice given wins over it.
  const map = 'bends: follow\n';
  assert.deepEqual(bendAt(flip(bent, { map }), second), [0x00, 0x30], "the map's follow");
  assert.deepEqual(bendAt(flip(bent, { map, bends: 'mirror' }), second), [0x00, 0x50], 'mirror given');
});

test("the mpe choice: a zone's members play the master's row, as the native program flips them", () => {
  // RPN 0/6 = 15 on channel 1, a lower MPE zone; then C4 on members 2, 9 and 12.
  const zone = [0x00, 0xb0, 0x65, 0x00, 0x00, 0xb0, 0x64, 0x06, 0x00, 0xb0, 0x06, 0x0f];
  const members = [0x00, 0x91, 0x3c, 0x64, 0x00, 0x98, 0x3c, 0x64, 0x00, 0x9b, 0x3c, 0x64];
  const zoned = song(0, 96, [track([...zone, ...members])]);
  const plain = song(0, 96, [track(members)]);
  const keys = (bytes) => [...bytes].flatMap((b, i) => ((b & 0xf0) === 0x90 ? [bytes[i + 1]] : []));
  const cases = [
    { what: 'auto', bytes: zoned, options: {}, keys: [67, 67, 67], lower: 15 },
    { what: 'off', bytes: zoned, options: { mpe: 'off' }, keys: [67, 71, 60], lower: 0 },
    { what: 'a map\'s off', bytes: zoned, options: { map: 'mpe: off\n' }, keys: [67, 71, 60], lower: 0 },
    { what: 'no message', bytes: plain, options: {}, keys: [67, 71, 60], lower: 0 },
    { what: 'lower forced', bytes: plain, options: { mpe: 'lower' }, keys: [67, 67, 67], lower: 15 },
    { what: 'upper forced', bytes: plain, options: { mpe: 'upper' }, keys: [60, 60, 60], lower: 0 },
  ];
  for (const c of cases) {
    const result = flipSong(c.bytes, c.options);
    assert.deepEqual(keys(result.bytes), c.keys, c.what);
    assert.equal(result.report.mpeLower, c.lower, c.what);
  }
  // No message, and off: the bytes of the per-channel flip, as the native program's.
  assert.deepEqual(Buffer.from(flip(plain)), nativeFlip('p.mid', plain).bytes);
  assert.deepEqual(Buffer.from(flip(zoned, { mpe: 'off' })), nativeFlip('z.mid', zoned, { args: ['--mpe=off'] }).bytes);
  assert.deepEqual(Buffer.from(flip(zoned)), nativeFlip('z.mid', zoned).bytes);
  assert.throws(() => flip(plain, { mpe: 'on' }), TypeError);
  const done = flipSong(zoned, { name: 'z.mid' });
  assert.equal(doneLine(done.report, 'z.mid', 'z.MID'),
               'z.mid -> z.MID: track 1 mirrored (3 notes, 0 bends) (MPE lower zone: channels 2-16 as channel 1)');
});

test('what the flip did, and the hint for a first track without notes', () => {
  const s = generatedSongs().find((c) => c.name === 'format1.mid').song;
  const plain = flipSong(s, { name: 'f.mid' });
  assert.equal(plain.outputName, 'f.MID');
  assert.equal(plain.report.tracksMirrored, 1);
  assert.equal(plain.report.notes, 0);
  assert.equal(plain.report.otherNoteTracks, 3);
  const all = flipSong(s, { allTracks: true });
  assert.equal(all.report.tracksMirrored, 4);
  assert.equal(all.report.otherNotes, 0);
  assert.equal(all.report.notes, plain.report.otherNotes);
});

test('the name rules are the job\'s own: the dot four from the end, the i two from the end', () => {
  const cases = [
    ['x.mid', 'song', 'x.MID'], ['a.bin', 'song', 'a.MID'], ['x.MId', 'song', 'x.MID'],
    ['曲.mid', 'song', '曲.MID'], ['a.kar', 'notSong', 'a.MID'], ['a.rmi', 'notSong', 'a.MID'],
    ['song.midi', 'noExtension', 'song.mMID'], ['a.mi', 'tooShort', 'a.mi'], ['', 'tooShort', ''],
  ];
  for (const [name, shape, output] of cases) {
    assert.equal(songNameShape(name), shape, name);
    assert.equal(isSongName(name), shape === 'song', name);
    assert.equal(outputName(name), output, name);
  }
  const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
  assert.equal(flipSong(tune, { name: 'dir/曲.bin' }).outputName, 'dir/曲.MID');
  // A song from a stream is named, not judged by its name, and has no output name.
  const streamed = flipSong(tune, { name: 'standard input', fromStream: true });
  assert.ok(Buffer.from(streamed.bytes).equals(Buffer.from(flip(tune))));
  assert.equal(streamed.outputName, null);
  assert.throws(() => flipSong(tune, { name: 'standard input' }), /not a \.mid name/);
});

test('bad input is refused with a reason, never bytes', () => {
  const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
  const cases = [
    { bytes: new Uint8Array(3), options: {}, message: /song\.mid: not a Standard MIDI File \(shorter than 25 bytes\)/ },
    { bytes: tune, options: { map: '1: mirror X9' }, message: /map\.txt:1:11: not an axis/ },
    { bytes: tune, options: { map: '1: keep\nall: upside-down\n' }, message: /map\.txt:2:6: unknown rule/ },
    { bytes: tune, options: { name: 'song.kar' }, message: /not a \.mid name/ },
  ];
  for (const c of cases) assert.throws(() => flip(c.bytes, c.options), c.message);
  assert.throws(() => flip('not bytes'), TypeError);
});

// The page in Japanese shows the module's lines, never copies of its own.
test('the done line, a map\'s problems and a load\'s reason in English and in Japanese', () => {
  const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
  const { report } = flipSong(tune, { name: 'tune.mid' });
  assert.equal(doneLine(report, 'tune.mid', 'tune.MID'), 'tune.mid -> tune.MID: track 1 mirrored (48 notes, 5 bends)');
  assert.equal(doneLine(report, 'tune.mid', 'tune.MID', '-a mirrors them', 'ja'),
               'tune.mid → tune.MID：トラック 1 を反転しました（ノート 48、ピッチベンド 5）。');
  const format1 = flipSong(song(1, 96, [track([0x00, 0xff, 0x2f, 0x00]),
                                        track([0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x40])]),
                           { name: 'two.mid' });
  assert.equal(doneLine(format1.report, 'two.mid', 'two.MID', '「すべてのトラック」で反転できます', 'ja'),
               'two.mid → two.MID：トラック 1 を反転しました（ノート 0、ピッチベンド 0）。' +
               'ほかの 1 トラック（ノート 1）はそのままです。「すべてのトラック」で反転できます。');
  const [problem] = checkMap('1: mirrr 60\n').problems;
  assert.deepEqual(problem.reason, {
    en: 'unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map): "mirrr"',
    ja: '不明なルールです（keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map）：「mirrr」',
  });
  assert.equal(problem.text, problem.reason.en);
  assert.throws(() => readNotes(new Uint8Array(40)), (error) => {
    assert.deepEqual(error.reason, {
      en: 'Not a Standard MIDI File (no MThd header).',
      ja: 'Standard MIDI File ではありません（MThd ヘッダがありません）。',
    });
    return true;
  });
});

test('map problems at their lines and columns, as notemap check finds them', () => {
  const maps = [
    '1: mirrr 60\n2-x: keep\n3: mirror C4\n',
    '# fine\r\n1-9: negative G\r\n10: map 35=36 38\r\n',
    '17: keep\n9-3: keep\n: keep\n4 keep\n5: transpose 200\n',
  ];
  for (const text of maps) {
    const file = path.join(scratch, 'check.txt');
    fs.writeFileSync(file, text);
    const run = spawnSync(notemap, ['check', file], { env: utf8 });
    const want = run.stderr.toString().trim().split('\n').map((l) => l.replace(/^notemap: /, ''));
    const got = checkMap(text, file);
    assert.equal(got.ok, false);
    assert.deepEqual(got.problems.map((p) => p.message), want);
    for (const p of got.problems) assert.ok(p.line > 0 && p.column > 0 && p.text.length > 0);
  }
  assert.deepEqual(checkMap('1: mirror C4\n').problems, []);
});

test('show describes a map as notemap show does, text or binary', () => {
  for (const file of fs.readdirSync(path.join(root, 'examples', 'maps'))) {
    const mapPath = path.join(root, 'examples', 'maps', file);
    const want = execFileSync(notemap, ['show', mapPath]).toString().replace(/^#.*\n/, '');
    assert.equal(showMap(fs.readFileSync(mapPath, 'utf8')).trim(), want.trim(), file);
    const binary = path.join(scratch, 'NOTEMAP.DAT');
    execFileSync(notemap, ['make', mapPath, '-o', binary, '-y']);
    assert.equal(showMap(fs.readFileSync(binary)).trim(), want.trim(), `${file} as binary`);
  }
  // A broken map is refused with its problems, as notemap show refuses it.
  const broken = path.join(scratch, 'broken.txt');
  fs.writeFileSync(broken, '1: mirrr 60\n2: mirror C4\n3: transpose 900\n');
  const refused = spawnSync(notemap, ['show', broken], { cwd: scratch });
  assert.equal(refused.status, 1);
  const wantLines = refused.stderr.toString().trim().split('\n').map((l) => l.replace(/^notemap: /, ''));
  assert.throws(() => showMap(fs.readFileSync(broken), 'broken.txt'), (error) => {
    assert.equal(error.message, wantLines.join('\n').replaceAll(broken, 'broken.txt'));
    assert.deepEqual(error.problems.map((p) => [p.line, p.column]), [[1, 4], [3, 14]]);
    assert.equal(error.problems[0].text, 'unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map): "mirrr"');
    return true;
  });
});

test('readNotes lists each note with its channel, start, length and velocity', () => {
  const s = song(1, 96, [
    track([0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, 0x60, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40]),
    // On 60 at 0, running status on 64 at 48, both off: 60 by a velocity 0
    // at 96, 64 by a note-off at 144; a drum note struck twice at 144 and 150.
    track([0x00, 0x90, 0x3c, 0x50, 0x30, 0x40, 0x51, 0x30, 0x3c, 0x00, 0x30, 0x80, 0x40, 0x10,
           0x00, 0x99, 0x24, 0x7f, 0x06, 0x99, 0x24, 0x60]),
  ]);
  const got = readNotes(s);
  assert.equal(got.division, 96);
  assert.equal(got.tracks, 2);
  assert.deepEqual(got.tempos, [{ tick: 0, microsecondsPerQuarter: 500000 }, { tick: 96, microsecondsPerQuarter: 1000000 }]);
  const brief = got.notes.map((n) => [n.track, n.channel, n.start, n.length, n.note, n.velocity]);
  assert.deepEqual(brief, [
    [1, 0, 0, 96, 60, 0x50],
    [1, 0, 48, 96, 64, 0x51],
    [1, 9, 144, 6, 36, 0x7f],
    [1, 9, 150, 0, 36, 0x60],
  ]);
  assert.throws(() => readNotes(new Uint8Array(40)), /no MThd header/);
});

test('readNotes loads as the job does: the same reason for every song it refuses', () => {
  const refused = [...brokenSongs, generatedSongs().find((c) => c.name === 'too-large.mid')];
  for (const c of refused) {
    const want = packageFlip(c.name, c.song).failure;
    assert.ok(want, c.name);
    assert.throws(() => readNotes(c.song, c.name), (error) => error.message === want, c.name);
  }
});

// The example song with a few bytes changed here and there: each mutant is
// flipped as the native program flips it, and its notes stay in range.
function mutants(count) {
  const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
  let x = 7;
  const next = (n) => { x = (x * 1103515245 + 12345) & 0x7fffffff; return (x >>> 12) % n; };
  return Array.from({ length: count }, (_, i) => {
    const bytes = Uint8Array.from(tune);
    for (let k = 0; k <= i % 4; k++) bytes[next(bytes.length)] = next(256);
    return { name: `mutant${i}.mid`, song: bytes };
  });
}

test('damaged songs: the native outcome, and notes in range when they load', () => {
  for (const c of [...songCases(), ...mutants(60)]) {
    const want = nativeFlip(c.name, c.song);
    const got = packageFlip(c.name, c.song);
    if (want.failure !== undefined) assert.equal(got.failure, want.failure, c.name);
    else assert.ok(got.bytes && got.bytes.equals(want.bytes), c.name);
    let song;
    try {
      song = readNotes(c.song, c.name);
    } catch (error) {
      assert.equal(error.message, want.failure, c.name);
      continue;
    }
    for (const n of song.notes) {
      assert.ok(n.track < song.tracks && n.channel < 16 && n.note < 128 && n.velocity > 0, c.name);
      assert.ok(n.start >= 0 && n.length >= 0 && n.start + n.length <= song.endTick, c.name);
    }
  }
});

// A RIFF MIDI file (.rmi): the song of its data chunk is flipped and comes
// out as a plain Standard MIDI File, as the native program writes it (here
// given the file under a .mid name); the chunks after the tracks (here an
// XF-like one) are kept.
test('a RIFF MIDI file flips as the song inside it', () => {
  const plain = Uint8Array.from([...song(0, 96, [track([0x00, 0x90, 0x3c, 0x64])]),
    ...[0x58, 0x46, 0x49, 0x48, 0, 0, 0, 1, 0x07]]);
  const le = (tag, data) => [...Buffer.from(tag, 'latin1'), ...[0, 8, 16, 24].map((s) => (data.length >> s) & 0xff),
    ...data, ...(data.length % 2 ? [0] : [])];
  const riff = Uint8Array.from(le('RIFF', [...Buffer.from('RMID', 'latin1'), ...le('data', plain),
    ...le('LIST', [...Buffer.from('INFO', 'latin1')])]));
  const made = nativeFlip('song.mid', riff);
  const got = Buffer.from(flip(riff, { name: 'song.mid' }));
  assert.ok(made.bytes && got.equals(made.bytes), made.failure);
  assert.ok(got.equals(Buffer.from(flip(plain, { name: 'song.mid' }))));
});
