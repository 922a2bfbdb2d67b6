// The page in a real browser (Debian's chromium, headless): songs dropped
// and chosen, the downloads held byte for byte to the native program, a
// broken map and a broken song, the piano roll, play and stop; and
// screenshots at 320 and 1280 pixels wide for people to look at.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { unzipSync } from 'fflate';
import { root, native, fuzzCases, generatedSongs } from '../../npm/test/songs.js';

const page_ = path.join(root, 'web', 'dist', 'index.html');
const shots = process.env.NOTEFLIP_SCREENSHOTS ?? path.join(root, 'build-web', 'screenshots');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'noteflip-page-'));
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);
fs.mkdirSync(shots, { recursive: true });

// The songs the page is given, as files: the example song, the fuzzing
// seeds that load, a format 1 song, and one that is no song.
const songsFolder = path.join(scratch, 'songs');
fs.mkdirSync(songsFolder);
const files = [];
function addFile(name, bytes) {
  fs.writeFileSync(path.join(songsFolder, name), bytes);
  files.push(name);
}
addFile('tune.mid', fs.readFileSync(path.join(root, 'examples', 'tune.mid')));
for (const c of fuzzCases().filter((c) => !c.map && c.name.startsWith('seed'))) addFile(c.name.replace(/\.hex$/, '.mid'), c.song);
addFile('format1.mid', generatedSongs().find((c) => c.name === 'format1.mid').song);
addFile('broken.mid', 'MThd but nothing after it that a song would hold');

function nativeRun(name, args) {
  const folder = fs.mkdtempSync(path.join(scratch, 'n-'));
  fs.copyFileSync(path.join(songsFolder, name), path.join(folder, name));
  const r = spawnSync(native, ['-y', ...args, name], { cwd: folder, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  const out = path.join(folder, name.slice(0, -3) + 'MID');
  return r.status === 0 ? { bytes: fs.readFileSync(out) } : { failure: r.stderr.toString().trim().replace(/^noteflip: /, '') };
}

// The page's sentence for a load failure, from the native program's line:
// the reason alone, as a sentence ("Not a Standard MIDI File (...).").
function sentenceOf(failure) {
  const reason = failure.replace(/^[^:]*: /, '').replace(/; nothing was written$/, '');
  return `${reason[0].toUpperCase()}${reason.slice(1)}${/[.?!]$/.test(reason) ? '' : '.'}`;
}

let browser, page;

test.before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  // Nothing leaves the machine: every request the page makes is for a file
  // of its own or for the page's own blobs and data.
  const away = [];
  page.on('request', (r) => { if (!/^(file|blob|data):/.test(r.url())) away.push(r.url()); });
  page.away = away;
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(`file://${page_}`);
  await page.waitForSelector('body[data-ready]');
});

test.after(async () => {
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A drop as the browser makes one: a DataTransfer holding the file.
async function dropFile(name) {
  const bytes = [...fs.readFileSync(path.join(songsFolder, name))];
  await page.evaluate((name, bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name, { type: 'audio/midi' }));
    document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  }, name, bytes);
}

async function waitForSongs(n) {
  await page.waitForFunction((n) => document.querySelectorAll('#results > li').length === n, {}, n);
  await settled(page);
}

// The page at rest: every flip asked for answered and drawn. The flips run
// in a worker, so a choice changed is only seen once the results say so.
async function settled(on) {
  await on.waitForFunction(() => document.querySelector('#results').getAttribute('aria-busy') !== 'true');
}

async function download(index) {
  const name = await page.evaluate((i) => document.querySelectorAll('#results > li')[i].querySelector('.download').download, index);
  const file = path.join(downloads, name);
  fs.rmSync(file, { force: true });
  await page.evaluate((i) => document.querySelectorAll('#results > li')[i].querySelector('.download').click(), index);
  for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 100)); // the download's last write
  return fs.readFileSync(file);
}

async function songStates() {
  return page.evaluate(() => [...document.querySelectorAll('#results > li')].map((li) => ({
    name: li.querySelector('.name').textContent,
    line: li.querySelector('.line').textContent,
    failed: li.classList.contains('failed'),
    href: li.querySelector('.download').getAttribute('href'),
  })));
}

test('dropped and chosen songs download as the native program writes them, both ways', async () => {
  await dropFile('tune.mid');
  const input = await page.$('#files');
  await input.uploadFile(...files.filter((f) => f !== 'tune.mid').map((f) => path.join(songsFolder, f)));
  await waitForSongs(files.length);
  for (const [choice, args] of [['first', []], ['all', ['-a']]]) {
    await page.click(`input[name=tracks][value=${choice}]`);
    await settled(page);
    const states = await songStates();
    for (const [i, state] of states.entries()) {
      const want = nativeRun(state.name, args);
      if (want.failure) {
        assert.equal(state.failed, true, state.name);
        assert.equal(state.line, sentenceOf(want.failure), state.name);
        assert.equal(state.href, null, `${state.name} offers a download`);
        continue;
      }
      assert.equal(state.failed, false, `${state.name}: ${state.line}`);
      assert.ok((await download(i)).equals(want.bytes), `${state.name} ${choice}: the bytes differ`);
    }
  }
  const format1 = (await songStates()).find((s) => s.name === 'format1.mid');
  assert.match(format1.line, /all 4 tracks mirrored/);
  await page.click('input[name=tracks][value=first]');
  await settled(page);
  const hinted = (await songStates()).find((s) => s.name === 'format1.mid');
  assert.match(hinted.line, /track 1 mirrored \(0 notes, 0 bends\); 3 other tracks \([\d,]+ notes\) left as they are/);
});

test('all songs as one ZIP, each with the native program\'s bytes', async () => {
  await page.click('input[name=tracks][value=all]');
  await settled(page);
  const file = path.join(downloads, 'noteflip.zip');
  fs.rmSync(file, { force: true });
  await page.click('#zip');
  for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await new Promise((r) => setTimeout(r, 50));
  await new Promise((r) => setTimeout(r, 100));
  const entries = unzipSync(new Uint8Array(fs.readFileSync(file)));
  const written = (await songStates()).filter((s) => !s.failed);
  assert.deepEqual(Object.keys(entries).sort(), written.map((s) => s.name.replace(/\.mid$/, '.MID')).sort());
  for (const s of written)
    assert.ok(Buffer.from(entries[s.name.replace(/\.mid$/, '.MID')]).equals(nativeRun(s.name, ['-a']).bytes), s.name);
  await page.click('input[name=tracks][value=first]');
  await settled(page);
});

