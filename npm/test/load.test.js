// The package where JavaScript runs: required from CommonJS, from TypeScript
// compiled to CommonJS, and bundled by webpack and esbuild as the README's
// lines say. Each project installs the packed tarball, offline, and its
// program prints the flipped song, which must be the native program's bytes.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { root, native } from './songs.js';

const here = path.join(root, 'npm');
const tune = fs.readFileSync(path.join(root, 'examples', 'tune.mid'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-load-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

const nativeFlip = (() => {
  const folder = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.writeFileSync(path.join(folder, 'tune.mid'), tune);
  execFileSync(native, ['-q', 'tune.mid'], { cwd: folder });
  return [...fs.readFileSync(path.join(folder, 'tune.MID'))].join(',');
})();

// The song as a literal, so that a bundle meant for a browser needs no file.
const songLiteral = `new Uint8Array([${[...tune].join(',')}])`;
const program = (importLine) =>
  `${importLine}\nconsole.log(Array.from(flip(${songLiteral})).join(','));\n`;

const tarball = (() => {
  const packs = fs.mkdtempSync(path.join(scratch, 'pack-'));
  const out = execFileSync('npm', ['pack', '--silent', '--pack-destination', packs], { cwd: here });
  return path.join(packs, out.toString().trim().split('\n').at(-1));
})();

// A project of its own with the tarball installed and the package's tools
// (esbuild, webpack, tsc) on its node_modules/.bin, as a user's would be.
function project(packageJson) {
  const folder = fs.mkdtempSync(path.join(scratch, 'project-'));
  fs.writeFileSync(path.join(folder, 'package.json'), JSON.stringify({ name: 'scratch', version: '1.0.0', ...packageJson }));
  execFileSync('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball], { cwd: folder, stdio: 'ignore' });
  const bin = path.join(folder, 'node_modules', '.bin');
  fs.mkdirSync(bin, { recursive: true });
  for (const tool of ['esbuild', 'webpack', 'tsc'])
    fs.symlinkSync(fs.realpathSync(path.join(here, 'node_modules', '.bin', tool)), path.join(bin, tool));
  return folder;
}

function run(command, args, cwd) {
  const r = spawnSync(command, args, { cwd, env: { ...process.env, npm_config_offline: 'true' } });
  return { status: r.status, stdout: r.stdout.toString(), stderr: r.stderr.toString() };
}

function write(folder, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
}

test('require: the same calls as the import, the module ready when require returns', async () => {
  const folder = project({});
  write(folder, {
    'use.js': "const noteflip = require('noteflip');\n" +
      'console.log(JSON.stringify(Object.keys(noteflip).sort()));\n' +
      `console.log(Array.from(noteflip.flip(${songLiteral})).join(','));\n`,
  });
  const r = run('node', ['use.js'], folder);
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stderr, '');
  const [keys, bytes] = r.stdout.trim().split('\n');
  const esm = await import(path.join(here, 'index.js'));
  assert.deepEqual(JSON.parse(keys), Object.keys(esm).sort());
  assert.equal(bytes, nativeFlip);
  // A failure comes back as the import's does, the job's own words.
  write(folder, { 'bad.js': "try { require('noteflip').flip(new Uint8Array(3)); } catch (e) { console.log(e.message); }\n" });
  assert.equal(run('node', ['bad.js'], folder).stdout, 'song.mid: not a Standard MIDI File (shorter than 25 bytes)\n');
});

test('TypeScript compiled to CommonJS type-checks and runs', () => {
  const configs = [
    { module: 'commonjs' }, // resolved as Node 10 did: main and types
    { module: 'node16', moduleResolution: 'node16' }, // through exports' require
  ];
  for (const config of configs) {
    const folder = project({});
    write(folder, {
      'tsconfig.json': JSON.stringify({ compilerOptions: { ...config, target: 'es2020', lib: ['es2020', 'dom'], strict: true, outDir: 'out' }, files: ['main.ts'] }),
      // The types are checked too: a report's field by its declared type.
      'main.ts': program("import { flip, flipSong, type FlipReport } from 'noteflip';") +
        `const notes: number = (flipSong(${songLiteral}).report as FlipReport).notes;\nif (notes !== 48) throw new Error(String(notes));\n`,
    });
    const label = JSON.stringify(config);
    const tsc = run('npx', ['tsc', '-p', '.'], folder);
    assert.equal(tsc.status, 0, `${label}: ${tsc.stdout}${tsc.stderr}`);
    assert.match(fs.readFileSync(path.join(folder, 'out', 'main.js'), 'utf8'), /require\("noteflip"\)/, label);
    const r = run('node', ['out/main.js'], folder);
    assert.equal(r.status, 0, `${label}: ${r.stderr}`);
    assert.equal(r.stdout.trim(), nativeFlip, label);
  }
});

// The README's lines for the bundlers, as a user copies them: each line of
// its sh blocks that runs a bundler through npx, its comment left off.
function readmeBundlerLines() {
  const readme = fs.readFileSync(path.join(here, 'README.md'), 'utf8');
  const blocks = [...readme.matchAll(/```sh\n([\s\S]*?)```/g)].map((m) => m[1]);
  return blocks.flatMap((block) => block.split('\n'))
    .map((line) => line.replace(/\s+#.*$/, '').trim())
    .filter((line) => /^npx (esbuild|webpack)\b/.test(line));
}

test('the README\'s bundler lines build, with no setting of their own, a bundle that flips', () => {
  const lines = readmeBundlerLines();
  assert.deepEqual(lines.map((line) => line.split(' ')[1]).sort(), ['esbuild', 'webpack']);
  for (const line of lines) {
    const folder = project({ type: 'module' });
    const source = program("import { flip } from 'noteflip';");
    // webpack's default entry is src/index.js; the README's esbuild line names app.js.
    write(folder, { 'app.js': source, 'src/index.js': source });
    const [command, ...args] = line.split(/\s+/);
    const r = run(command, args, folder);
    assert.equal(r.status, 0, `${line}: ${r.stdout}${r.stderr}`);
    assert.doesNotMatch(r.stdout + r.stderr, /error/i, line);
    const outfile = args.find((a) => a.startsWith('--outfile='))?.slice('--outfile='.length) ?? 'dist/main.js';
    // Nothing beside the bundle is needed: no .wasm file to serve.
    const made = fs.readdirSync(path.join(folder, path.dirname(outfile)));
    assert.ok(!made.some((name) => name.endsWith('.wasm')), `${line}: ${made}`);
    const flipped = run('node', [outfile], folder);
    assert.equal(flipped.status, 0, `${line}: ${flipped.stderr}`);
    assert.equal(flipped.stdout.trim(), nativeFlip, line);
  }
});

test('the tarball carries the licence and both entries', () => {
  const listed = execFileSync('tar', ['-tzf', tarball]).toString().split('\n');
  for (const file of ['LICENSE', 'index.js', 'index.cjs', 'index.d.ts', 'index.d.cts', 'load.js'])
    assert.ok(listed.includes(`package/${file}`), `${file} is not in the tarball`);
  assert.equal(fs.readFileSync(path.join(here, 'LICENSE'), 'utf8'), fs.readFileSync(path.join(root, 'LICENSE'), 'utf8'));
});
