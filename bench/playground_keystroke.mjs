// Keystroke to painted frame in the playground, in Debian's chromium under playwright-core: a
// generated machine of 10^2, 10^3 and 10^4 states in the editor, one character typed into a
// transition's label and taken out again, over and over, and for each key the time from the
// key's event to the end of the frame that shows the redrawn diagram. Prints figures; checks
// nothing.
//
//   node bench/playground_keystroke.mjs [--package DIR] [--generate PROGRAM] [--keys N]
//                                       [--sizes 100,1000,10000]
//
// Defaults: build/wasm/package (the playground is its playground/ folder),
// build/wasm/native/quillmap_generate, 21 keys per size after 4 to warm up. Needs
// `npm ci --prefix tests/browser`.
//
// The key's time is its event's timeStamp (when the renderer received it). Each key is sent a
// random part of a frame after the last key's work was seen done, as a person's keys fall
// anywhere in a frame: sent at once, every key would come just after a frame's start (the
// harness sees the work done from a frame's callbacks) and wait most of a frame for the next.
//
// The page announces each drawing with 'quillmap:drawn', from an animation frame's callbacks
// or from a task of its own. The frame that shows the drawing is then that frame, or the next
// one; its style, layout, paint and commit run on the page's thread, and a message posted from
// its callbacks is handled once they are done: that is the "painted" time (the rasterising
// that follows on the compositor's threads is not in it). Beside it: the time to the callbacks
// of the frame after that one (an upper bound, always a frame later), the editor's own first
// frame after the key, the time to the drawn event, and the draw itself (the inspection and the
// update of the shown document, as the event's detail gives it).

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, openPage, serveFolder } from '../tests/browser/chromium.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const packageDir = resolve(option('--package', join(root, 'build/wasm/package')));
const generate = resolve(option('--generate', join(root, 'build/wasm/native/quillmap_generate')));
const keys = Number(option('--keys', '21'));
const sizes = option('--sizes', '100,1000,10000').split(',').map(Number);
const WARM_UP = 4;

const work = mkdtempSync(join(tmpdir(), 'quillmap-keystroke-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function machine(states) {
  const path = join(work, `m${states}.json`);
  const run = spawnSync(generate, [String(states), '1', path, join(work, 'm.dot')]);
  if (run.error || run.status !== 0) throw new Error(`${generate}: ${run.error ?? run.stderr}`);
  return readFileSync(path, 'utf8');
}

function quantile(sorted, q) {
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.ceil(at)] - sorted[low]) * (at - low);
}

const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const f = (v) => v.toFixed(1).padStart(6);
  return `median ${f(quantile(sorted, 0.5))}  p10 ${f(quantile(sorted, 0.1))}  `
    + `p90 ${f(quantile(sorted, 0.9))}  max ${f(sorted.at(-1))}`;
};

const { server, origin } = await serveFolder(packageDir);
const browser = await launchChromium();
try {
  console.log(`chromium ${browser.version()}, package ${packageDir}, ${keys} keys a size`);
  for (const states of sizes) {
    const text = machine(states);
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    // The machine goes in as a paste would, and the caret at the end of the middle
    // transition's label.
    await page.evaluate(async (text) => {
      const spec = document.getElementById('spec');
      const diagram = document.getElementById('diagram');
      const drawn = new Promise((done) => diagram.addEventListener('quillmap:drawn', done,
                                                                  { once: true }));
      spec.value = text;
      spec.dispatchEvent(new Event('input'));
      await drawn;
      const labels = [...text.matchAll(/"label": "[^"]*"/g)];
      const label = labels[labels.length >> 1];
      const caret = label.index + label[0].length - 1;
      spec.focus();
      spec.setSelectionRange(caret, caret);
      spec.scrollTop = Math.max(0, text.slice(0, caret).split('\n').length * 18 - 300);

      // Whether an animation frame's callbacks are running: set by a callback asked for before
      // any other of the frame's, cleared by a message, which is handled after the frame.
      let inFrame = false;
      const cleared = new MessageChannel();
      cleared.port1.onmessage = () => { inFrame = false; };
      const everyFrame = () => {
        inFrame = true;
        cleared.port2.postMessage(null);
        requestAnimationFrame(everyFrame);
      };
      requestAnimationFrame(everyFrame);

      window.keystrokes = [];
      let pressed = null;
      // The editor's own frame, the first after the key, which shows it typed: a message posted
      // from its callbacks is handled once it is painted.
      let echoed = null;
      const echo = new MessageChannel();
      echo.port1.onmessage = (event) => { echoed = performance.now() - event.data; };
      spec.addEventListener('keydown', (event) => {
        pressed = event.timeStamp;
        requestAnimationFrame(() => echo.port2.postMessage(event.timeStamp));
      });
      diagram.addEventListener('quillmap:drawn', (event) => {
        if (pressed === null) return;
        const key = pressed;
        pressed = null;
        const record = { render: event.detail.ms, drawn: performance.now() - key };
        const next = () => {
          record.next = performance.now() - key;
          record.echoed = echoed;
          window.keystrokes.push(record);
        };
        // Handled once the frame that shows the drawing is done on the page's thread.
        const done = new MessageChannel();
        done.port1.onmessage = () => {
          record.painted = performance.now() - key;
          requestAnimationFrame(next);
        };
        const shown = () => done.port2.postMessage(null);
        if (inFrame) shown();
        else requestAnimationFrame(shown);
      });
    }, text);
    const records = [];
    for (let i = 0; i < WARM_UP + keys; ++i) {
      const before = await page.evaluate(() => window.keystrokes.length);
      await new Promise((done) => setTimeout(done, Math.random() * 17));
      await page.keyboard.press(i % 2 === 0 ? 'x' : 'Backspace');
      await page.waitForFunction((n) => window.keystrokes.length > n, before, { timeout: 60_000 });
      // The link is written a moment after the last edit; the next key waits for it.
      await page.waitForFunction(() => document.documentElement.dataset.fragment !== 'pending',
                                 null, { timeout: 60_000 });
      if (i >= WARM_UP) records.push(await page.evaluate(() => window.keystrokes.at(-1)));
    }
    const errors = page.consoleErrors;
    await page.context().close();
    if (errors.length > 0) throw new Error(`the page failed: ${errors.join('\n')}`);
    console.log(`\n${states} states (${text.length} characters of JSON)`);
    console.log(`  key to painted frame   ${summary(records.map((r) => r.painted))}`);
    console.log(`  key to the frame after ${summary(records.map((r) => r.next))}`);
    console.log(`  key to the editor's    ${summary(records.map((r) => r.echoed))}`);
    console.log(`  key to drawn event     ${summary(records.map((r) => r.drawn))}`);
    console.log(`  draw (inspect, update) ${summary(records.map((r) => r.render))}`);
  }
} finally {
  await browser.close();
  server.close();
}
