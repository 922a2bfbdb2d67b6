// npx noteflip: the command line's options and lines, its files the native
// program's bytes; and the packed tarball installed into a project of its own.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, native, generatedSongs } from './songs.js';

const bin = path.join(root, 'npm', 'bin', 'noteflip.js');
const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
const format1 = generatedSongs().find((c) => c.name === 'format1.mid').song;
// A track whose second event, a text of 127 bytes, runs past its chunk.
const cut = Buffer.from('MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x09\0\x90\x3c\x64\0\xff\x01\x7f\x41', 'latin1');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-cli-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

function folderWith(files) {
  const folder = fs.mkdtempSync(path.join(scratch, 'c-'));
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
  return folder;
}

function run(command, args, folder, input = '') {
  const r = spawnSync(command, args, { cwd: folder, input });
  return { status: r.status, stderr: r.stderr.toString(), stdout: r.stdout.toString() };
}

const nativeBytes = (name, bytes, args = []) => {
  const folder = folderWith({ [name]: bytes });
  run(native, ['-y', ...args, name], folder);
  return fs.readFileSync(path.join(folder, name.slice(0, -3) + 'MID'));
};

test('the lines it says and the files it writes', () => {
  const cases = [
    { args: ['tune.mid'], status: 0, stderr: 'tune.mid -> tune.MID: track 1 mirrored (48 notes, 5 bends)\n', out: 'tune.MID', same: [] },
    { args: ['-q', 'tune.mid'], status: 0, stderr: '', out: 'tune.MID', same: [] },
    { args: ['-o', 'up.mid', 'tune.mid'], status: 0, stderr: 'tune.mid -> up.mid: track 1 mirrored (48 notes, 5 bends)\n', out: 'up.mid', same: [] },
    { args: ['--out=flipped/', 'tune.mid'], status: 0, stderr: 'tune.mid -> flipped/tune.MID: track 1 mirrored (48 notes, 5 bends)\n', out: 'flipped/tune.MID', same: [] },
    { args: ['f1.mid'], status: 0, stderr: /^f1\.mid -> f1\.MID: track 1 mirrored \(0 notes, 0 bends\); 3 other tracks \([\d,]+ notes\) left as they are; -a mirrors them\n$/, out: 'f1.MID', same: [] },
    { args: ['-aq', 'f1.mid'], status: 0, stderr: '', out: 'f1.MID', same: ['-a'] },
    { args: ['--all', 'f1.mid'], status: 0, stderr: /^f1\.mid -> f1\.MID: all 4 tracks mirrored \([\d,]+ notes, [\d,]+ bends\)\n$/, out: 'f1.MID', same: ['-a'] },
    { args: ['--map=drums.txt', 'tune.mid'], status: 0, stderr: /mirrored/, out: 'tune.MID', same: ['-m', 'drums.txt'] },
    { args: ['x.kar', 'song.midi'], status: 0, stderr: "x.kar: skipped (not a .mid name)\nsong.midi: skipped (no three-letter extension such as .mid; see noteflip --help)\n" },
    { args: ['-q', 'cut.mid'], status: 1, stderr: 'cut.mid -> cut.MID: track 1 mirrored up to byte 4 of 9 (1 note, 0 bends); the rest could not be read and is left as it was\n', out: 'cut.MID', same: [] },
    { args: ['bad.mid'], status: 1, stderr: 'noteflip: bad.mid: not a Standard MIDI File (shorter than 25 bytes)\n', none: 'bad.MID' },
    { args: ['-q', 'bad.mid', 'tune.mid'], status: 1, stderr: 'noteflip: bad.mid: not a Standard MIDI File (shorter than 25 bytes)\n', out: 'tune.MID', same: [] },
    { args: ['missing.mid'], status: 1, stderr: 'noteflip: missing.mid: cannot open: No such file or directory\n' },
    { args: ['-m', 'none.txt', 'tune.mid'], status: 1, stderr: 'noteflip: none.txt: cannot open: No such file or directory; nothing was written\n', none: 'tune.MID' },
    { args: ['-m', '.', 'tune.mid'], status: 1, stderr: 'noteflip: .: a folder, not a map file; nothing was written\n', none: 'tune.MID' },
    { args: ['-m', '.', 'bad.mid'], status: 1, stderr: 'noteflip: bad.mid: not a Standard MIDI File (shorter than 25 bytes)\n', none: 'bad.MID' },
    { args: ['--bends=sideways', 'tune.mid'], status: 2, stderr: /--bends takes mirror, keep or follow/, none: 'tune.MID' },
    { args: ['-z', 'tune.mid'], status: 2, stderr: /invalid option -- 'z'\nTry 'noteflip --help'/ },
    { args: ['-o', 'one.mid', 'tune.mid', 'f1.mid'], status: 2, stderr: /-o FILE takes one FILE/ },
  ];
  for (const c of cases) {
    const folder = folderWith({ 'tune.mid': tune, 'f1.mid': format1, 'bad.mid': 'no song', 'cut.mid': cut, 'drums.txt': '10: map 35=36\n', 'x.kar': tune });
    const label = c.args.join(' ');
    const r = run('node', [bin, ...c.args], folder);
    assert.equal(r.status, c.status, `${label}: ${r.stderr}`);
    if (c.stderr instanceof RegExp) assert.match(r.stderr, c.stderr, label);
    else assert.equal(r.stderr, c.stderr, label);
    if (c.none) assert.ok(!fs.existsSync(path.join(folder, c.none)), `${label} wrote ${c.none}`);
    if (c.out) {
      const input = c.args.at(-1);
      const source = fs.readFileSync(path.join(folder, input));
      const extra = c.same.includes('-m') ? (fs.copyFileSync(path.join(folder, 'drums.txt'), path.join(scratch, 'drums.txt')), ['-m', path.join(scratch, 'drums.txt')]) : c.same;
      const want = nativeBytes(input, source, extra);
      assert.ok(fs.readFileSync(path.join(folder, c.out)).equals(want), `${label}: not the native bytes`);
    }
  }
});

