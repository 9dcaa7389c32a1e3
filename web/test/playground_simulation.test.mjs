// Running the machine in the playground, in headless Chromium: words through the page give the
// verdicts, marked states and steps of the library's runs (run_machines.mjs), or its message for
// a word that is not the machine's symbols; symbols are taken from the
// buttons and from clicks on the picture at the word's end; Step, Back, Reset and Run to end go
// through the word a symbol at a time; the text is never changed, and the downloaded document
// carries no mark. Skipped without a browser, except with CI=true.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { loadQuillmap, scratchDir, sourceDir } from './support.mjs';
import { chained, nondeterministic, runs } from './run_machines.mjs';

const work = scratchDir();
const quillmap = await loadQuillmap();

// What the page should mark for `names` in the drawing of `text`: the indices of the names'
// texts among the root's children (a name in several cells is marked at its last cell only),
// and the path data of their circles.
function marksFor(text, names) {
  const { svg, map } = quillmap.inspect(text);
  const data = /<path d="([^"]*)"/.exec(svg)[1];
  const cells = names.map((name) => map.states.findLastIndex((state) => state.name === name));
  return {
    texts: cells.flatMap((k) => map.states[k].texts).sort((a, b) => a - b),
    d: cells.map((k) => data.slice(map.states[k].path.begin, map.states[k].path.end)).join(' '),
  };
}

const skip = await browserSkip();

