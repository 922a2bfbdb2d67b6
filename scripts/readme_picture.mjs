// The README's picture: the page with the example song dropped, its first
// result (the rolls before and after) cut out. Run after `bash scripts/web.sh`:
//   node scripts/readme_picture.mjs docs/images/page-rolls.png
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const out = process.argv[2] ?? path.join(root, 'docs', 'images', 'page-rolls.png');

const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--mute-audio'],
});
try {
  const page = await browser.newPage();
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
  await page.setViewport({ width: 900, height: 900 });
  await page.goto(`file://${path.join(root, 'web', 'dist', 'index.html')}`);
  await page.waitForSelector('body[data-ready]');
  await (await page.$('#files')).uploadFile(path.join(root, 'examples', 'tune.mid'));
  await page.waitForSelector('#results > li .download[href]');
  // Both rolls drawn: the page is no longer at work.
  await page.waitForSelector('#results[aria-busy=false]');
  await (await page.$('#results > li')).screenshot({ path: out });
} finally {
  await browser.close();
}