test('an existing output: asked, kept on No or at end of input, replaced on Yes', () => {
  const cases = [
    { args: ['tune.mid'], input: 'n\n', kept: true, stderr: 'tune.MID\n\nReplace file ? [y/N] \ntune.MID: kept (answered No)\n' },
    { args: ['tune.mid'], input: '', kept: true, stderr: 'tune.MID\n\nReplace file ? [y/N] \ntune.MID: kept (answered No)\n' },
    { args: ['tune.mid'], input: '  Yes \n', kept: false, stderr: /^tune\.MID\n\nReplace file \? \[y\/N\] \ntune\.mid -> tune\.MID: track 1/ },
    { args: ['-y', 'tune.mid'], input: '', kept: false, stderr: /^tune\.mid -> tune\.MID: track 1/ },
  ];
  for (const c of cases) {
    const folder = folderWith({ 'tune.mid': tune, 'tune.MID': 'old' });
    const r = run('node', [bin, ...c.args], folder, c.input);
    const label = `${c.args.join(' ')} <<< ${JSON.stringify(c.input)}`;
    assert.equal(r.status, 0, label);
    if (c.stderr instanceof RegExp) assert.match(r.stderr, c.stderr, label);
    else assert.equal(r.stderr, c.stderr, label);
    const now = fs.readFileSync(path.join(folder, 'tune.MID'));
    assert.equal(now.toString() === 'old', c.kept, label);
    if (!c.kept) assert.ok(now.equals(nativeBytes('tune.mid', tune)), label);
    assert.deepEqual(fs.readdirSync(folder).sort(), ['tune.MID', 'tune.mid'], `${label}: a file left behind`);
  }
});

test('--version says what the native program says', () => {
  const folder = folderWith({});
  const r = run('node', [bin, '--version'], folder);
  assert.equal(r.status, 0);
  assert.match(r.stdout, /^noteflip \d+\.\d+\n$/);
  assert.equal(r.stdout, run(native, ['--version'], folder).stdout);
});

test('--readme names the package\'s README, which is there', () => {
  const r = run('node', [bin, '--readme'], folderWith({}));
  assert.equal(r.status, 0, r.stderr);
  const readme = /^The documentation is in (.+):\n {2}\1\/README\.md /.exec(r.stdout);
  assert.ok(readme, r.stdout);
  assert.equal(fs.realpathSync(path.join(readme[1], 'README.md')), fs.realpathSync(path.join(root, 'npm', 'README.md')));
});

