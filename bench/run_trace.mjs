// A long word run in the playground, in Debian's chromium under playwright-core: a machine of
// N states chained by ε transitions, each state with a loop on `a`, so that every state is
// current at every step, run on words of a's. For each size and length: the library's run
// alone in the page as the playground asks for it (the last 50 steps and the next moves), the
// time from Enter to the first frame that shows the verdict, the longest task on the page's
// thread meanwhile (what a key or a click would have waited for), the trace's rows in the page,
// the JavaScript heap after a collection, one Back from the end (a window of steps asked for
// again); then the whole trace copied by "Copy trace". Prints figures; checks nothing.
//
//   node bench/run_trace.mjs [--package DIR] [--lengths 10000,100000] [--states 1000]
//
// Defaults: build/wasm/package (the playground is its playground/ folder). Needs
// `npm ci --prefix tests/browser`.

import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, openPage, serveFolder } from '../tests/browser/chromium.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const packageDir = resolve(option('--package', join(root, 'build/wasm/package')));
const lengths = option('--lengths', '10000,100000').split(',').map(Number);
const sizes = option('--states', '1000').split(',').map(Number);

// 1,000 states on a grid 25 wide, chained row by row in a snake so that each link joins two
// neighbours, each with its loop on `a`.
const WIDTH = 25;
function chainMachine(STATES) {
  const name = (k) => `s${k}`;
  const rows = [];
  for (let r = 0; r < STATES / WIDTH; ++r) {
    const row = Array.from({ length: WIDTH }, (_, c) => name(r * WIDTH + c));
    rows.push(r % 2 === 0 ? row : row.reverse());
  }
  const transitions = [];
  for (let k = 0; k < STATES; ++k) {
    transitions.push({ type: 'self-arc', state: name(k), label: 'a', position: 'top' });
    if (k + 1 < STATES) transitions.push({ type: 'straight', from: name(k), to: name(k + 1), label: 'ε' });
  }
  return JSON.stringify({ states: rows, accept: [name(STATES - 1)], start: name(0), transitions }, null, 1);
}

const megabytes = (bytes) => (bytes / 2 ** 20).toFixed(1);
const seconds = (ms) => (ms / 1000).toFixed(2);