describe('running the machine in the playground', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  async function open() {
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      document.getElementById('diagram').addEventListener('quillmap:drawn', () => {
        window.lastDrawn = spec.value;
      });
    });
    return page;
  }

  // Puts `text` in the editor and waits until the page has drawn it.
  async function draw(page, text) {
    await page.fill('#spec', text);
    await page.waitForFunction((text) => window.lastDrawn === text, text, { timeout: 20_000 });
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
  }

  // What the page shows of the run.
  const shown = (page) => page.evaluate(() => {
    const svg = document.querySelector('#diagram svg');
    const children = [...svg.children];
    return {
      verdict: document.getElementById('verdict').textContent,
      states: [...svg.querySelectorAll(':scope > text.qm-active')].map((text) => text.textContent),
      texts: [...svg.querySelectorAll(':scope > text.qm-active')].map((text) => children.indexOf(text)),
      d: [...svg.querySelectorAll('g[data-qm-overlay] > path.qm-active')].map((path) => path.getAttribute('d')),
      events: [...document.querySelectorAll('#events button')].map((button) => button.textContent),
      trace: [...document.querySelectorAll('#trace > li')].map((item) => item.textContent),
    };
  });

  async function runWord(page, word) {
    await page.fill('#word', word);
    await page.press('#word', 'Enter');
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
    return shown(page);
  }

  // A point on the line of transition `index` (at `along` of its length), or the middle of its
  // label, in the page's coordinates.
  const pointOn = (page, index, along) => page.evaluate(({ index, along }) => {
    const svg = document.querySelector('#diagram svg');
    const { map, svg: text } = window.quillmapInspection;
    const transition = map.transitions[index];
    const matrix = svg.getScreenCTM();
    let point;
    if (along === 'label') {
      const box = svg.children[transition.texts[0]].getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    }
    const data = /<path d="([^"]*)"/.exec(text)[1].slice(transition.path.begin, transition.path.end);
    const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
    path.setAttribute('d', data);
    svg.append(path);
    point = path.getPointAtLength(path.getTotalLength() * along).matrixTransform(matrix);
    path.remove();
    return { x: point.x, y: point.y };
  }, { index, along });

  test('words through the page give the library\'s verdict, marked states and steps, or its message', async () => {
    const page = await open();
    for (const { name, text, words } of runs) {
      await draw(page, text);
      if (await page.getAttribute('#simulate', 'aria-pressed') !== 'true') await page.click('#simulate');
      const { alphabet } = quillmap.inspect(text).analysis;
      for (const { word, verdict, states, steps, error } of words) {
        const got = await runWord(page, word);
        const at = `${name}: ${JSON.stringify(word)}`;
        if (error !== undefined) {
          // A word that is not the machine's symbols is not run: no verdict, no step, no mark.
          assert.deepEqual({ ...got, message: await page.textContent('#run-states') },
                           { verdict: '', states: [], texts: [], d: [], events: [], trace: [], message: `${error}.` }, at);
          continue;
        }
        const marks = marksFor(text, states);
        assert.deepEqual({ verdict: got.verdict, states: got.states, steps: got.trace.length },
                         { verdict, states, steps }, at);
        assert.deepEqual(got.texts, marks.texts, at);
        assert.deepEqual(got.d, marks.d === '' ? [] : [marks.d], at);
        // The symbols offered are the machine's, while a state is left to read them in.
        assert.deepEqual(got.events, verdict === 'stuck' ? [] : alphabet, at);
      }
      assert.equal(await page.inputValue('#spec'), text, name);
    }
    assert.equal(await page.getAttribute('#simulate', 'aria-pressed'), 'true');
    assert.deepEqual(page.consoleErrors, []);
  });

  // What the page shows of the place it is at while stepping: the symbol marked in the word, the
  // place, and the marks of the states the symbol was read in and the transitions it took.
  const stepShown = (page) => page.evaluate(() => ({
    symbol: document.querySelector('#run-word [aria-current]')?.textContent ?? null,
    place: document.getElementById('run-place').textContent,
    states: [...document.querySelectorAll('#diagram svg > text.qm-active')].map((text) => text.textContent),
    before: [...document.querySelectorAll('g[data-qm-overlay] > path.qm-before')].map((path) => path.getAttribute('d')),
    taken: [...document.querySelectorAll('g[data-qm-overlay] > path.qm-taken')].map((path) => path.getAttribute('d')),
    enabled: ['reset', 'back', 'step', 'run-end'].filter((id) => !document.getElementById(id).disabled),
  }));

  // Clicks `selector` and waits for the run it asks for, if any.
  async function press(page, selector) {
    await page.click(selector);
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
  }

  test('stepping through a word shows each symbol, the states before and after, and the transitions taken', async () => {
    const page = await open();
    await draw(page, nondeterministic);
    await page.click('#simulate');
    await runWord(page, 'aab');
    const { svg, map } = quillmap.inspect(nondeterministic, { fit: true });
    const data = /<path d="([^"]*)"/.exec(svg)[1];
    const pathOf = (part) => data.slice(part.path.begin, part.path.end);
    const paths = (indices, of) => (indices.length === 0 ? [] : [indices.map((k) => pathOf(of[k])).join(' ')]);
    // The transitions by index (see run_machines.mjs): 0 s→p ε, 1 s→x, 2 x's loop a, 3 x's loop ε,
    // 4 p's loop a, 5 p's loop b, 6 p→q a, 7 q→r b. States: 0 s, 1 p, 2 q, 3 r, 4 x, 5 x.
    const places = [
      { symbol: null, place: 'Step 0 of 3.', states: ['s', 'p', 'x'], before: [], taken: [0, 1, 3] },
      { symbol: 'a', place: 'Step 1 of 3: read a.', states: ['p', 'q', 'x'], before: [0], taken: [2, 4, 6, 3] },
      { symbol: 'a', place: 'Step 2 of 3: read a.', states: ['p', 'q', 'x'], before: [], taken: [2, 4, 6, 3] },
      { symbol: 'b', place: 'Step 3 of 3: read b.', states: ['p', 'r'], before: [2, 5], taken: [5, 7] },
    ];
    const expect = (k) => ({ ...places[k], before: paths(places[k].before, map.states),
                             taken: paths(places[k].taken, map.transitions) });
    const withoutEnabled = async () => {
      const { enabled, ...rest } = await stepShown(page);
      return rest;
    };
    // Enter shows the end of the word.
    assert.deepEqual(await stepShown(page), { ...expect(3), enabled: ['reset', 'back'] });
    await press(page, '#reset');
    assert.deepEqual(await stepShown(page), { ...expect(0), enabled: ['step', 'run-end'] });
    for (let k = 1; k <= 3; ++k) {
      await press(page, '#step');
      assert.deepEqual(await withoutEnabled(), expect(k), `step ${k}`);
    }
    for (let k = 2; k >= 0; --k) {
      await press(page, '#back');
      assert.deepEqual(await withoutEnabled(), expect(k), `back to ${k}`);
    }
    await press(page, '#run-end');
    assert.deepEqual(await withoutEnabled(), expect(3));
    assert.equal(await page.textContent('#verdict'), 'accepted');
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the table of machines and words worked by hand gives the same verdicts in the page', async () => {
    const page = await open();
    const table = JSON.parse(readFileSync(join(sourceDir, 'tests', 'runs', 'machine_runs.json'), 'utf8'));
    for (const { name, machine, words } of table.machines) {
      const text = JSON.stringify(machine, null, 2);
      await draw(page, text);
      if (await page.getAttribute('#simulate', 'aria-pressed') !== 'true') await press(page, '#simulate');
      for (const { word, verdict, active, part } of words) {
        const got = await runWord(page, word);
        const at = `${name}: ${JSON.stringify(word)}`;
        if (part !== undefined) {
          assert.equal(await page.textContent('#run-states'), `\`${part}\` is not a symbol of this machine.`, at);
        } else {
          // The page marks the states' names in the document's order.
          assert.deepEqual([got.verdict, [...got.states].sort()], [verdict, [...active].sort()], at);
        }
      }
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the analysis line says what kind of machine it is and marks each place it names', async () => {
    const page = await open();
    await draw(page, runs[0].text);
    assert.equal(await page.textContent('#analysis-line'), 'Deterministic, complete');
    await draw(page, nondeterministic);
    const places = await page.$$eval('#analysis-line .qm-place', (links) => links.map((link) => link.textContent));
    assert.deepEqual(places.slice(0, 2), ['from s without input to p and x', 'from p on a to p and q']);
    assert.match(await page.textContent('#analysis-line'), /^Nondeterministic, incomplete: /);
    await page.click('#analysis-line .qm-place >> nth=1');
    const { svg, map } = quillmap.inspect(nondeterministic, { fit: true });
    const data = /<path d="([^"]*)"/.exec(svg)[1];
    const of = ({ path }) => data.slice(path.begin, path.end);
    assert.deepEqual(await page.$$eval('g[data-qm-overlay] > path.qm-analysis', (paths) => paths.map((p) => p.getAttribute('d'))),
                     [[of(map.states[1]), of(map.transitions[4]), of(map.transitions[6])].join(' ')]);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('symbols from the buttons and the picture read on at the end, and the text and document stay', async () => {
    const page = await open();
    await draw(page, nondeterministic);
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      // The test reads the map as the page's own inspection would give it.
      return import('../quillmap.js').then(async ({ createQuillmap }) => {
        window.quillmapInspection = (await createQuillmap()).inspect(spec.value, { fit: true });
      });
    });
    await press(page, '#simulate');
    let now = await shown(page);
    assert.deepEqual([now.verdict, now.states, now.events, now.trace],
                     ['accepted', ['s', 'p', 'x'], ['a', 'b'], []]);

    await press(page, '#events button >> text="a"');
    now = await shown(page);
    assert.deepEqual([now.states, now.trace, await page.inputValue('#word')], [['p', 'q', 'x'], ['a → p, q, x'], 'a']);
    // Back the page steps back in the word; a symbol reads on only at its end.
    await press(page, '#back');
    assert.deepEqual((await shown(page)).events, []);
    await press(page, '#run-end');

    // The transitions by index (see run_machines.mjs): 0 s→p ε, 2 x's loop a, 5 p's loop b,
    // 6 p→q a, 7 q→r b.
    const clicks = [
      { on: [0, 0.3], states: ['p', 'q', 'x'], why: 'ε is taken without input, and s is not current' },
      { on: [7, 'label'], states: ['p', 'r'], why: 'the label of q→r takes b' },
      { on: [2, 'label'], states: ['p', 'r'], why: 'x is no longer current' },
      { on: [5, 0.5], states: ['p'], why: 'p\'s loop takes b' },
    ];
    for (const { on: [index, along], states, why } of clicks) {
      const { x, y } = await pointOn(page, index, along);
      await page.mouse.click(x, y);
      await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
      assert.deepEqual((await shown(page)).states, states, why);
    }
    assert.deepEqual((await shown(page)).trace, ['a → p, q, x', 'b → p, r', 'b → p']);
    assert.equal(await page.inputValue('#word'), 'a b b');

    // While the page marks the run, the text is the one drawn and the download carries no mark.
    assert.equal(await page.inputValue('#spec'), nondeterministic);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
    const file = join(work, 'run.svg');
    await download.saveAs(file);
    assert.equal(readFileSync(file, 'utf8'),
                 quillmap.standalone(quillmap.render(nondeterministic, { fit: true }).svg));

    // Off, the run leaves no mark and its controls go.
    await page.click('#simulate');
    assert.equal(await page.getAttribute('#simulate', 'aria-pressed'), 'false');
    assert.equal(await page.$$eval('#diagram .qm-active, #diagram .qm-leaving, #diagram .qm-taken', (marks) => marks.length), 0);
    assert.equal(await page.isVisible('#word'), false);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a change of the text keeps the run while the machine is the same, and restarts it otherwise', async () => {
    const page = await open();
    const text = runs[0].text;
    await draw(page, text);
    await page.click('#simulate');
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
    assert.deepEqual((await runWord(page, '10')).states, ['r2']);

    // Spacing and layout alone: the same machine, the run goes on (at r2's new cell).
    const moved = text.replace('[[], ["r0", "r1", "r2"]]', '[["r2", "r1", "r0"]]');
    await draw(page, moved.replaceAll('\n  ', '\n\t'));
    let now = await shown(page);
    assert.deepEqual([now.states, now.texts, now.trace], [['r2'], marksFor(moved, ['r2']).texts,
                                                         ['1 → r1', '0 → r2']]);

    // Another machine: the run starts again.
    const other = text.replace('"accept": ["r0"]', '"accept": ["r2"]');
    await draw(page, other);
    now = await shown(page);
    assert.deepEqual([now.verdict, now.states, now.trace], ['rejected', ['r0'], []]);

    // A text that does not read leaves the run on the last drawing.
    await press(page, '#events button >> text="1"');
    await draw(page, `${other},`);
    now = await shown(page);
    assert.deepEqual([now.states, now.trace], [['r1'], ['1 → r1']]);
    assert.deepEqual(page.consoleErrors, []);
  });
  test('a long word is read in slices, and the trace lists a screenful and copies every step', async () => {
    const page = await open();
    const text = chained(100);
    await draw(page, text);
    await page.click('#simulate');
    await page.fill('#word', 'a'.repeat(20_000));
    // A task queued as Enter is handled finds the word still being read: the page shows that it
    // runs before the library's run holds its thread.
    await page.evaluate(() => {
      const controls = document.getElementById('run-controls');
      document.getElementById('word').addEventListener('keydown', () => {
        setTimeout(() => { window.readingSeen = controls.dataset.running === 'true'; });
      }, { once: true });
    });
    await page.press('#word', 'Enter', { timeout: 120_000 });
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined
                               && window.readingSeen !== undefined, null, { timeout: 120_000 });
    assert.equal(await page.evaluate(() => window.readingSeen), true);

    const names = Array.from({ length: 100 }, (_, k) => `s${k}`).join(', ');
    const trace = () => page.evaluate(() => ({
      earlier: document.getElementById('trace-earlier').textContent,
      start: document.getElementById('trace').start,
      rows: [...document.querySelectorAll('#trace > li')].map((item) => item.textContent),
    }));
    let now = await trace();
    assert.equal(await page.textContent('#verdict'), 'accepted');
    assert.deepEqual([now.earlier, now.start, now.rows.length, now.rows.at(-1)],
                     ['… 19,950 earlier steps, in the copied trace', 19_951, 50, `a → ${names}`]);

    await page.click('#copy-trace');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied'));
    assert.equal(await page.textContent('#status'), 'Copied the trace of 20,000 steps.');
    const copied = (await page.evaluate(() => navigator.clipboard.readText())).split('\n');
    assert.deepEqual([copied.length, copied[0], copied[1], copied[20_000]],
                     [20_002, `start: ${names}`, '1. a → the same states', '20000. a → the same states']);

    // Back steps back; a short run lists every step and counts none.
    await press(page, '#back');
    now = await trace();
    assert.deepEqual([now.earlier, now.start, now.rows.length],
                     ['… 19,949 earlier steps, in the copied trace', 19_950, 50]);
    await page.fill('#word', 'aa');
    await page.press('#word', 'Enter');
    await page.waitForFunction(() => document.getElementById('run-controls').dataset.running === undefined);
    now = await trace();
    assert.deepEqual([now.earlier, now.start, now.rows], ['', 1, [`a → ${names}`, `a → ${names}`]]);
    assert.equal(await page.isHidden('#trace-earlier'), true);
    assert.deepEqual(page.consoleErrors, []);
  });
});
