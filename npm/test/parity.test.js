// npx noteflip against the native program, case by case: each runs both in
// its own fresh copy of one folder, with the same standard input and the
// same locale, and must end with the same exit status, the same bytes on
// standard output and standard error, and the same files.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, native, generatedSongs } from './songs.js';

const bin = path.join(root, 'npm', 'bin', 'noteflip.js');
const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
const format1 = generatedSongs().find((c) => c.name === 'format1.mid').song;
// A track whose second event, a text of 127 bytes, runs past its chunk.
const cut = Buffer.from('MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x09\0\x90\x3c\x64\0\xff\x01\x7f\x41', 'latin1');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-parity-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
// No NOTEMAP.DAT of the user's: both programs use the built-in map.
const home = fs.mkdtempSync(path.join(scratch, 'home-'));

// The one folder every case starts from.
const files = {
  'tune.mid': tune,
  'f1.mid': format1,
  'bad.mid': 'no song',
  'cut.mid': cut,
  'x.kar': tune,
  'drums.txt': '10: map 35=36\n',
  'broken.txt': '1: mirrr 60\n2-3: negative Q\n',
  // Notepad's "Unicode": refused with a word on what to do, never read as bytes.
  'utf16.txt': Buffer.from('\xff\xfe1\x00:\x00\n\x00', 'latin1'),
  'songs/a.mid': tune,
  'songs/a.MID': 'the output of a.mid, left from before',
  'songs/B.Mid': format1,
  'songs/notes.txt': 'not a song',
  'songs/deep/c.mid': cut,
  'songs/deep/bad.mid': 'no song',
};
const links = { 'songs/again': '.', 'songs/tune.mid': '../tune.mid', 'loop.txt': 'loop.txt' };

function freshFolder() {
  const folder = fs.mkdtempSync(path.join(scratch, 'case-'));
  for (const [name, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), bytes);
  }
  for (const [name, target] of Object.entries(links)) fs.symlinkSync(target, path.join(folder, name));
  return folder;
}

// Every file, folder and link below folder, with its bytes or its target.
function snapshot(folder, relative = '', into = {}) {
  for (const name of fs.readdirSync(path.join(folder, relative)).sort()) {
    const at = path.join(relative, name);
    const info = fs.lstatSync(path.join(folder, at));
    if (info.isSymbolicLink()) into[at] = `-> ${fs.readlinkSync(path.join(folder, at))}`;
    else if (info.isDirectory()) snapshot(folder, at, into);
    else into[at] = fs.readFileSync(path.join(folder, at)).toString('hex');
  }
  return into;
}

// The command in a fresh folder, its standard input read from a file.
function run(command, c) {
  const folder = freshFolder();
  c.setup?.(folder);
  const inputFile = path.join(scratch, `input-${path.basename(folder)}`);
  fs.writeFileSync(inputFile, c.input ?? '');
  const fd = fs.openSync(inputFile, 'r');
  const env = { PATH: process.env.PATH, HOME: home, LANG: c.lang ?? 'C.UTF-8', ...c.env };
  try {
    const r = spawnSync(command[0], [...command.slice(1), ...c.args], { cwd: folder, env, stdio: [fd, 'pipe', 'pipe'] });
    return { status: r.status, stdout: r.stdout.toString('hex'), stderr: r.stderr.toString(), files: snapshot(folder) };
  } finally {
    fs.closeSync(fd);
  }
}

const existing = (name) => (folder) => fs.writeFileSync(path.join(folder, name), 'old');
const tuneAt = (name) => (folder) => fs.writeFileSync(path.join(folder, name), tune);
const linkAt = (name, target) => (folder) => fs.symlinkSync(target, path.join(folder, name));