const { server, origin } = await serveFolder(packageDir);
const browser = await launchChromium();
try {
  console.log(`chromium ${browser.version()}, package ${packageDir}`);
  for (const states of sizes) for (const length of lengths) {
    const text = chainMachine(states);
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const cdp = await page.context().newCDPSession(page);
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.evaluate((text) => new Promise((done) => {
      const spec = document.getElementById('spec');
      document.getElementById('diagram').addEventListener('quillmap:drawn', done, { once: true });
      spec.value = text;
      spec.dispatchEvent(new Event('input'));
    }), text);

    // The run alone, on the machine the page drew.
    const alone = await page.evaluate(async ({ text, length }) => {
      const { createQuillmap } = await import('../quillmap.js');
      const quillmap = await createQuillmap();
      const started = performance.now();
      const { read } = quillmap.run(text, 'a'.repeat(length), { fromEnd: true, stepCount: 50, next: true });
      return { ms: performance.now() - started, steps: read };
    }, { text, length });

    await page.click('#simulate');
    await page.fill('#word', 'a'.repeat(length));
    await cdp.send('HeapProfiler.collectGarbage');
    const before = await cdp.send('Runtime.getHeapUsage');
    // From the key's event to the first frame after the run is over (the page marks a run in
    // progress with data-running on #run-controls), and the longest task meanwhile.
    await page.evaluate(() => {
      window.runTrace = { tasks: [] };
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.runTrace.tasks.push(entry.duration);
      }).observe({ type: 'longtask' });
      const word = document.getElementById('word');
      const controls = document.getElementById('run-controls');
      word.addEventListener('keydown', (event) => {
        if (event.key !== 'Enter') return;
        const pressed = event.timeStamp;
        // Watched without asking for frames, which would make the page draw each one.
        const shown = () => requestAnimationFrame(() => {
          window.runTrace.shown = performance.now() - pressed;
        });
        const watching = new MutationObserver(() => {
          if (controls.dataset.running === 'true') return;
          watching.disconnect();
          shown();
        });
        watching.observe(controls, { attributes: true, attributeFilter: ['data-running'] });
        // A page that reads the word in the key's own task is done when the task is.
        setTimeout(() => {
          if (controls.dataset.running !== 'true' && window.runTrace.shown === undefined) {
            watching.disconnect();
            shown();
          }
        });
      }, { capture: true });
    });
    await page.press('#word', 'Enter', { timeout: 600_000 });
    await page.waitForFunction(() => window.runTrace.shown !== undefined, null,
                               { timeout: 600_000, polling: 500 });
    // Long tasks are reported a moment after they end.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));
    const figures = await page.evaluate(() => ({
      ...window.runTrace,
      rows: document.querySelectorAll('#trace > li').length,
      text: document.getElementById('trace').textContent.length,
      verdict: document.getElementById('verdict').textContent,
    }));
    await cdp.send('HeapProfiler.collectGarbage');
    const after = await cdp.send('Runtime.getHeapUsage');

    // One Back from the end: the page asks for the steps before it, and shows them.
    const back = await page.evaluate(() => new Promise((done) => {
      const controls = document.getElementById('run-controls');
      const tasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) tasks.push(entry.duration);
      }).observe({ type: 'longtask' });
      const started = performance.now();
      const watching = new MutationObserver(() => {
        if (controls.dataset.running === 'true') return;
        watching.disconnect();
        const ms = performance.now() - started;
        setTimeout(() => done({ ms, longest: Math.max(0, ...tasks) }), 200);
      });
      watching.observe(controls, { attributes: true, attributeFilter: ['data-running'] });
      document.getElementById('back').click();
    }));

    let copy = 'no "Copy trace" button';
    if (await page.$('#copy-trace') !== null) {
      const started = Date.now();
      await page.evaluate(() => navigator.clipboard.writeText(''));
      await page.click('#copy-trace');
      await page.waitForFunction(() => /^(Copied|Could not|The trace)/.test(document.getElementById('status').textContent),
                                 null, { timeout: 600_000, polling: 100 });
      const copied = await page.evaluate(() => navigator.clipboard.readText()
        .then((t) => ({ length: t.length, lines: t.split('\n').length })));
      copy = `${await page.textContent('#status')} ${copied.lines} lines, ${megabytes(copied.length)} MiB of text, `
        + `${seconds(Date.now() - started)} s from the click to the clipboard read back`;
    }
    const errors = page.consoleErrors;
    await page.context().close();
    if (errors.length > 0) throw new Error(`the page failed: ${errors.join('\n')}`);

    const longest = figures.tasks.length === 0 ? 'none over 50 ms'
      : `${seconds(Math.max(...figures.tasks))} s (${figures.tasks.length} over 50 ms)`;
    console.log(`\n${states} states, ${length} symbols (${alone.steps} steps, verdict ${figures.verdict})`);
    console.log(`  the library's run alone       ${seconds(alone.ms)} s`);
    console.log(`  Enter to the verdict shown    ${seconds(figures.shown)} s`);
    console.log(`  longest task meanwhile        ${longest}`);
    console.log(`  trace in the page             ${figures.rows} rows, ${megabytes(figures.text)} MiB of text`);
    console.log(`  JS heap, collected            ${megabytes(before.usedSize)} MiB before the run, `
                + `${megabytes(after.usedSize)} MiB after`);
    console.log(`  Back from the end             ${seconds(back.ms)} s, longest task ${seconds(back.longest)} s`);
    console.log(`  Copy trace                    ${copy}`);
  }
} finally {
  await browser.close();
  server.close();
}