test('"-" and "-o -": standard input and output, as the native program takes them', () => {
  const nativeOut = nativeBytes('tune.mid', tune);
  const cases = [
    { args: ['-'], input: tune, status: 0, stdout: nativeOut, stderr: 'standard input -> standard output: track 1 mirrored (48 notes, 5 bends)\n' },
    { args: ['-q', '-o', '-', 'tune.mid'], input: '', status: 0, stdout: nativeOut, stderr: '' },
    { args: ['-o', 'up.mid', '-'], input: tune, status: 0, out: 'up.mid', stderr: 'standard input -> up.mid: track 1 mirrored (48 notes, 5 bends)\n' },
    { args: ['-'], input: 'no song', status: 1, stderr: 'noteflip: standard input: not a Standard MIDI File (shorter than 25 bytes)\n' },
    { args: ['-o', 'dir/', '-'], input: tune, status: 2, stderr: "noteflip: a song from standard input needs -o FILE or -o -, not -o DIR/\nTry 'noteflip --help'.\n" },
    { args: ['-o', '-', 'tune.mid', 'f1.mid'], input: '', status: 2, stderr: "noteflip: standard output takes one FILE\nTry 'noteflip --help'.\n" },
  ];
  for (const c of cases) {
    const folder = folderWith({ 'tune.mid': tune, 'f1.mid': format1 });
    const label = c.args.join(' ');
    // Standard input from a file: the native program opens /dev/stdin, which
    // a socket (what spawnSync's input gives) does not let it open.
    const inputFile = path.join(folder, 'input');
    fs.writeFileSync(inputFile, c.input);
    const withInput = (command, args, cwd) => {
      const fd = fs.openSync(inputFile, 'r');
      try {
        return spawnSync(command, args, { cwd, stdio: [fd, 'pipe', 'pipe'] });
      } finally {
        fs.closeSync(fd);
      }
    };
    const r = withInput('node', [bin, ...c.args], folder);
    const nat = withInput(native, c.args, folderWith({ 'tune.mid': tune, 'f1.mid': format1 }));
    assert.equal(r.status, c.status, `${label}: ${r.stderr}`);
    assert.equal(nat.status, c.status, `${label}: the native program`);
    assert.equal(r.stderr.toString(), c.stderr, label);
    assert.equal(nat.stderr.toString(), c.stderr, `${label}: the native program`);
    assert.ok(r.stdout.equals(c.stdout ?? Buffer.alloc(0)), `${label}: standard output`);
    if (c.out) assert.ok(fs.readFileSync(path.join(folder, c.out)).equals(nativeOut), label);
    assert.ok(!fs.existsSync(path.join(folder, '-')), `${label} wrote a file named -`);
  }
});

test('a symbolic link at the output is replaced, and the file it named stays as it was', () => {
  const cases = [
    { link: 'tune.MID', target: 'precious.txt', args: ['-y', 'tune.mid'] },
    { link: 'out/tune.MID', target: '../precious.txt', args: ['-y', '-o', 'out/', 'tune.mid'] },
    { link: 'up.mid', target: 'precious.txt', args: ['-y', '-o', 'up.mid', 'tune.mid'] },
    { link: 'tune.MID', target: 'missing.txt', args: ['-y', 'tune.mid'] }, // a dangling link
  ];
  for (const c of cases) {
    const folder = folderWith({ 'tune.mid': tune, 'precious.txt': 'keep me\n' });
    fs.mkdirSync(path.join(folder, 'out'));
    fs.symlinkSync(c.target, path.join(folder, c.link));
    const label = c.args.join(' ');
    const r = run('node', [bin, ...c.args], folder);
    assert.equal(r.status, 0, `${label}: ${r.stderr}`);
    assert.equal(fs.readFileSync(path.join(folder, 'precious.txt'), 'utf8'), 'keep me\n', label);
    assert.ok(!fs.existsSync(path.join(folder, 'missing.txt')), `${label} wrote through a dangling link`);
    assert.ok(!fs.lstatSync(path.join(folder, c.link)).isSymbolicLink(), `${label}: the link is still there`);
    assert.ok(fs.readFileSync(path.join(folder, c.link)).equals(nativeBytes('tune.mid', tune)), label);
    assert.match(r.stderr, /; a symbolic link was replaced, not the file it named\n$/, label);
  }
  // Asked about, even when it leads nowhere, as the native program asks; No keeps it.
  for (const target of ['precious.txt', 'missing.txt']) {
    const folder = folderWith({ 'tune.mid': tune, 'precious.txt': 'keep me\n' });
    fs.symlinkSync(target, path.join(folder, 'tune.MID'));
    const r = run('node', [bin, 'tune.mid'], folder, 'n\n');
    const nativeFolder = folderWith({ 'tune.mid': tune, 'precious.txt': 'keep me\n' });
    fs.symlinkSync(target, path.join(nativeFolder, 'tune.MID'));
    const nat = run(native, ['tune.mid'], nativeFolder, 'n\n');
    assert.equal(r.stderr, 'tune.MID (a symbolic link: the link is replaced, the file it names is left as it is)\n\nReplace file ? [y/N] \ntune.MID: kept (answered No)\n', target);
    assert.equal(r.stderr, nat.stderr, `${target}: not the native program's lines`);
    assert.equal(fs.readlinkSync(path.join(folder, 'tune.MID')), target);
    assert.ok(!fs.existsSync(path.join(folder, 'missing.txt')));
    assert.equal(nat.status, 0);
  }
});