const cases = [
  // Songs, and names that are not songs'.
  { args: ['tune.mid'] },
  { args: ['-q', 'f1.mid', 'cut.mid'] },
  { args: ['-a', '--bends=follow', 'f1.mid'] },
  { args: ['tune.mid', 'x.kar', 'song.midi', 'a', 'bad.mid', 'missing.mid'] },
  { args: ['songs'] }, // a folder
  { args: ['songs/', 'songs/deep'] },
  // Maps, and -v's line.
  { args: ['-v', 'tune.mid'] },
  { args: ['-v', '-m', 'drums.txt', 'tune.mid'] },
  { args: ['-v', '--bends=keep', '-m', 'drums.txt', 'tune.mid'] },
  { args: ['-m', 'broken.txt', 'tune.mid'] },
  { args: ['-m', 'missing.txt', 'tune.mid'] },
  { args: ['-m', 'songs', 'tune.mid'] },
  // Maps that are no regular file: refused at once, as the native program does.
  { args: ['-m', 'utf16.txt', 'tune.mid'] },
  { args: ['-m', 'loop.txt', 'tune.mid'] },
  { args: ['-m', '/dev/zero', 'tune.mid'] },
  { args: ['-m', '/dev/null', 'tune.mid'] },
  // -r walks a folder; -o DIR/ makes its folders again.
  { args: ['-r', 'songs'] },
  { args: ['-r', '-q', 'songs/', 'tune.mid'] },
  { args: ['-r', '-o', 'out/', 'songs'] },
  { args: ['-r', '-o', 'one.mid', 'songs'] },
  { args: ['-r', 'missing'] },
  // -j: batches, their lines and files in the order of the jobs.
  { args: ['-j', '4', 'tune.mid', 'f1.mid', 'bad.mid', 'cut.mid'] },
  { args: ['-j4', '-r', 'songs'] },
  { args: ['--jobs=2', '-o', 'out/', 'tune.mid', 'f1.mid'] },
  { args: ['-j', 'tune.mid'] },
  { args: ['-j', '0', 'tune.mid'] },
  { args: ['--jobs=65', 'tune.mid'] },
  { args: ['-jx', 'tune.mid'] },
  { args: ['--jobs', '3', 'tune.mid'] },
  { args: ['-aj', '2', 'f1.mid'] },
  // An existing output: asked, or answered by -y and -n.
  { args: ['tune.mid'], setup: existing('tune.MID'), input: 'n\n' },
  { args: ['tune.mid'], setup: existing('tune.MID'), input: ' YES \n' },
  { args: ['tune.mid'], setup: existing('tune.MID') }, // the end of input is No
  { args: ['-n', 'tune.mid', 'f1.mid'], setup: existing('tune.MID') },
  { args: ['-y', 'tune.mid'], setup: existing('tune.MID') },
  { args: ['-j', '2', 'tune.mid', 'f1.mid'], setup: (f) => { existing('tune.MID')(f); existing('f1.MID')(f); }, input: 'y\nn\n' },
  { args: ['tune.mid'], setup: linkAt('tune.MID', 'x.kar'), input: 'y\n' }, // a link is replaced
  { args: ['-y', '-n', 'tune.mid'] },
  // The question in Japanese, with the link's note.
  { args: ['tune.mid'], setup: existing('tune.MID'), input: 'n\n', lang: 'ja_JP.UTF-8' },
  { args: ['tune.mid'], setup: linkAt('tune.MID', 'x.kar'), input: 'y\n', lang: 'ja_JP.UTF-8' },
  { args: ['tune.mid'], setup: existing('tune.MID'), input: 'n\n', lang: 'japanese' }, // not Japanese's name
  // No FILE: the path from standard input.
  { args: [], input: 'tune.mid\n' },
  { args: ['-o', 'up.mid'], input: 'f1.mid\r\n' },
  { args: [], input: '' },
  { args: [], input: '\n' },
  { args: [], input: tune },
  { args: ['-q'], input: 'songs\n' },
  { args: ['-o', 'out/'], input: 'tune.mid\n' },
  { args: [], input: `${'a'.repeat(5000)}.mid\n` },
  { args: [], input: `${'a'.repeat(4091)}.mid\n` }, // 4,095 bytes: one too many for the room
  { args: [], input: `${'a'.repeat(4090)}.mid\n` },
  { args: ['tune.mid'], setup: existing('tune.MID'), input: 'yes           \n' }, // 14 bytes: taken
  { args: ['tune.mid'], setup: existing('tune.MID'), input: 'yes            \n' }, // 15 bytes: too long, No
  { args: ['"tune.mid"', '""', 'f1.mid', ''], input: 'cut.mid\n' }, // quotes dropped; an empty FILE asks
  // -o FILE and -o - flip the file named whatever its name; -o DIR/ does not.
  { args: ['-o', 'out.mid', 'x.kar'] },
  { args: ['-o', '-', 'x.kar'] },
  { args: ['-o', 'out/', 'x.kar'] },
  { args: ['-o', 'out.mid', 'songs'] },
  // A song whose output would be itself is skipped, but for -o FILE naming it.
  { args: ['UP.MID'], setup: tuneAt('UP.MID') },
  { args: ['-y', '-r', 'songs'], setup: tuneAt('songs/deep/LONE.MID') },
  { args: ['-y', '-o', './', 'UP.MID'], setup: tuneAt('UP.MID') },
  { args: ['-y', '-o', 'UP.MID', 'UP.MID'], setup: tuneAt('UP.MID') },
  // Standard input and output.
  { args: ['-'], input: tune },
  { args: ['-o', '-', 'f1.mid'] },
  { args: ['-o', '-', 'tune.mid', 'f1.mid'] },
  // Help, version and the usage errors, in getopt's words.
  { args: ['--help'] },
  { args: ['-h', '--frobnicate'] },
  { args: ['--version'] },
  { args: ['--frobnicate', 'tune.mid'] },
  { args: ['--frobnicate=3'] },
  { args: ['--ver'] },
  { args: ['--all', '--quiet', 'f1.mid'] },
  { args: ['--yes=1', 'tune.mid'] },
  { args: ['-z'] },
  { args: ['-m'] },
  { args: ['tune.mid', '--output'] },
  { args: ['--bends=sideways', 'tune.mid'] },
  { args: ['--mpe=lower', 'tune.mid'] },
  { args: ['--mpe=off', '-a', 'f1.mid'] },
  { args: ['--mpe=on', 'tune.mid'] },
  { args: ['--', '-q', 'tune.mid'] },
  { args: ['tune.mid', '-q'] }, // options after a FILE
  { args: ['tune.mid', '-q'], env: { POSIXLY_CORRECT: '1' } }, // or not
];