test('the choices are reached and changed from the keyboard, and the rolls redraw', async () => {
  const drawnAfter = () => page.evaluate(() => {
    const li = [...document.querySelectorAll('#results > li')].find((l) => l.querySelector('.name').textContent === 'format1.mid');
    return Number(li.querySelector('canvas.after').dataset.notes);
  });
  await page.focus('input[name=tracks][value=first]');
  await page.keyboard.press('ArrowDown'); // to "All tracks", as radio buttons go
  await settled(page);
  assert.equal(await page.$eval('input[name=tracks]:checked', (i) => i.value), 'all');
  const line = (await songStates()).find((s) => s.name === 'format1.mid').line;
  assert.match(line, /all 4 tracks mirrored/);
  await page.keyboard.press('ArrowUp');
  await settled(page);
  assert.match((await songStates()).find((s) => s.name === 'format1.mid').line, /other tracks \([\d,]+ notes\) left as they are/);
  assert.ok((await drawnAfter()) > 0);
  // Every control has a name a screen reader can say.
  const unnamed = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea, button, a[href]')]
    .filter((e) => !(e.labels?.length || e.getAttribute('aria-label') || e.textContent.trim()))
    .map((e) => e.outerHTML.slice(0, 60)));
  assert.deepEqual(unnamed, []);
});

test('a broken song shows its reason in place and offers no download', async () => {
  const broken = (await songStates()).find((s) => s.name === 'broken.mid');
  assert.equal(broken.line, sentenceOf(nativeRun('broken.mid', []).failure));
  assert.equal(broken.href, null);
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('#results > li.failed .body')].every((b) => b.hidden)));
});

test('the piano rolls drew the notes', async () => {
  const drawn = await page.evaluate(() => {
    const li = [...document.querySelectorAll('#results > li')].find((l) => l.querySelector('.name').textContent === 'tune.mid');
    return [...li.querySelectorAll('canvas')].map((canvas) => {
      const g = canvas.getContext('2d');
      const { data } = g.getImageData(0, 0, canvas.width, canvas.height);
      const background = [data[0], data[1], data[2]];
      let coloured = 0;
      for (let i = 0; i < data.length; i += 4) {
        const [r, gr, b] = [data[i], data[i + 1], data[i + 2]];
        if (Math.abs(r - gr) + Math.abs(gr - b) > 60 && !(r === background[0] && gr === background[1] && b === background[2])) coloured++;
      }
      return { notes: Number(canvas.dataset.notes), coloured };
    });
  });
  for (const roll of drawn) {
    assert.equal(roll.notes, 48);
    assert.ok(roll.coloured > 100, `only ${roll.coloured} coloured pixels`);
  }
});

test('a typo in the text map keeps the last good rolls, marked as not current, until the map reads again', async () => {
  await page.select('#map-choice', 'own');
  await page.click('#map-text', { clickCount: 3 });
  await page.evaluate(() => { document.querySelector('#map-text').value = ''; });
  await page.type('#map-text', '1-5: mirror C4\n10: map 35=36\n6: mirrr 60\n');
  await page.waitForFunction(() => !document.querySelector('#map-problems').hidden);
  const problems = await page.$$eval('#map-problems li', (items) => items.map((i) => i.textContent));
  assert.deepEqual(problems, [
    'line 3, column 4: unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map): "mirrr"',
  ]);
  await page.waitForFunction(() => document.querySelector('#results > li').classList.contains('stale'));
  const kept = await page.evaluate(() => [...document.querySelectorAll('#results > li:not(.failed)')].map((li) => ({
    stale: li.classList.contains('stale'), note: !li.querySelector('.stale-note').hidden,
    href: li.querySelector('.download').getAttribute('href'), notes: Number(li.querySelector('canvas.after').dataset.notes),
    line: li.querySelector('.line').textContent,
  })));
  assert.ok(kept.length > 0);
  for (const k of kept) {
    assert.ok(k.stale && k.note, 'not marked as not current');
    assert.equal(k.href, null, 'a result of the last map is offered');
    assert.ok(k.notes > 0, 'the last good rolls are gone');
    assert.ok(!/notemap|nothing was written/.test(k.line), k.line);
  }
  assert.match(await page.$eval('#results > li .stale-note', (e) => e.textContent), /map has a problem/);
  assert.equal(await page.$eval('#zip', (b) => b.disabled), true);
  // Mended, the map's description follows and the songs come back.
  await page.keyboard.press('Backspace');
  for (let i = 0; i < 12; i++) await page.keyboard.press('Backspace');
  await page.waitForFunction(() => document.querySelector('#map-problems').hidden);
  const shown = await page.$eval('#map-show', (e) => e.textContent);
  assert.match(shown, /1-5: mirror C4/);
  await page.waitForFunction(() => !document.querySelector('#results > li').classList.contains('stale'));
  await settled(page);
  assert.ok(await page.$eval('#results > li .download', (a) => a.hasAttribute('href')));
});

test('play starts and stops', async () => {
  await page.select('#map-choice', 'built-in');
  await settled(page);
  const position = () => page.evaluate(() => Number(document.querySelector('#results > li').dataset.position ?? -1));
  await page.click('#results > li .play-after');
  await page.waitForFunction(() => document.querySelector('#results > li').classList.contains('playing'));
  await page.waitForFunction(() => Number(document.querySelector('#results > li').dataset.position ?? 0) > 0.2);
  assert.equal(await page.$eval('#results > li .stop', (b) => b.disabled), false);
  await page.click('#results > li .stop');
  await page.waitForFunction(() => !document.querySelector('#results > li').classList.contains('playing'));
  const stopped = await position();
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await position(), stopped, 'the position moved after stop');
  assert.equal(await page.$eval('#results > li .stop', (b) => b.disabled), true);
});

test('screenshots at 320 and 1280 pixels, light and dark', async () => {
  for (const [width, scheme] of [[320, 'light'], [1280, 'light'], [320, 'dark'], [1280, 'dark']]) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await page.setViewport({ width, height: 900 });
    await page.evaluate(() => window.noteflipPage.songs.forEach(window.noteflipPage.draw));
    const file = path.join(shots, `page-${width}-${scheme}.png`);
    await page.screenshot({ path: file, fullPage: true });
    assert.ok(fs.statSync(file).size > 1000);
    // Nothing wider than the window: no sideways scrolling.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${width}: wider than the window`);
  }
  assert.deepEqual(page.errors, []);
  assert.deepEqual(page.away, []);
});

