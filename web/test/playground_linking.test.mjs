// The playground's picture and text linked both ways, in headless Chromium: pointing and
// clicking in the picture, the caret in the editor, the fault's span, the warnings and their
// fixes, all read from the DOM; and the document downloaded or copied stays render's whatever
// is highlighted. Without a browser the tests are skipped, except in CI (CI=true).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { loadQuillmap, packageDir, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const { inlineSvg } = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);
const worker = readFileSync(join(sourceDir, 'examples', 'worker.json'), 'utf8');

// The centre of grid cell (row, column) in the document's units.
const cell = (row, column) => ({ x: 5 * ((column + 1) * 32 + 8) - 8, y: 5 * (row * 32 + 8) - 8 });

// The stretch of `text` that is the first `part` after the first `after`.
function stretch(text, part, after = '') {
  const begin = text.indexOf(part, text.indexOf(after) + after.length);
  assert.ok(begin >= 0, `${part} is in the text`);
  return { begin, end: begin + part.length };
}

const skip = await browserSkip();

describe('the playground\'s linking', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  // With `wholePicture` false the page's "Whole picture" is turned off first, as a test of the
  // warning about a drawing cut off needs: with it on, nothing is cut off.
  async function open({ wholePicture = true } = {}) {
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.waitForSelector('#diagram svg');
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      document.getElementById('diagram').addEventListener('quillmap:drawn', () => {
        window.lastDrawn = spec.value;
      });
    });
    if (!wholePicture) {
      await page.evaluate(() => new Promise((resolve) => {
        document.getElementById('diagram').addEventListener('quillmap:drawn', resolve, { once: true });
        document.getElementById('fit').click();
      }));
    }
    return page;
  }

  // Runs `edit`, then waits for the drawing of the text it leaves in the editor.
  async function afterDrawing(page, edit) {
    await edit();
    const text = await page.inputValue('#spec');
    await page.waitForFunction((text) => window.lastDrawn === text, text, { timeout: 20_000 });
  }

  // Where the document point (x, y) is on the screen.
  const onScreen = (page, { x, y }) => page.evaluate(({ x, y }) => {
    const svg = document.querySelector('#diagram svg');
    const p = new DOMPoint(x, y).matrixTransform(svg.getScreenCTM());
    return { x: p.x, y: p.y };
  }, { x, y });

  const selection = (page) => page.$eval('#spec', (spec) => ({ begin: spec.selectionStart, end: spec.selectionEnd }));

  // The texts of the shown document that carry `name`, and the overlay's paths of `kind`, each
  // checked to be a run of the document's own path data.
  const highlighted = (page, name, kind) => page.evaluate(({ name, kind }) => {
    const svg = document.querySelector('#diagram svg');
    const data = svg.querySelector(':scope > path').getAttribute('d');
    const paths = [...svg.querySelectorAll(`:scope > g[data-qm-overlay] > path.${kind}`)]
      .map((path) => path.getAttribute('d'));
    return {
      texts: [...svg.querySelectorAll(`text.${name}`)].map((text) => text.textContent),
      paths: paths.length,
      runs: paths.every((d) => d.startsWith('M ') && data.includes(d)),
      marks: document.querySelectorAll('#source-marks span').length,
    };
  }, { name, kind });

  test('pointing at a part highlights it and its source; a click selects the source', async () => {
    const page = await open();
    const busy = cell(0, 2);
    const cases = [
      { name: 'a state', at: busy, text: ['busy'], span: stretch(worker, '"busy"') },
      // Halfway between idle and busy, over the empty cell: the arrow's line, not its label.
      { name: 'a transition\'s line', at: cell(0, 1), text: ['go'],
        span: stretch(worker, '{"type": "straight", "from": "idle", "to": "busy", "label": "go"}') },
      // The loop on top of busy has its label at the loop's middle, 55 units above the centre.
      { name: 'a loop\'s label', at: { x: busy.x, y: busy.y - 55 }, text: ['tick'],
        span: stretch(worker, '{"type": "self-arc", "state": "busy", "label": "tick", "position": "top"}') },
      { name: 'the start arrow', at: { x: cell(0, 0).x - 60, y: cell(0, 0).y }, text: [''],
        span: stretch(worker, '"idle"', '"start": ') },
    ];
    for (const { name, at, text, span } of cases) {
      const point = await onScreen(page, at);
      await page.mouse.move(point.x, point.y);
      await page.waitForFunction(() => document.querySelector('#diagram text.qm-hover') !== null);
      assert.deepEqual(await highlighted(page, 'qm-hover', 'qm-link-hover'),
                       { texts: text, paths: 1, runs: true, marks: 1 }, name);
      await page.mouse.click(point.x, point.y);
      assert.deepEqual(await selection(page), span, name);
      // The picture keeps the keys, so that Delete acts on the chosen part.
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'spec', name);
      assert.deepEqual((await highlighted(page, 'qm-selected', 'qm-link-selected')).texts, text, name);
      await page.mouse.move(1, 1);
      await page.waitForFunction(() => document.querySelector('#diagram .qm-hover') === null);
    }
    // Nothing under the pointer in an empty cell.
    const empty = await onScreen(page, cell(1, 0));
    await page.mouse.click(empty.x, empty.y);
    assert.deepEqual(await highlighted(page, 'qm-selected', 'qm-link-selected'),
                     { texts: [], paths: 0, runs: true, marks: 0 });
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a click while the machine runs chooses nothing', async () => {
    const page = await open();
    const busy = await onScreen(page, cell(0, 2));
    await page.evaluate(() => document.getElementById('spec').setSelectionRange(0, 0));
    await page.click('#simulate');
    await page.mouse.click(busy.x, busy.y);
    assert.deepEqual(await selection(page), { begin: 0, end: 0 });
    assert.equal(await page.$$eval('#diagram text.qm-selected', (texts) => texts.length), 0);
    await page.click('#simulate');
    // The view fits the panel again in the frame after the run's controls go.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await page.mouse.click(busy.x, busy.y);
    assert.deepEqual(await selection(page), stretch(worker, '"busy"'));
    assert.deepEqual(page.consoleErrors, []);
  });

  test('moving the caret chooses the part whose source holds it', async () => {
    const page = await open();
    const cases = [
      { caret: '"do', texts: ['done'] },
      { caret: '"label": "st', texts: ['stop'] },
      { caret: '"start": "id', texts: [''] },
      { caret: '"from": "busy", "to": "do', texts: ['finish'] },
      { caret: '"accept": [', texts: [] },
      { caret: '[null,', texts: [] },
    ];
    await page.locator('#spec').focus();
    for (const { caret, texts } of cases) {
      await page.evaluate((caret) => {
        const spec = document.getElementById('spec');
        const at = spec.value.indexOf(caret) + caret.length;
        spec.setSelectionRange(at, at);
      }, caret);
      await page.waitForFunction((count) =>
        document.querySelectorAll('#diagram text.qm-selected').length === count, texts.length);
      assert.deepEqual(await highlighted(page, 'qm-selected', 'qm-link-selected'),
                       { texts, paths: texts.length, runs: true, marks: 0 }, caret);
    }
    // The arrow keys move it too: onto the opening quote of "done".
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('#diagram text.qm-selected')?.textContent === 'done');
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a fault shows and selects its own span, not the place the reader stopped at', async () => {
    const page = await open();
    const cases = [
      { name: 'a sweep of no known name', text: worker.replace('"clockwise"', '"below"'),
        part: '"below"', line: 7 },
      { name: 'a trailing comma', text: worker.replace('"type": "straight"}', '"type": "straight"},'),
        part: ',', after: '"type": "straight"}', line: 9 },
      { name: 'a start state not in the grid', text: worker.replace('"start": "idle"', '"start": "nowhere"'),
        part: '"nowhere"', line: 4 },
    ];
    for (const { name, text, part, after = '', line } of cases) {
      await afterDrawing(page, () => page.fill('#spec', text));
      const { begin, end } = stretch(text, part, after);
      const { reason, where } = quillmap.render(text).error;
      const lineStart = text.lastIndexOf('\n', begin - 1) + 1;
      assert.equal(await page.textContent('#error'),
                   `Line ${line}, column ${begin - lineStart + 1}: ${reason}${where ? ` ${where}` : ''}`, name);
      const excerpt = (await page.textContent('#error-excerpt')).split('\n');
      assert.equal(excerpt[0], `${String(line).padStart(4)} | ${text.split('\n')[line - 1]}`, name);
      assert.equal(excerpt[1], `     | ${' '.repeat(begin - lineStart)}${'^'.repeat(end - begin)}`, name);
      assert.deepEqual(await page.$$eval('#lines .error-line', (lines) => lines.map((l) => l.textContent)),
                       [String(line)], name);
      await page.evaluate(() => document.getElementById('spec').setSelectionRange(0, 0));
      await page.click('#error-select');
      assert.deepEqual(await selection(page), { begin, end }, name);
    }
    await afterDrawing(page, () => page.fill('#spec', worker));
    assert.equal(await page.isHidden('#error-select'), true);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('warnings are listed with their kind; pointing at one highlights its parts and span', async () => {
    const page = await open({ wholePicture: false });
    assert.equal(await page.$$eval('#warnings li', (items) => items.length), 0);
    const text = worker.replace('"label": "finish"', '"label": "finishing the job and going home"')
      .replace('"clockwise"', '"anti-clockwise"');
    await afterDrawing(page, () => page.fill('#spec', text));
    const expected = quillmap.inspect(text).warnings;
    assert.ok(expected.length >= 2);
    assert.deepEqual(await page.$$eval('#warnings li', (items) => items.map((item) => ({
      kind: item.querySelector('.kind').textContent,
      text: item.firstChild.nextSibling.textContent.trim(),
    }))), expected.map(({ kind, message }) => ({ kind, text: message })));
    const clipped = expected.findIndex((w) => w.kind === 'clipped');
    await page.hover(`#warnings li:nth-child(${clipped + 1})`);
    await page.waitForFunction(() => document.querySelector('#diagram text.qm-hover') !== null);
    assert.deepEqual(await highlighted(page, 'qm-hover', 'qm-link-hover'),
                     { texts: ['stop'], paths: 1, runs: true, marks: 1 });
    // A click on the item selects its span.
    await page.click(`#warnings li:nth-child(${clipped + 1}) .kind`);
    const span = expected[clipped].span;
    assert.deepEqual(await selection(page), { begin: span.begin, end: span.end });
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the first fix removes its warning, in one step of the editor\'s undo', async () => {
    const page = await open({ wholePicture: false });
    const cases = [
      { name: 'an arc cut off', kind: 'clipped',
        text: worker.replace('"clockwise"', '"anti-clockwise"') },
      { name: 'an arrow through a state', kind: 'through-state',
        text: '{"states": [["a", "b", "c"]], "accept": [], "start": "a", "transitions": [\n'
          + '  {"type": "straight", "from": "a", "to": "c", "label": "x"}\n]}' },
      // Arcs need room on both sides of the row.
      { name: 'an arrow and its reverse', kind: 'overlapping-transitions',
        text: '[[["u"], ["a", "b"], ["v"]], [], "a", [\n  ["straight", "a", "b", "x"],\n  ["straight", "b", "a", "y"]\n]]' },
      { name: 'two loops on one side', kind: 'overlapping-transitions',
        text: '[[[], ["a"], []], [], "a", [\n  ["self-arc", "a", "x", "top"],\n  ["self-arc", "a", "y", "top"]\n]]' },
    ];
    for (const { name, kind, text } of cases) {
      await afterDrawing(page, () => page.fill('#spec', text));
      const item = page.locator('#warnings li', { has: page.locator(`.kind:text-is("${kind}")`) });
      assert.equal(await item.count(), 1, name);
      // The best fix comes first.
      await afterDrawing(page, () => item.locator('button.fix').first().click());
      assert.notEqual(await page.inputValue('#spec'), text, name);
      assert.equal(await page.locator(`#warnings .kind:text-is("${kind}")`).count(), 0, name);
      await afterDrawing(page, () => page.keyboard.press('Control+z'));
      assert.equal(await page.inputValue('#spec'), text, `${name}: undone`);
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the downloaded and the copied document are render\'s (inline, for the copy), whatever is highlighted', async () => {
    const page = await open();
    // A label too long for its arrow, which leaves a warning to point at, and an arc cut off
    // but shown whole.
    const text = worker.replace('"label": "finish"', '"label": "finishing the job and going home"')
      .replace('"clockwise"', '"anti-clockwise"');
    await afterDrawing(page, () => page.fill('#spec', text));
    const rendered = quillmap.render(text, { fit: true }).svg;
    assert.notEqual(rendered, quillmap.render(text).svg);
    // Chosen in the text, pointed at in the picture and in the warnings.
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      spec.focus();
      const at = spec.value.indexOf('"do') + 2;
      spec.setSelectionRange(at, at);
    });
    const busy = await onScreen(page, cell(0, 2));
    await page.mouse.move(busy.x, busy.y);
    await page.waitForFunction(() => document.querySelectorAll('#diagram .qm-hover, #diagram .qm-selected').length === 2);
    await page.focus('#warnings li');
    assert.ok(await page.$$eval('#diagram [data-qm-overlay] path', (paths) => paths.length) >= 2);

    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
    assert.equal(readFileSync(await download.path(), 'utf8'), quillmap.standalone(rendered));
    await page.click('#copy-inline');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), inlineSvg(rendered, quillmap.inspect(text, { fit: true }).map));
    assert.deepEqual(page.consoleErrors, []);
  });
});