test('npx noteflip and the native program: the same status, lines and files', () => {
  const differ = [];
  for (const c of cases) {
    const label = `${c.lang ? `LANG=${c.lang} ` : ''}${c.env ? 'POSIXLY_CORRECT=1 ' : ''}noteflip ${c.args.join(' ')}${c.input !== undefined ? ` <<< ${JSON.stringify(String(c.input).slice(0, 20))}` : ''}`;
    const want = run([native], c);
    const got = run(['node', bin], c);
    try {
      assert.deepEqual(got, want);
    } catch (error) {
      differ.push(`${label}\n${error.message}`);
    }
  }
  assert.deepEqual(differ, []);
});

test('the cases reach what they are about', () => {
  // Checks of the table itself, on the native program: a table whose cases
  // all ended alike (say, in a usage error) would prove nothing.
  const at = (args, extra = {}) => run([native], { args, ...extra });
  assert.match(at(['-r', 'songs']).stderr, /songs\/deep\/c\.mid -> songs\/deep\/c\.MID/);
  assert.ok(at(['-r', '-o', 'out/', 'songs']).files['out/deep/c.MID']);
  assert.match(at(['-m', 'broken.txt', 'tune.mid']).stderr, /notemap check lists them/);
  assert.match(at(['tune.mid'], { setup: existing('tune.MID'), input: 'n\n', lang: 'ja_JP.UTF-8' }).stderr, /上書き保存しますか/);
  assert.match(at(['UP.MID'], { setup: tuneAt('UP.MID') }).stderr, /^UP\.MID: skipped \(its output would be the song itself/);
  assert.equal(at([], { input: tune }).status, 1);
  assert.match(at(['-j', '4', 'tune.mid', 'f1.mid']).stderr, /^tune\.mid -> .*\nf1\.mid -> /);
  assert.match(Buffer.from(at(['--help']).stdout, 'hex').toString(), /^Usage: noteflip \[OPTIONS\] \[FILE\.\.\.\]\n[\s\S]*-j, --jobs/);
});
