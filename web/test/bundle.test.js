// The npm package as a bundler meets it: packed, installed into a project of
// its own, bundled by esbuild and by Vite with nothing but their default
// browser settings, and run in Debian's chromium, where it must flip a song
// as the native program does, with no request for a file beside the bundle.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import * as esbuild from 'esbuild';
import { build as viteBuild } from 'vite';
import puppeteer from 'puppeteer-core';
import { root, native } from '../../npm/test/songs.js';

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-bundle-'));
test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The tarball npm pack gives, unpacked where npm install would put it.
function installPackage(project) {
  const name = execFileSync('npm', ['pack', '--silent', '--pack-destination', scratch], { cwd: path.join(root, 'npm') })
    .toString().trim().split('\n').at(-1);
  const into = path.join(project, 'node_modules', 'noteflip');
  fs.mkdirSync(into, { recursive: true });
  execFileSync('tar', ['-xzf', path.join(scratch, name), '-C', into, '--strip-components=1']);
}

// Serves folder; the requests made are kept for the test to look at.
async function serve(folder) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const file = path.join(folder, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith('.js') ? 'text/javascript' : 'text/html';
    response.writeHead(200, { 'content-type': type }).end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, url: `http://127.0.0.1:${server.address().port}` };
}

// A project that imports the package as its users do and flips tune.mid.
function makeProject() {
  const project = fs.mkdtempSync(path.join(scratch, 'project-'));
  installPackage(project);
  fs.writeFileSync(path.join(project, 'entry.js'), [
    "import { flip } from 'noteflip';",
    'const song = await (await fetch("tune.mid")).arrayBuffer();',
    'window.flipped = Array.from(flip(song));',
  ].join('\n'));
  fs.mkdirSync(path.join(project, 'public'));
  fs.copyFileSync(path.join(root, 'examples', 'tune.mid'), path.join(project, 'public', 'tune.mid'));
  fs.writeFileSync(path.join(project, 'index.html'),
    '<!doctype html><link rel="icon" href="data:,"><script type="module" src="./entry.js"></script>');
  return project;
}

// Each bundler's default browser build; returns the folder to serve.
const bundlers = {
  // The settings of `esbuild entry.js --bundle --format=esm --platform=browser`.
  async esbuild(project) {
    const out = path.join(project, 'out');
    fs.cpSync(path.join(project, 'public'), out, { recursive: true });
    await esbuild.build({ entryPoints: [path.join(project, 'entry.js')], outfile: path.join(out, 'entry.js'),
                          bundle: true, format: 'esm', platform: 'browser', logLevel: 'silent' });
    fs.copyFileSync(path.join(project, 'index.html'), path.join(out, 'index.html'));
    return out;
  },
  // `vite build` with no configuration.
  async vite(project) {
    await viteBuild({ root: project, logLevel: 'silent', configFile: false });
    return path.join(project, 'dist');
  },
};

test('a bundle of the package, by esbuild or Vite with their defaults, flips a song in chromium as the native program does', async () => {
  const folder = fs.mkdtempSync(path.join(scratch, 'native-'));
  fs.copyFileSync(path.join(root, 'examples', 'tune.mid'), path.join(folder, 'tune.mid'));
  execFileSync(native, ['-y', 'tune.mid'], { cwd: folder });
  const want = [...fs.readFileSync(path.join(folder, 'tune.MID'))];
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
                                           headless: true, args: ['--no-sandbox'] });
  try {
    for (const [name, bundle] of Object.entries(bundlers)) {
      const site = await serve(await bundle(makeProject()));
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(`${site.url}/index.html`);
      await page.waitForFunction(() => window.flipped, { timeout: 20000 }).catch(() => {});
      site.server.close();
      assert.deepEqual(errors, [], name);
      assert.deepEqual(await page.evaluate(() => window.flipped), want, name);
      // The page, its script and the song: nothing beside the bundle.
      assert.equal(site.requests.length, 3, `${name}: ${site.requests}`);
      assert.ok(site.requests.includes('/tune.mid'), name);
    }
  } finally {
    await browser.close();
  }
});

test('npm pack refuses a package without its module, or with glue and bytes of two builds', () => {
  const cases = [
    { label: 'no module', change: (wasm) => fs.rmSync(wasm, { recursive: true }), says: /wasm\/noteflip\.mjs is missing/ },
    { label: 'two builds', change: (wasm) => {
      const glue = path.join(wasm, 'noteflip.mjs');
      fs.writeFileSync(glue, fs.readFileSync(glue, 'utf8').replace(/wasmSha256 = '[0-9a-f]{64}'/, `wasmSha256 = '${'f'.repeat(64)}'`));
    }, says: /not of one build/ },
  ];
  for (const c of cases) {
    const copy = fs.mkdtempSync(path.join(scratch, 'package-'));
    fs.cpSync(path.join(root, 'npm'), copy, { recursive: true, filter: (f) => !f.includes('node_modules') });
    c.change(path.join(copy, 'wasm'));
    const r = spawnSync('npm', ['pack', '--pack-destination', scratch], { cwd: copy });
    assert.notEqual(r.status, 0, c.label);
    assert.match(r.stderr.toString(), c.says, c.label);
    assert.match(r.stderr.toString(), /bash scripts\/web\.sh/, c.label);
  }
});

test('the page\'s build refuses a glue and a module of two builds, and leaves the page as it was', () => {
  const wasm = fs.mkdtempSync(path.join(scratch, 'wasm-'));
  for (const file of ['noteflip.mjs', 'noteflip.wasm']) fs.copyFileSync(path.join(root, 'build-web', 'wasm', file), path.join(wasm, file));
  // A module linked again beside the glue of the link before.
  fs.appendFileSync(path.join(wasm, 'noteflip.wasm'), Buffer.from([0]));
  const page = path.join(root, 'web', 'dist', 'app.js');
  const before = fs.readFileSync(page);
  const r = spawnSync('node', [path.join(root, 'web', 'build.mjs')], { env: { ...process.env, NOTEFLIP_WASM_DIR: wasm } });
  assert.equal(r.status, 1);
  assert.match(r.stderr.toString(), /noteflip\.mjs and noteflip\.wasm are not of one build; build the module again \(bash scripts\/web\.sh\)/);
  assert.ok(fs.readFileSync(page).equals(before));
});