test('a name with control characters is shown escaped on one line, as the native program shows it', () => {
  const names = ['a\x1b[31mRED\x1b[0m\nfake line.mid', 'tab\there.mid', 'bell\x07\x7f.mid', '表 песня.mid'];
  for (const name of names) {
    const folder = folderWith({ [name]: tune });
    const env = { ...process.env, LC_ALL: 'C.UTF-8' };
    const r = spawnSync('node', [bin, '-y', name], { cwd: folder, env });
    const nat = spawnSync(native, ['-y', name], { cwd: folderWith({ [name]: tune }), env });
    const line = r.stderr.toString();
    assert.equal(r.status, 0, line);
    assert.equal(line.split('\n').length, 2, `${JSON.stringify(name)}: ${JSON.stringify(line)}`);
    assert.ok(!/[\x00-\x1f\x7f]/.test(line.slice(0, -1)), `${JSON.stringify(line)} holds a control character`);
    assert.equal(line, nat.stderr.toString(), JSON.stringify(name));
    const output = name.slice(0, -3) + 'MID';
    assert.ok(fs.readFileSync(path.join(folder, output)).equals(nativeBytes(name, tune)), JSON.stringify(name));
  }
  // The escapes themselves, for one name.
  const folder = folderWith({ 'x\x1b[2J\n.mid': tune });
  assert.equal(run('node', [bin, '-y', 'x\x1b[2J\n.mid'], folder).stderr,
               'x\\033[2J\\n.mid -> x\\033[2J\\n.MID: track 1 mirrored (48 notes, 5 bends)\n');
});

test('npm pack gives a tarball that installs into a project and runs there', () => {
  const packs = fs.mkdtempSync(path.join(scratch, 'pack-'));
  const name = execFileSync('npm', ['pack', '--silent', '--pack-destination', packs], { cwd: path.join(root, 'npm') }).toString().trim().split('\n').at(-1);
  const project = fs.mkdtempSync(path.join(scratch, 'project-'));
  fs.writeFileSync(path.join(project, 'package.json'), '{"name":"scratch","version":"1.0.0","type":"module"}');
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', path.join(packs, name)], { cwd: project, stdio: 'ignore' });
  fs.writeFileSync(path.join(project, 'tune.mid'), tune);
  const r = run('npx', ['--offline', 'noteflip', 'tune.mid'], project);
  assert.equal(r.status, 0, r.stderr);
  assert.ok(fs.readFileSync(path.join(project, 'tune.MID')).equals(nativeBytes('tune.mid', tune)));
  fs.writeFileSync(path.join(project, 'use.js'),
    "import { flip } from 'noteflip'; import fs from 'node:fs';\n" +
    "process.stdout.write(String(flip(fs.readFileSync('tune.mid'), { allTracks: true }).length));\n");
  assert.equal(run('node', ['use.js'], project).stdout, String(nativeBytes('tune.mid', tune, ['-a']).length));
});
