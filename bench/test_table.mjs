// The playground's test table, in Debian's chromium under playwright-core: the turnstile with
// N words in its tests, and the page's draw after an edit outside them (the inspection, the
// shown document and every part of the page, the table's rows included); then lines pasted into
// the table's new word, from the key to the drawing of the text they leave. Prints figures;
// checks nothing.
//
//   node bench/test_table.mjs [--package DIR] [--tests 0,1000,10000] [--pastes 100,1000,2000]
//
// Defaults: build/wasm/package (the playground is its playground/ folder). Needs
// `npm ci --prefix tests/browser`.

import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, openPage, serveFolder } from '../tests/browser/chromium.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const packageDir = resolve(option('--package', join(root, 'build/wasm/package')));
const testCounts = option('--tests', '0,1000,10000').split(',').map(Number);
const pasteCounts = option('--pastes', '100,1000,2000').split(',').map(Number);
const EDITS = 11;

const turnstile = readFileSync(join(root, 'examples/turnstile.json'), 'utf8');
// Words that pass, fail and cannot be read, in turn.
const WORDS = ['push', 'coin push', 'coin', 'coinpush coin', 'x'];
const withTests = (count) => turnstile.replace(/"tests": \{[^}]*\}/s, `"tests": {"accepted": [${
  Array.from({ length: count }, (_, k) => JSON.stringify(WORDS[k % WORDS.length])).join(', ')}]}`);

const { server, origin } = await serveFolder(packageDir);
const browser = await launchChromium();
try {
  console.log(`chromium ${browser.version()}, package ${packageDir}`);
  const page = await openPage(browser, { viewport: { width: 1400, height: 1000 } });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
  await page.goto(`${origin}/playground/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.evaluate(() => document.getElementById('diagram').addEventListener('quillmap:drawn', (event) => {
    window.drawnText = document.getElementById('spec').value;
    window.drawMs = event.detail.ms;
  }));
  const drawn = async (action) => {
    await action();
    const text = await page.inputValue('#spec');
    await page.waitForFunction((text) => window.drawnText === text, text, { timeout: 120_000 });
  };

  console.log('| words in the tests | first draw ms | draw after an edit ms, median (min-max) |');
  console.log('|---:|---:|---|');
  for (const count of testCounts) {
    const text = withTests(count);
    await drawn(() => page.fill('#spec', turnstile));
    await drawn(() => page.fill('#spec', text));
    const first = await page.evaluate(() => window.drawMs);
    const times = [];
    for (let i = 1; i <= EDITS; ++i) {
      await drawn(() => page.fill('#spec', text.replace('"start": "locked"', `"start":${' '.repeat(i + 1)}"locked"`)));
      times.push(await page.evaluate(() => window.drawMs));
    }
    times.sort((a, b) => a - b);
    console.log(`| ${count.toLocaleString('en-US')} | ${first.toFixed(1)} | ${times[EDITS >> 1].toFixed(1)} `
      + `(${times[0].toFixed(1)}-${times.at(-1).toFixed(1)}) |`);
  }

  console.log('\n| lines pasted | key to drawn ms |');
  console.log('|---:|---:|');
  const box = '#test-table .qm-test-new .qm-test-word';
  for (const count of pasteCounts) {
    await drawn(() => page.fill('#spec', turnstile));
    const lines = Array.from({ length: count }, (_, k) => `${WORDS[k % 4]},${k % 2 ? 'accepted' : 'rejected'}`);
    await page.evaluate((text) => navigator.clipboard.writeText(text), lines.join('\n'));
    await page.focus(box);
    const started = Date.now();
    await drawn(() => page.keyboard.press('Control+v'));
    console.log(`| ${count.toLocaleString('en-US')} | ${Date.now() - started} |`);
  }
} finally {
  await browser.close();
  server.close();
}