test('the same page from a static web server: ready, a song flipped, no request elsewhere', async () => {
  const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };
  const server = http.createServer((request, response) => {
    const file = path.join(root, 'web', 'dist', path.basename(new URL(request.url, 'http://x').pathname) || 'index.html');
    if (!fs.existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' }).end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const served = await browser.newPage();
  const elsewhere = [];
  served.on('request', (r) => { if (!r.url().startsWith(origin) && !/^(blob|data):/.test(r.url())) elsewhere.push(r.url()); });
  try {
    await served.goto(`${origin}/index.html`);
    await served.waitForSelector('body[data-ready]');
    await (await served.$('#files')).uploadFile(path.join(songsFolder, 'tune.mid'));
    await served.waitForSelector('#results > li .download[href]');
    assert.equal(await served.$eval('#results > li .line', (e) => e.textContent), 'tune.mid -> tune.MID: track 1 mirrored (48 notes, 5 bends)');
    assert.deepEqual(elsewhere, []);
  } finally {
    await served.close();
    server.close();
  }
});

// A page of its own, in a fresh browser context (nothing remembered), with
// the browser's languages as given; the console's errors are kept. before
// runs in the page ahead of its own script. With holdFlips, the page's
// requests to flip wait until the test lets them go
// (window.letFlipsGo(newestFirst)), so that the page can be seen at work.
async function openPage({ languages, holdFlips, before } = {}) {
  const context = await browser.createBrowserContext();
  const fresh = await context.newPage();
  const errors = [];
  fresh.on('pageerror', (e) => errors.push(e.message));
  fresh.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  if (languages) {
    await fresh.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, 'languages', { get: () => list });
      Object.defineProperty(navigator, 'language', { get: () => list[0] });
    }, languages);
  }
  if (before) await fresh.evaluateOnNewDocument(before);
  if (holdFlips) {
    await fresh.evaluateOnNewDocument(() => {
      const held = [];
      const send = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, transfer) {
        if (message?.kind === 'flip') held.push(() => send.call(this, message, transfer));
        else send.call(this, message, transfer);
      };
      window.flipsHeld = () => held.length;
      window.letFlipsGo = (newestFirst) => {
        Worker.prototype.postMessage = send;
        for (const go of newestFirst ? held.reverse() : held) go();
      };
    });
  }
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: context.id });
  await fresh.setViewport({ width: 1280, height: 900 });
  await fresh.goto(`file://${page_}`);
  await fresh.waitForSelector('body[data-ready]');
  return { page: fresh, errors, close: () => context.close() };
}

async function upload(on, ...names) {
  const count = await on.$$eval('#results > li', (l) => l.length);
  await (await on.$('#files')).uploadFile(...names.map((n) => path.join(songsFolder, n)));
  await on.waitForFunction((n) => document.querySelectorAll('#results > li').length === n, {}, count + names.length);
  await settled(on);
}

test('a new visitor gets the whole song: a format 1 song downloads as noteflip -a writes it, and no console error', async () => {
  const { page: fresh, errors, close } = await openPage();
  try {
    assert.equal(await fresh.$eval('input[name=tracks]:checked', (i) => i.value), 'all');
    await upload(fresh, 'format1.mid');
    const line = await fresh.$eval('#results > li .line', (e) => e.textContent);
    assert.match(line, /^format1\.mid -> format1\.MID: all 4 tracks mirrored/);
    const legend = await fresh.$eval('#results > li .legend', (e) => e.textContent);
    assert.match(legend, /^All 4 tracks mirrored\./);
    assert.equal(await fresh.$eval('#results > li .download', (a) => a.download), 'format1.MID');
    const file = path.join(downloads, 'format1.MID');
    fs.rmSync(file, { force: true });
    await fresh.click('#results > li .download');
    for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await new Promise((r) => setTimeout(r, 50));
    await new Promise((r) => setTimeout(r, 100)); // the download's last write
    assert.ok(fs.readFileSync(file).equals(nativeRun('format1.mid', ['-a']).bytes));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the choices are remembered: first track only, a map, after a reload', async () => {
  const { page: fresh, close } = await openPage();
  try {
    await fresh.click('input[name=tracks][value=first]');
    await fresh.click('input[name=bends][value=keep]');
    await fresh.click('input[name=mpe][value=off]');
    await fresh.select('#map-choice', 'd-dorian');
    await fresh.reload();
    await fresh.waitForSelector('body[data-ready]');
    assert.equal(await fresh.$eval('input[name=tracks]:checked', (i) => i.value), 'first');
    assert.equal(await fresh.$eval('input[name=bends]:checked', (i) => i.value), 'keep');
    assert.equal(await fresh.$eval('input[name=mpe]:checked', (i) => i.value), 'off');
    assert.equal(await fresh.$eval('#map-choice', (s) => s.value), 'd-dorian');
    await upload(fresh, 'tune.mid');
    assert.match(await fresh.$eval('#results > li .legend', (e) => e.textContent), /^The song's one track mirrored\. 48 notes before, 48 after\.$/);
    await upload(fresh, 'format1.mid');
    assert.match(await fresh.$$eval('#results > li .legend', (l) => l[1].textContent), /^Track 1 mirrored \(bright\); tracks 2-4 left as they are \(faint\)\./);
  } finally {
    await close();
  }
});

test('the roll names the C of every octave, has a ruler of bars, and tells a note from the keyboard', async () => {
  const { page: fresh, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid');
    const axes = await fresh.$eval('#results > li canvas.before', (c) => ({ axis: c.dataset.axis, ruler: c.dataset.ruler, height: c.clientHeight }));
    for (const c of axes.axis.split(' ')) assert.match(c, /^C-?\d$/);
    assert.ok(axes.axis.length > 0, 'no octave named');
    assert.match(axes.ruler, /^1 2 3/);
    // Rows of 3 px or more: the canvas grows for the range.
    assert.ok(axes.height >= 144);
    await fresh.focus('#results > li canvas.before');
    const first = await fresh.$eval('#results > li .note-tip', (e) => e.textContent);
    assert.match(first, /^Before: [A-G]#?-?\d, channel \d+, bar 1:1$/);
    await fresh.keyboard.press('ArrowRight');
    const second = await fresh.$eval('#results > li .note-tip', (e) => e.textContent);
    assert.match(second, /^Before: [A-G]#?-?\d, channel \d+, bar \d+:\d+$/);
    assert.notEqual(second, '');
    // Pointing at a note tells it too: the first point over a note in a sweep of the roll.
    const pointed = await fresh.evaluate(() => {
      const canvas = document.querySelector('#results > li canvas.after');
      const tip = document.querySelector('#results > li .note-tip');
      tip.textContent = '';
      const box = canvas.getBoundingClientRect();
      for (let y = box.top + 18; y < box.bottom; y += 2)
        for (let x = box.left + 40; x < box.right; x += 8) {
          canvas.dispatchEvent(new MouseEvent('mousemove', { clientX: x, clientY: y, bubbles: true }));
          if (tip.textContent) return tip.textContent;
        }
      return '';
    });
    assert.match(pointed, /^After: [A-G]#?-?\d, channel \d+, bar \d+:\d+$/);
    // Zoomed in, the ruler shows fewer bars and the scroll moves along.
    // The rolls redraw at the next frame, which a loaded machine may give
    // late: the ruler is waited for, not read at once.
    const marks = axes.ruler.split(' ').length;
    await fresh.$eval('#results > li .zoom', (z) => { z.value = '3'; z.dispatchEvent(new Event('input')); });
    await fresh.waitForFunction((marks) => document.querySelector('#results > li canvas.before').dataset.ruler.split(' ').length < marks, {}, marks);
    assert.equal(await fresh.$eval('#results > li .scroll', (s) => s.disabled), false);
    await fresh.$eval('#results > li .scroll', (s) => { s.value = '1000'; s.dispatchEvent(new Event('input')); });
    // The view moved along: the first bar shown is no longer bar 1.
    await fresh.waitForFunction(() => document.querySelector('#results > li canvas.before').dataset.ruler.split(' ')[0] !== '1');
  } finally {
    await close();
  }
});

test('songs are removed one by one and all at once; the status counts what could not be read', async () => {
  const { page: fresh, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid', 'format1.mid', 'broken.mid');
    assert.equal(await fresh.$eval('#status', (e) => e.textContent), '3 songs, 1 could not be read.');
    assert.equal(await fresh.$eval('#results', (e) => e.getAttribute('aria-live')), 'polite');
    const label = await fresh.$eval('#results > li .remove', (b) => b.getAttribute('aria-label'));
    assert.equal(label, 'Remove tune.mid');
    await fresh.click('#results > li .remove');
    const left = await fresh.$$eval('#results > li .name', (n) => n.map((e) => e.textContent));
    assert.deepEqual(left, ['format1.mid', 'broken.mid']);
    assert.equal(await fresh.$eval('#status', (e) => e.textContent), '2 songs, 1 could not be read.');
    await fresh.click('#clear');
    assert.equal(await fresh.$$eval('#results > li', (l) => l.length), 0);
    assert.equal(await fresh.$eval('#clear', (b) => b.disabled), true);
    assert.equal(await fresh.$eval('#zip', (b) => b.disabled), true);
  } finally {
    await close();
  }
});

test('a browser that prefers Japanese gets the page in Japanese, the job\'s reasons too, and can switch', async () => {
  const { page: fresh, errors, close } = await openPage({ languages: ['ja-JP', 'ja', 'en'] });
  try {
    assert.equal(await fresh.evaluate(() => document.documentElement.lang), 'ja');
    assert.equal(await fresh.$eval('#songs-heading', (e) => e.textContent), '曲');
    // Before any song, the ZIP button too.
    assert.equal(await fresh.$eval('#zip', (b) => b.textContent), 'すべて ZIP でダウンロード');
    await upload(fresh, 'tune.mid', 'broken.mid');
    const lines = await fresh.$$eval('#results > li .line', (l) => l.map((e) => e.textContent));
    assert.match(lines[0], /^tune\.mid → tune\.MID：トラック 1 を反転しました（ノート 48、ピッチベンド 5）。$/);
    assert.match(lines[1], /^MThd ヘッダの長さ（543,323,508 バイト）がファイルより長くなっています。/);
    assert.equal(await fresh.$eval('#status', (e) => e.textContent), '2 曲、うち 1 曲は読み込めませんでした。');
    // Every text of the page has left English behind.
    const english = await fresh.$$eval('[data-t]', (all) => all.filter((e) => !e.closest('template') && /^[A-Za-z ,.()…:]+$/.test(e.textContent)).map((e) => e.textContent));
    assert.deepEqual(english, []);
    for (const [width, scheme] of [[320, 'light'], [1280, 'light'], [320, 'dark'], [1280, 'dark']]) {
      await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await fresh.setViewport({ width, height: 900 });
      await fresh.evaluate(() => window.noteflipPage.songs.forEach(window.noteflipPage.draw));
      await fresh.screenshot({ path: path.join(shots, `page-ja-${width}-${scheme}.png`), fullPage: true });
    }
    // A map's problems are the job's, in Japanese, at their line and column.
    await fresh.select('#map-choice', 'own');
    await fresh.evaluate(() => { document.querySelector('#map-text').value = ''; });
    await fresh.type('#map-text', '1-5: mirror C4\n6: mirrr 60\n');
    await fresh.waitForFunction(() => !document.querySelector('#map-problems').hidden);
    const problems = () => fresh.$$eval('#map-problems li', (items) => items.map((i) => i.textContent));
    assert.deepEqual(await problems(), [
      '2 行 4 列：不明なルールです（keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map）：「mirrr」',
    ]);
    await fresh.select('#language', 'en');
    assert.deepEqual(await problems(), [
      'line 2, column 4: unknown rule (keep, default, mirror, octave-mirror, negative, transpose, scale-mirror, map): "mirrr"',
    ]);
    await fresh.select('#map-choice', 'built-in');
    await fresh.waitForFunction(() => !document.querySelector('#results > li').classList.contains('stale'));
    await settled(fresh);
    assert.equal(await fresh.$eval('#songs-heading', (e) => e.textContent), 'Songs');
    assert.equal(await fresh.$eval('#results > li .line', (e) => e.textContent), 'tune.mid -> tune.MID: track 1 mirrored (48 notes, 5 bends)');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a name that is not .mid-like is told by its own name', async () => {
  const { page: fresh, close } = await openPage();
  try {
    fs.copyFileSync(path.join(songsFolder, 'tune.mid'), path.join(songsFolder, 'tune.rmi'));
    await upload(fresh, 'tune.rmi');
    assert.equal(await fresh.$eval('#results > li .line', (e) => e.textContent), 'tune.rmi -> tune.MID: track 1 mirrored (48 notes, 5 bends)');
    assert.equal(await fresh.$eval('#results > li .download', (a) => a.download), 'tune.MID');
  } finally {
    fs.rmSync(path.join(songsFolder, 'tune.rmi'), { force: true });
    await close();
  }
});

test('on a narrow screen the first result is brought into view when it is ready', async () => {
  const { page: fresh, close } = await openPage();
  try {
    await fresh.setViewport({ width: 320, height: 640 });
    assert.equal(await fresh.evaluate(() => window.scrollY), 0);
    await upload(fresh, 'tune.mid', 'format1.mid');
    const top = await fresh.$eval('#results > li', (li) => li.getBoundingClientRect().top);
    assert.ok(Math.abs(top) < 2, `the first result is ${top} px from the top`);
    assert.ok(await fresh.evaluate(() => window.scrollY) > 0);
  } finally {
    await close();
  }
});

// --- Playing and pointing -----------------------------------------------

// A song whose only track ends inside a system exclusive message: the
// native program writes it mirrored up to there and exits 1.
//   MThd, format 0, 1 track, 96 a quarter
//   MTrk of 11 bytes: 00 90 3C 40 (C4 on), 60 80 3C 40 (off), 00 F0 7F (127 bytes that are not there)
const halfRead = Buffer.from('4d546864000000060000000100604d54726b0000000b00903c406080' + '3c4000f07f', 'hex');
fs.writeFileSync(path.join(songsFolder, 'half.mid'), halfRead);

const positionOf = (on) => on.evaluate(() => Number(document.querySelector('#results > li').dataset.position ?? -1));
const isPlaying = (on) => on.evaluate(() => document.querySelector('#results > li').classList.contains('playing'));
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function startAt(on, seconds) {
  await on.$eval('#results > li .from', (r, s) => { r.value = String(s); r.dispatchEvent(new Event('input')); }, seconds);
}

test('playing starts at Start at, pauses and resumes there, and the playhead goes along the rolls', async () => {
  const { page: fresh, errors, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid');
    assert.equal(await fresh.$eval('#results > li .length', (e) => e.textContent), '/ 0:06.5');
    await startAt(fresh, 3);
    const began = Date.now();
    await fresh.click('#results > li .play-after');
    await fresh.waitForFunction(() => document.querySelector('#results > li').classList.contains('playing'));
    await pause(1000);
    const at = await positionOf(fresh);
    const elapsed = (Date.now() - began) / 1000;
    // From 3 s on, and about a second in: never from the song's start.
    assert.ok(at > 3.3 && at <= 3 + elapsed + 0.05, `at ${at} s, ${elapsed} s after Play from 3 s`);
    // The playhead lies on both rolls, right of the Start at line, and moves.
    const heads = () => fresh.$$eval('#results > li .roll-box', (boxes) => boxes.map((b) => ({
      head: b.querySelector('.playhead').hidden ? null : parseFloat(b.querySelector('.playhead').style.left),
      cursor: parseFloat(b.querySelector('.cursor').style.left),
    })));
    const first = await heads();
    for (const roll of first) assert.ok(roll.head > roll.cursor, `playhead ${roll.head} px, Start at ${roll.cursor} px`);
    await pause(300);
    const later = await heads();
    assert.ok(later[0].head > first[0].head, 'the playhead did not move');
    // Paused, it stays; resumed, it goes on from there.
    await fresh.click('#results > li .pause');
    assert.equal(await fresh.$eval('#results > li .pause', (b) => b.textContent), 'Resume');
    const held = await positionOf(fresh);
    await pause(400);
    assert.equal(await positionOf(fresh), held, 'the position moved while paused');
    assert.ok(await isPlaying(fresh));
    await fresh.click('#results > li .pause');
    assert.equal(await fresh.$eval('#results > li .pause', (b) => b.textContent), 'Pause');
    await pause(300);
    const resumed = await positionOf(fresh);
    assert.ok(resumed > held && resumed < held + 1, `resumed at ${resumed} s, paused at ${held} s`);
    // Before instead of after: the place is kept.
    await fresh.click('#results > li .play-before');
    await fresh.waitForFunction(() => document.querySelector('#results > li').dataset.side === 'before');
    assert.ok((await positionOf(fresh)) >= resumed, 'switching to before started over');
    // A click on the roll while it plays goes there.
    const box = await fresh.$eval('#results > li canvas.after', (c) => { const b = c.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width }; });
    await fresh.mouse.click(box.x + 34 + (box.w - 34) * 0.1, box.y + 8);
    assert.ok(Math.abs(await fresh.evaluate(() => window.noteflipPage.songs[0].cursor) - 0.65) < 0.05, 'the click did not set Start at');
    // The position shown goes there at the next frame.
    await fresh.waitForFunction(() => Number(document.querySelector('#results > li').dataset.position) < 1.5);
    assert.ok(await isPlaying(fresh));
    await fresh.click('#results > li .stop');
    assert.equal(await isPlaying(fresh), false);
    assert.equal(await fresh.$eval('#results > li .playhead', (e) => e.hidden), true);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('Space plays and stops; after Stop, Remove and Remove all the focus is on a control, and Play names the song', async () => {
  const { page: fresh, errors, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid', 'format1.mid');
    const labels = await fresh.$$eval('#results > li', (items) => items.map((li) => [li.querySelector('.play-before'), li.querySelector('.play-after')].map((b) => b.getAttribute('aria-label'))));
    assert.deepEqual(labels, [['Play before: tune.mid', 'Play after: tune.mid'], ['Play before: format1.mid', 'Play after: format1.mid']]);
    await fresh.focus('#results > li canvas.before');
    await fresh.keyboard.press('Space');
    await fresh.waitForFunction(() => document.querySelector('#results > li').classList.contains('playing'));
    assert.equal(await fresh.evaluate(() => window.scrollY), 0, 'Space scrolled the page');
    await fresh.keyboard.press('Space');
    assert.equal(await isPlaying(fresh), false);
    // Stop from the keyboard: the focus back on the Play that played.
    await fresh.click('#results > li .play-before');
    await fresh.waitForFunction(() => document.querySelector('#results > li').classList.contains('playing'));
    await fresh.focus('#results > li .stop');
    await fresh.keyboard.press('Enter');
    assert.equal(await fresh.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Play before: tune.mid');
    // Remove: the next song's Remove; the last one's: the chooser.
    await fresh.focus('#results > li .remove');
    await fresh.keyboard.press('Enter');
    assert.equal(await fresh.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Remove format1.mid');
    await fresh.keyboard.press('Enter');
    assert.equal(await fresh.evaluate(() => document.activeElement.id), 'files');
    await upload(fresh, 'tune.mid');
    await fresh.focus('#clear');
    await fresh.keyboard.press('Enter');
    assert.equal(await fresh.$$eval('#results > li', (l) => l.length), 0);
    assert.equal(await fresh.evaluate(() => document.activeElement.id), 'files');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

// The first point over a note in a sweep of the roll, as a pointer moves.
async function pointAtNote(on, roll) {
  const box = await on.$eval(`#results > li canvas.${roll}`, (c) => { const b = c.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
  for (let y = box.y + 18; y < box.y + box.h; y += 3)
    for (let x = box.x + 40; x < box.x + box.w; x += 6) {
      await on.mouse.move(x, y);
      if (await on.$eval('#results > li .tip', (e) => !e.hidden)) return { x, y };
    }
  return null;
}

test('a note pointed at is told beside the pointer, and where it went is marked in the other roll', async () => {
  const { page: fresh, errors, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid');
    for (const [roll, other] of [['before', 'after'], ['after', 'before']]) {
      const point = await pointAtNote(fresh, roll);
      assert.ok(point, `no note found in the ${roll} roll`);
      const tip = await fresh.$eval('#results > li .tip', (e) => {
        const b = e.getBoundingClientRect();
        return { text: e.querySelector('.note-tip').textContent, other: e.querySelector('.tip-other').textContent, x: b.left, right: b.right, y: b.top, bottom: b.bottom };
      });
      const title = roll === 'before' ? 'Before' : 'After';
      assert.match(tip.text, new RegExp(`^${title}: ([A-G]#?-?\\d), channel \\d+, bar \\d+:\\d+$`));
      assert.match(tip.other, new RegExp(`^${other === 'before' ? 'Before' : 'After'}: [A-G]#?-?\\d$`));
      // Beside the pointer: within a few lines of it.
      assert.ok(Math.min(Math.abs(tip.x - point.x), Math.abs(tip.right - point.x)) < 40 && Math.min(Math.abs(tip.y - point.y), Math.abs(tip.bottom - point.y)) < 40,
        `the tip is at ${tip.x},${tip.y}, the pointer at ${point.x},${point.y}`);
      const marks = await fresh.$$eval('#results > li .roll-box', (boxes) => boxes.map((b) => {
        const m = b.querySelector('.mark');
        return { shown: !m.hidden, partner: m.classList.contains('partner'), left: parseFloat(m.style.left), top: parseFloat(m.style.top) };
      }));
      const [mine, theirs] = roll === 'before' ? marks : [marks[1], marks[0]];
      assert.ok(mine.shown && !mine.partner, `${roll}: the note pointed at is not marked`);
      assert.ok(theirs.shown && theirs.partner, `${other}: where the note went is not marked`);
      assert.equal(theirs.left, mine.left, 'the marked notes start at different times');
      // The tip names the note the other roll's mark is on.
      const name = tip.other.replace(/^.*: /, '');
      const named = await fresh.evaluate((otherRoll) => {
        const { songs, core } = window.noteflipPage;
        const s = songs[0];
        return s.hover && core.noteNames[s[otherRoll].notes[s.hover.partner].note];
      }, other);
      assert.equal(named, name);
      // The pointer gone, so is the tip and the marks.
      await fresh.mouse.move(2, 2);
      assert.equal(await fresh.$eval('#results > li .tip', (e) => e.hidden), true);
      assert.deepEqual(await fresh.$$eval('#results > li .mark', (m) => m.map((e) => e.hidden)), [true, true]);
    }
    // For people to look at: a note pointed at while the song plays.
    await fresh.click('#results > li .play-after');
    for (const [width, scheme] of [[320, 'light'], [1280, 'light'], [320, 'dark'], [1280, 'dark']]) {
      await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
      await fresh.setViewport({ width, height: 800 });
      await fresh.evaluate(() => window.noteflipPage.songs.forEach(window.noteflipPage.draw));
      await fresh.$eval('#results > li figure', (f) => f.scrollIntoView({ block: 'center' }));
      assert.ok(await pointAtNote(fresh, 'before'), `${width}: no note found`);
      await fresh.screenshot({ path: path.join(shots, `rolls-${width}-${scheme}.png`) });
    }
    await fresh.click('#results > li .stop');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the rolls shade the black keys, name middle C, tick the beats, zoom with Ctrl and the wheel, and pan by a drag', async () => {
  const { page: fresh, close } = await openPage();
  try {
    await upload(fresh, 'tune.mid');
    assert.equal(await fresh.$eval('#results > li .keys-note', (e) => e.textContent), 'C4 is middle C.');
    // tune.mid is in 4/4 with 4 bars or so: a tick at each of their beats.
    const ruler = await fresh.$eval('#results > li canvas.before', (c) => ({ bars: c.dataset.ruler.split(' ').length, beats: Number(c.dataset.beats) }));
    assert.ok(ruler.beats >= ruler.bars * 4 - 4 && ruler.beats <= ruler.bars * 4 + 4, `${ruler.beats} beat ticks for ${ruler.bars} bars`);
    // A black key's row and a white key's differ at the roll's right edge, where no note is.
    const shades = await fresh.$eval('#results > li canvas.before', (c) => {
      const g = c.getContext('2d');
      const { data } = g.getImageData(c.width - 2, 0, 1, c.height);
      return new Set(Array.from({ length: c.height }, (_, y) => data.slice(y * 4, y * 4 + 3).join(','))).size;
    });
    assert.ok(shades >= 3, `${shades} shades down the roll's edge`);
    const view = () => fresh.evaluate(() => ({ ...window.noteflipPage.songs[0].view }));
    const box = await fresh.$eval('#results > li canvas.after', (c) => { const b = c.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
    await fresh.mouse.move(box.x + box.w * 0.75, box.y + box.h / 2);
    await fresh.keyboard.down('Control');
    await fresh.mouse.wheel({ deltaY: -500 });
    await fresh.keyboard.up('Control');
    await fresh.waitForFunction(() => window.noteflipPage.songs[0].view.zoom > 1);
    const zoomed = await view();
    assert.ok(zoomed.start > 0, 'zoomed about the middle, not the pointer');
    assert.equal(await fresh.$eval('#results > li .zoom', (z) => Number(z.value)), Math.log2(zoomed.zoom));
    await fresh.waitForFunction(() => document.querySelector('#results > li canvas.before').dataset.ruler.split(' ')[0] !== '1');
    // Dragged to the right, the view goes back in time; the Start at stays.
    const cursor = await fresh.evaluate(() => window.noteflipPage.songs[0].cursor);
    await fresh.mouse.move(box.x + box.w / 2, box.y + box.h / 2);
    await fresh.mouse.down();
    await fresh.mouse.move(box.x + box.w / 2 + 120, box.y + box.h / 2, { steps: 4 });
    await fresh.mouse.up();
    const panned = await view();
    assert.ok(panned.start < zoomed.start, `the drag left the view at ${panned.start} s from ${zoomed.start} s`);
    assert.equal(await fresh.evaluate(() => window.noteflipPage.songs[0].cursor), cursor, 'a drag moved Start at');
  } finally {
    await close();
  }
});

test('a broken song dropped while the map has a problem gives its own reason; a half-read song is a warning', async () => {
  const { page: fresh, errors, close } = await openPage();
  try {
    await fresh.select('#map-choice', 'own');
    await fresh.$eval('#map-text', (e) => { e.value = '6: mirrr 60\n'; e.dispatchEvent(new Event('input')); });
    await fresh.waitForFunction(() => !document.querySelector('#map-problems').hidden);
    await upload(fresh, 'broken.mid');
    const broken = await fresh.$eval('#results > li', (li) => ({
      line: li.querySelector('.line').textContent, failed: li.classList.contains('failed'), stale: li.classList.contains('stale'),
      note: !li.querySelector('.stale-note').hidden, body: !li.querySelector('.body').hidden,
    }));
    assert.deepEqual(broken, { line: sentenceOf(nativeRun('broken.mid', []).failure), failed: true, stale: false, note: false, body: false });
    await fresh.select('#map-choice', 'built-in');
    await upload(fresh, 'half.mid');
    const folder = fs.mkdtempSync(path.join(scratch, 'n-'));
    fs.writeFileSync(path.join(folder, 'half.mid'), halfRead);
    const said = spawnSync(native, ['-y', 'half.mid'], { cwd: folder, env: { ...process.env, LC_ALL: 'C.UTF-8' } });
    assert.equal(said.status, 1);
    const half = await fresh.$$eval('#results > li', (items) => ({
      line: items[1].querySelector('.line').textContent, warning: items[1].classList.contains('warning'),
      failed: items[1].classList.contains('failed'), href: items[1].querySelector('.download').hasAttribute('href'),
    }));
    assert.deepEqual(half, { line: `Warning: ${said.stderr.toString().trim()}`, warning: true, failed: false, href: true });
    assert.match(half.line, /up to byte 8 of 11/);
    // What is offered is what the native program wrote.
    const file = path.join(downloads, 'half.MID');
    fs.rmSync(file, { force: true });
    await fresh.$$eval('#results > li .download', (links) => links[1].click());
    for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await pause(50);
    await pause(100);
    assert.ok(fs.readFileSync(file).equals(fs.readFileSync(path.join(folder, 'half.MID'))));
    assert.equal(await fresh.$eval('#results > li .line', (e) => e.closest('li').classList.contains('warning')), false);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the MPE choice reaches the flip: a lower zone flips as channel 1, off channel by channel', async () => {
  // RPN 0/6 = 15 on channel 1, then C4 on channel 9: 43 as channel 1, 47 by its own row.
  const track = [0x00, 0xb0, 0x65, 0x00, 0x00, 0xb0, 0x64, 0x06, 0x00, 0xb0, 0x06, 0x0f,
                 0x00, 0x98, 0x3c, 0x64, 0x60, 0x88, 0x3c, 0x40, 0x00, 0xff, 0x2f, 0x00];
  const header = [0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60];
  fs.writeFileSync(path.join(songsFolder, 'zone.mid'),
                   Buffer.from([...header, 0x4d, 0x54, 0x72, 0x6b, 0, 0, 0, track.length, ...track]));
  const { page: fresh, errors, close } = await openPage();
  try {
    await upload(fresh, 'zone.mid');
    const line = () => fresh.$eval('#results > li .line', (e) => e.textContent);
    assert.equal(await line(), 'zone.mid -> zone.MID: track 1 mirrored (1 note, 0 bends) (MPE lower zone: channels 2-16 as channel 1)');
    await fresh.click('input[name=mpe][value=off]');
    await settled(fresh);
    assert.equal(await line(), 'zone.mid -> zone.MID: track 1 mirrored (1 note, 0 bends)');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('only what the visitor chose is remembered: not the browser\'s language, nor a map that does not read', async () => {
  const { page: fresh, close } = await openPage({ languages: ['ja-JP', 'ja'] });
  try {
    const kept = () => fresh.evaluate(() => JSON.parse(localStorage.getItem('noteflip.choices') ?? '{}'));
    await fresh.click('input[name=bends][value=keep]');
    assert.deepEqual(await kept(), { bends: 'keep' });
    await fresh.select('#map-choice', 'd-dorian');
    assert.deepEqual(await kept(), { bends: 'keep', map: 'd-dorian' });
    // A map typed with a mistake in it is not kept; the last that read is.
    await fresh.$eval('#map-text', (e) => { e.value = '1: mirrr 60\n'; e.dispatchEvent(new Event('input')); });
    await pause(300);
    assert.deepEqual(await kept(), { bends: 'keep', map: 'd-dorian' });
    await fresh.reload();
    await fresh.waitForSelector('body[data-ready]');
    assert.equal(await fresh.$eval('#map-choice', (s) => s.value), 'd-dorian');
    assert.equal(await fresh.$eval('#map-problems', (e) => e.hidden), true);
    await fresh.select('#language', 'en');
    assert.equal((await kept()).language, 'en');
    // A broken map of one's own kept by an older page is not taken back.
    await fresh.evaluate(() => localStorage.setItem('noteflip.choices', JSON.stringify({ map: 'own', mapText: '1: mirrr 60\n' })));
    await fresh.reload();
    await fresh.waitForSelector('body[data-ready]');
    assert.equal(await fresh.$eval('#map-choice', (s) => s.value), 'built-in');
    assert.equal(await fresh.$eval('#map-problems', (e) => e.hidden), true);
  } finally {
    await close();
  }
});

// --- At work, and to everyone --------------------------------------------

const axeSource = fs.readFileSync(path.join(root, 'web', 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');

// What axe-core finds on the page as it is, as "rule: element" lines. It
// fetches no style sheet (preload off): the page allows no request.
async function axeFindings(on) {
  if (!(await on.evaluate(() => Boolean(window.axe)))) await on.evaluate(axeSource);
  return on.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'], preload: false });
    return violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}: ${n.failureSummary.split('\n')[1] ?? ''}`.trim()));
  });
}

// Screenshots of the page's states, for people to look at.
async function shoot(on, name) {
  await on.screenshot({ path: path.join(shots, `state-${name}.png`), fullPage: true });
}

const busyState = (on) => on.evaluate(() => ({
  results: document.querySelector('#results').getAttribute('aria-busy'),
  status: document.querySelector('#status').textContent,
  songs: [...document.querySelectorAll('#results > li')].map((li) => ({
    busy: li.getAttribute('aria-busy'), line: li.querySelector('.line').textContent,
    href: li.querySelector('.download').hasAttribute('href'), shown: !li.querySelector('.body').hidden,
    play: [...li.querySelectorAll('.play-before, .play-after')].map((b) => !b.disabled),
  })),
  zip: document.querySelector('#zip').disabled,
}));

test('while songs are flipped the page says so in its language, is marked busy, and takes the choices made meanwhile', async () => {
  for (const { languages, one, two, done } of [
    { languages: ['en'], one: 'Flipping…', two: 'Flipping 2 songs…', done: '2 songs.' },
    { languages: ['ja'], one: '反転中…', two: '2 曲を反転中…', done: '2 曲。' },
  ]) {
    const { page: fresh, errors, close } = await openPage({ languages, holdFlips: true });
    try {
      await (await fresh.$('#files')).uploadFile(path.join(songsFolder, 'format1.mid'));
      await fresh.waitForFunction(() => window.flipsHeld() === 1);
      // Nothing to download, play or look at yet but the word that it is at work.
      const first = { busy: 'true', line: one, href: false, shown: false, play: [false, false] };
      assert.deepEqual(await busyState(fresh), { results: 'true', status: one, songs: [first], zip: true });
      // Still answering: a choice changed and a song dropped are taken.
      await fresh.click('input[name=tracks][value=first]');
      await dropIn(fresh, 'tune.mid');
      await fresh.waitForFunction(() => window.flipsHeld() === 3);
      const busy = await busyState(fresh);
      assert.equal(busy.status, two);
      assert.deepEqual(busy.songs.map((s) => s.busy), ['true', 'true']);
      assert.equal(await fresh.evaluate(() => document.querySelector('input[name=tracks]:checked').value), 'first');
      if (languages[0] === 'en') {
        await shoot(fresh, 'busy');
        assert.deepEqual(await axeFindings(fresh), [], 'axe, while busy');
      }
      // The answer to the older choice comes last and is dropped: format1.mid
      // shows and offers what the first track only gives.
      await fresh.evaluate(() => window.letFlipsGo(true));
      await settled(fresh);
      const after = await busyState(fresh);
      assert.equal(after.status, done);
      assert.deepEqual(after.songs.map((s) => [s.busy, s.href, s.shown, s.play]), [[null, true, true, [true, true]], [null, true, true, [true, true]]]);
      assert.equal(after.zip, false);
      assert.match(after.songs[0].line, /^format1\.mid (->|→) format1\.MID(: |：)/);
      const file = path.join(downloads, 'format1.MID');
      fs.rmSync(file, { force: true });
      await fresh.click('#results > li .download');
      for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await pause(50);
      await pause(100);
      assert.ok(fs.readFileSync(file).equals(nativeRun('format1.mid', []).bytes), 'format1.mid: not the first track only');
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  }
});

// A drop of a file of the songs folder on the page.
async function dropIn(on, name) {
  const bytes = [...fs.readFileSync(path.join(songsFolder, name))];
  await on.evaluate((name, bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], name, { type: 'audio/midi' }));
    document.querySelector('#drop').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true }));
  }, name, bytes);
}

test('axe-core finds nothing in any state of the page: empty, done, a song that failed, a map with a problem, playing, dark, Japanese', async () => {
  const { page: fresh, errors, close } = await openPage();
  const found = {};
  const look = async (state) => {
    found[state] = await axeFindings(fresh);
    await shoot(fresh, state);
  };
  try {
    await look('empty');
    await upload(fresh, 'tune.mid', 'format1.mid');
    await look('done');
    await upload(fresh, 'broken.mid');
    await look('error');
    await fresh.select('#map-choice', 'own');
    await fresh.$eval('#map-text', (e) => { e.value = '1: mirror C4\n6: mirrr 60\n'; e.dispatchEvent(new Event('input')); });
    await fresh.waitForFunction(() => document.querySelector('#results > li').classList.contains('stale'));
    await look('map-problem');
    await fresh.select('#map-choice', 'built-in');
    await settled(fresh);
    // The problems of a text map no longer in use are not shown.
    assert.deepEqual(await fresh.$eval('#map-problems', (e) => [e.hidden, document.querySelector('#map-text').getAttribute('aria-invalid')]), [true, 'false']);
    await fresh.click('#results > li .play-after');
    await fresh.waitForFunction(() => document.querySelector('#results > li').classList.contains('playing'));
    await fresh.focus('#results > li canvas.before'); // a note told in the tip
    await look('playing');
    await fresh.click('#results > li .stop');
    await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await fresh.evaluate(() => window.noteflipPage.songs.forEach(window.noteflipPage.draw));
    await look('dark');
    await fresh.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
    await fresh.select('#language', 'ja');
    await settled(fresh);
    await look('japanese');
    await fresh.setViewport({ width: 320, height: 900 });
    await look('japanese-320');
    for (const [state, findings] of Object.entries(found)) assert.deepEqual(findings, [], `axe, ${state}`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('where no worker starts, or one fails, the songs are flipped in the page itself, byte for byte the same', async () => {
  for (const [how, before] of [
    ['no Worker', () => { delete window.Worker; }],
    ['a worker that cannot run', () => {
      const Real = window.Worker;
      window.Worker = class extends Real {
        constructor(url, options) { super(URL.createObjectURL(new Blob(['throw new Error("no room")'])), options); }
      };
    }],
    ['a worker whose module does not start', () => {
      // The workers run the page's own script: here, with no WebAssembly.
      let code;
      Object.defineProperty(window, 'noteflipCode', {
        set(f) { code = f; },
        get() { return code && `function () { WebAssembly.instantiate = () => Promise.reject(new Error('no room')); (${code})(); }`; },
      });
    }],
  ]) {
    const { page: fresh, errors, close } = await openPage({ before });
    try {
      await upload(fresh, 'format1.mid', 'broken.mid');
      const lines = await fresh.$$eval('#results > li .line', (l) => l.map((e) => e.textContent));
      assert.match(lines[0], /^format1\.mid -> format1\.MID: all 4 tracks mirrored/, how);
      assert.equal(lines[1], sentenceOf(nativeRun('broken.mid', []).failure), how);
      const file = path.join(downloads, 'format1.MID');
      fs.rmSync(file, { force: true });
      await fresh.click('#results > li .download');
      for (let tries = 0; tries < 100 && !fs.existsSync(file); tries++) await pause(50);
      await pause(100);
      assert.ok(fs.readFileSync(file).equals(nativeRun('format1.mid', ['-a']).bytes), how);
      // The failing worker's own error is reported; nothing else is.
      assert.deepEqual(errors.filter((e) => !e.includes('no room')), [], how);
    } finally {
      await close();
    }
  }
});
