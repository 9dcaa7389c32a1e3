// The playground page in headless Chromium, served as static files from the package folder:
// what it draws (read from the DOM), its errors, its examples, downloads and links, and the time
// from an edit to the redrawn diagram. Without a browser the tests are skipped, except in CI
// (CI=true), where chromium and playwright-core must be there.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { randomBytes } from 'node:crypto';
import { deflateRawSync } from 'node:zlib';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { faults } from './fault_cases.mjs';
import { generatedMachine, loadQuillmap, packageDir, runProgram, scratchDir, sourceDir } from './support.mjs';

const work = scratchDir();
const quillmap = await loadQuillmap();
const { inlineSvg } = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);
const exampleText = (name) => readFileSync(join(sourceDir, 'examples', name), 'utf8');

// A machine of two states and one arrow between them, labelled `label`.
const labelled = (label) => JSON.stringify({
  states: [['a', 'b']], accept: [], start: 'a',
  transitions: [{ type: 'straight', from: 'a', to: 'b', label }],
});
// A grid of `rows` by `columns` states and no transitions.
const grid = (rows, columns) => JSON.stringify({
  states: Array.from({ length: rows }, (_, i) => Array.from({ length: columns }, (_, j) => `s${i}_${j}`)),
  accept: [], start: 's0_0', transitions: [],
});

// What the program makes of `text`: its document as text, or its error line.
function program(text, name = 'input.json') {
  const path = join(work, name);
  writeFileSync(path, text);
  const run = runProgram(path, work);
  return { svg: run.document?.toString('utf8'), message: run.stderr.toString('utf8').replace(/\n$/, '') };
}

const skip = await browserSkip();

describe('the playground', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  async function open(url = `${origin}/playground/`) {
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    await page.goto(url);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.waitForSelector('#diagram svg, #error:not(:empty)');
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      // A drawing is made from the editor's text in the same task that announces it.
      document.getElementById('diagram').addEventListener('quillmap:drawn', (event) => {
        window.lastDrawing = { text: spec.value, detail: event.detail };
      });
    });
    return page;
  }

  // Runs `edit` and waits until the page has drawn from the text now in the editor; returns
  // that drawing's detail. Every drawing is noted in the page as it happens (an `open` page
  // listens from the start), since an edit's keys can reach the page and be drawn before a
  // listener sent along with them would be in place, and typing several keys can draw more
  // than once.
  async function afterDrawing(page, edit) {
    await edit();
    const text = await page.inputValue('#spec');
    await page.waitForFunction((text) => window.lastDrawing?.text === text, text,
                               { timeout: 20_000 });
    return page.evaluate(() => window.lastDrawing.detail);
  }

  // The shown document without what the page draws over it (its overlay and the classes of
  // its highlights), which is the document drawn.
  const shownDocument = (page) => page.evaluate(() => {
    const svg = document.querySelector('#diagram svg').cloneNode(true);
    svg.querySelector(':scope > g[data-qm-overlay]')?.remove();
    svg.removeAttribute('aria-hidden');
    for (const text of svg.querySelectorAll('[class*="qm-"]')) {
      text.classList.remove(...[...text.classList].filter((name) => name.startsWith('qm-')));
      if (text.classList.length === 0) text.removeAttribute('class');
    }
    return svg.outerHTML;
  });

  // The playground's link to `text`, made as the page makes it.
  const linkTo = (text) => `${origin}/playground/#m=${deflateRawSync(text).toString('base64url')}`;

  // Puts the two-state machine whose label is `unit` repeated `times` in the editor, as a paste
  // would, and waits for the drawing that follows; returns its detail. The text is made in the
  // page, so that megabytes of it need not travel to and fro.
  function pasteLabelled(page, unit, times) {
    return page.evaluate(async ({ unit, times }) => {
      const spec = document.getElementById('spec');
      const drawn = new Promise((resolve) => document.getElementById('diagram')
        .addEventListener('quillmap:drawn', (event) => resolve(event.detail), { once: true }));
      spec.value = JSON.stringify({ states: [['a', 'b']], accept: [], start: 'a',
        transitions: [{ type: 'straight', from: 'a', to: 'b', label: unit.repeat(times) }] });
      spec.dispatchEvent(new Event('input'));
      return drawn;
    }, { unit, times });
  }

  // Moves the editor's caret to just after the first `marker` in the text.
  async function caretAfter(page, marker) {
    await page.locator('#spec').focus();
    await page.evaluate((marker) => {
      const spec = document.getElementById('spec');
      const at = spec.value.indexOf(marker) + marker.length;
      spec.setSelectionRange(at, at);
    }, marker);
  }

  test('loads with no console error and draws the worked example where the grid puts it', async () => {
    const page = await open();
    assert.equal(await page.inputValue('#spec'), exampleText('worker.json'));
    assert.equal(await page.textContent('#error'), '');
    assert.equal(await page.inputValue('#examples'), 'worker.json');
    // Cell (i, j) is at ((j + 1) * 32, i * 32) on the grid, radius 8, an accepting state's inner
    // ring at 7; the document is the grid scaled by 5 about (-8, -8).
    const machine = JSON.parse(exampleText('worker.json'));
    const cells = machine.states.flatMap((row, i) => row.flatMap((name, j) => name === null ? []
        : [{ name, x: 5 * ((j + 1) * 32 + 8) - 8, y: 5 * (i * 32 + 8) - 8,
             accepting: machine.accept.includes(name) }]));
    const seen = await page.evaluate((cells) => {
      const svg = document.querySelector('#diagram svg');
      const paths = svg.querySelectorAll('path');
      const path = paths[0];
      const onStroke = (x, y) => path.isPointInStroke(new DOMPoint(x, y));
      const ring = (cell, radius) => Array.from({ length: 16 }, (_, k) => k * Math.PI / 8)
          .filter((angle) => onStroke(cell.x + radius * Math.cos(angle), cell.y + radius * Math.sin(angle)))
          .length;
      return { paths: paths.length, cells: cells.map((cell) => {
        const text = [...svg.querySelectorAll('text')].find((t) => t.textContent === cell.name);
        const box = text?.getBBox();
        return { name: cell.name,
                 label: box && { x: box.x + box.width / 2, y: box.y + box.height / 2 },
                 outer: ring(cell, 40), inner: ring(cell, 35), centre: onStroke(cell.x, cell.y) };
      }) };
    }, cells);
    assert.equal(seen.paths, 1, 'the document draws every line in one path');
    for (const [k, cell] of cells.entries()) {
      const got = seen.cells[k];
      assert.ok(got.label, `"${cell.name}" has a name text`);
      assert.ok(Math.abs(got.label.x - cell.x) < 2 && Math.abs(got.label.y - cell.y) < 4,
                `"${cell.name}" is named at (${got.label.x}, ${got.label.y}), not (${cell.x}, ${cell.y})`);
      assert.equal(got.outer, 16, `"${cell.name}": its circle is in the stroke in ${got.outer} of 16 directions`);
      assert.equal(got.inner >= 16, cell.accepting,
                   `"${cell.name}": inner ring in ${got.inner} of 16 directions, accepting: ${cell.accepting}`);
      assert.equal(got.centre, false, `"${cell.name}": its centre is on the stroke`);
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('typing redraws; a trailing comma shows the reader\'s message and marks its line', async () => {
    const page = await open();
    await caretAfter(page, '"label": "go');
    await afterDrawing(page, () => page.keyboard.type('ne'));
    const good = await page.inputValue('#spec');
    assert.match(good, /"label": "gone"/);
    // "Whole picture" is on as the page starts.
    assert.equal(await shownDocument(page), await page.evaluate((svg) => {
      const template = document.createElement('template');
      template.innerHTML = svg;
      return template.innerHTML;
    }, quillmap.render(good, { fit: true }).svg));

    await caretAfter(page, '"type": "straight"}');
    const drawn = await afterDrawing(page, () => page.keyboard.type(','));
    assert.equal(drawn.ok, false);
    const bad = await page.inputValue('#spec');
    // The program's message names the place the reader stopped at, the line after the comma;
    // the heading, the marked line and the excerpt show the comma itself, and name no other place.
    assert.match(program(bad).message, /^Malformed machine specification: trailing comma at line 10 column 3$/);
    const comma = bad.indexOf('"type": "straight"},') + '"type": "straight"}'.length;
    const line = String(bad.slice(0, comma).split('\n').length);
    const column = comma - bad.lastIndexOf('\n', comma - 1);
    assert.equal(line, '9');
    assert.equal(await page.textContent('#error'),
                 `Line 9, column ${column}: Malformed machine specification: trailing comma`);
    assert.deepEqual(await page.$$eval('#lines .error-line', (marked) => marked.map((m) => m.textContent)),
                     [line]);
    const excerpt = (await page.textContent('#error-excerpt')).split('\n');
    assert.equal(excerpt[0], `${line.padStart(4)} | ${bad.split('\n')[line - 1]}`);
    assert.equal(excerpt[1].indexOf('^'), '     | '.length + column - 1);
    // The last good diagram stays, dimmed.
    assert.match(await page.innerHTML('#diagram'), />gone</);
    assert.equal(await page.getAttribute('#diagram', 'class'), 'stale');

    await afterDrawing(page, () => page.keyboard.press('Backspace'));
    assert.equal(await page.textContent('#error'), '');
    assert.deepEqual(await page.$$('#lines .error-line'), []);
    assert.equal(await page.getAttribute('#diagram', 'class'), '');
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a name quoted in a message is shown as text, never as markup', async () => {
    const page = await open();
    const text = exampleText('worker.json').replace('"start": "idle"', '"start": "<img src=x onerror=alert(1)>"');
    await afterDrawing(page, () => page.fill('#spec', text));
    assert.equal(await page.textContent('#error'),
                 `Line 4, column 12: ${program(text).message} in \`start\``);
    assert.equal(await page.$$eval('#error *, #error-excerpt *', (elements) => elements.length), 0);
  });

  test('a fault is shown at its token as the editor counts it, with its reason and member', async () => {
    const page = await open();
    for (const { name, text, heading, excerpt } of faults) {
      await afterDrawing(page, () => page.fill('#spec', text));
      const line = /^Line (\d+),/.exec(heading)[1];
      assert.deepEqual({
        heading: await page.textContent('#error'),
        excerpt: (await page.textContent('#error-excerpt')).split('\n'),
        marked: await page.$$eval('#lines .error-line', (marked) => marked.map((m) => m.textContent)),
      }, { heading, excerpt, marked: [line] }, name);
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('every example is copied by #copy-inline as the inline figure of its whole picture', async () => {
    const page = await open();
    const names = await page.$$eval('#examples option', (options) => options.map((o) => o.value));
    assert.deepEqual(names, ['divisible_by_3.json', 'traffic_light.json', 'turnstile.json',
                             'vending_machine.json', 'worker.json']);
    for (const name of names) {
      await afterDrawing(page, () => page.selectOption('#examples', name));
      assert.equal(await page.inputValue('#spec'), exampleText(name), name);
      await page.click('#copy-inline');
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied'));
      const copied = await page.evaluate(() => Promise.race([navigator.clipboard.readText(),
        new Promise((_, reject) => setTimeout(() => reject(new Error('no clipboard text')), 20_000))]));
      const { svg, map } = quillmap.inspect(exampleText(name), { fit: true });
      assert.equal(copied, inlineSvg(svg, map), name);
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('#download-tikz and #copy-tikz give the TikZ picture of the whole picture, the library\'s', async () => {
    const page = await open();
    const expected = quillmap.tikz(exampleText('worker.json'), { fit: true }).tikz;
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-tikz')]);
    assert.equal(download.suggestedFilename(), 'worker.tex');
    const file = join(work, 'downloaded.tex');
    await download.saveAs(file);
    assert.equal(readFileSync(file, 'utf8'), expected);
    await page.click('#copy-tikz');
    await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the link keeps "Whole picture" and the example; the last text is offered afresh; downloads are named after the machine', async () => {
    const page = await open();
    await afterDrawing(page, () => page.selectOption('#examples', 'turnstile.json'));
    await afterDrawing(page, () => page.click('#fit'));
    await page.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
    const again = await open(page.url());
    assert.equal(await again.inputValue('#examples'), 'turnstile.json');
    assert.equal(await again.isChecked('#fit'), false);
    // A machine of no example, then the page opened without a link in the same browser: it is
    // offered, and named after its first state.
    const own = '{"states": [["first state", "b"]], "accept": [], "start": "b", "transitions": []}';
    const linked = await open(linkTo(own));
    await linked.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
    const fresh = linked;
    await fresh.goto(`${origin}/playground/`);
    await fresh.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    assert.equal(await fresh.inputValue('#spec'), exampleText('worker.json'));
    await fresh.click('#restore-kept');
    await fresh.waitForFunction((own) => document.getElementById('spec').value === own, own);
    await fresh.waitForSelector('#diagram svg text');
    const [download] = await Promise.all([fresh.waitForEvent('download'), fresh.click('#download-svg')]);
    assert.equal(download.suggestedFilename(), 'first-state.svg');
    for (const p of [page, again, linked]) assert.deepEqual(p.consoleErrors, []);
  });

  test('#download-svg gives a file that opens on its own as an image, #download-png a 2x picture', async () => {
    const page = await open();
    const [svgDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-svg')]);
    assert.equal(svgDownload.suggestedFilename(), 'worker.svg');
    const svgFile = join(work, 'downloaded.svg');
    await svgDownload.saveAs(svgFile);
    const programFile = join(work, 'program-document.svg');
    writeFileSync(programFile, program(exampleText('worker.json')).svg);

    // Opened alone, the standalone form is an SVG document; the program's own document, meant
    // for inline use, has no namespace and shows as XML.
    const viewer = await openPage(browser);
    const opened = async (file) => {
      await viewer.goto(pathToFileURL(file).href);
      return viewer.evaluate(() => ({
        svg: document.documentElement instanceof SVGSVGElement,
        width: document.documentElement.getBBox?.().width ?? 0,
      }));
    };
    const alone = await opened(svgFile);
    assert.equal(alone.svg, true);
    assert.ok(alone.width > 0);
    assert.equal((await opened(programFile)).svg, false);

    const [pngDownload] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    const png = readFileSync(await pngDownload.path());
    assert.ok(png.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])));
    const [, , width, height] = /^<svg viewBox="([^"]*)"/.exec(quillmap.render(exampleText('worker.json'), { fit: true }).svg)[1]
        .split(' ').map(Number);
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [Math.round(width * 2), Math.round(height * 2)]);
    // Its corner is the white background.
    const corner = await viewer.evaluate(async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      return [...context.getImageData(1, 1, 1, 1).data];
    }, [...png]);
    assert.deepEqual(corner, [255, 255, 255, 255]);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the text lives in the fragment, so a link draws the same diagram', async () => {
    const page = await open();
    await caretAfter(page, '"label": "tick');
    await afterDrawing(page, () => page.keyboard.type('-tock ünïcode'));
    await page.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
    const text = await page.inputValue('#spec');
    const link = page.url();
    assert.match(link, /#m=[\w-]+(&[\w.=%-]+)*$/);
    const again = await open(link);
    assert.equal(await again.inputValue('#spec'), text);
    assert.equal(await shownDocument(again), await shownDocument(page));
    assert.deepEqual(again.consoleErrors, []);
  });

  test('a link over the page\'s bounds is refused, saying which, and the page goes on drawing', async () => {
    const refusals = [
      { text: labelled('x'.repeat(64 * 2 ** 20)),
        because: 'larger than 2 MiB, the most the playground draws' },
      { text: '\n'.repeat(1_000_000),
        because: 'longer than 100,000 lines, the most the playground\'s editor takes' },
      { text: `${'\r'.repeat(100_000)}{}`,
        because: 'longer than 100,000 lines, the most the playground\'s editor takes' },
    ];
    for (const { text, because } of refusals) {
      const link = linkTo(text);
      const page = await open(link);
      assert.equal(await page.textContent('#status'),
                   `The link's machine is ${because}; showing the example instead.`);
      assert.equal(await page.inputValue('#spec'), exampleText('worker.json'));
      assert.ok(await page.$$eval('#lines span', (numbers) => numbers.length) < 100);

      // Opened again on the page, it leaves the editor's machine in place.
      await page.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
      await page.evaluate((link) => { location.href = link; }, link);
      await page.waitForFunction(() => document.getElementById('status').textContent.includes('keeping'));
      assert.equal(await page.textContent('#status'),
                   `The link's machine is ${because}; keeping the machine in the editor.`);

      const edited = exampleText('worker.json').replace('"label": "tick"', '"label": "tock"');
      const drawn = await afterDrawing(page, () => page.fill('#spec', edited));
      assert.equal(drawn.ok, true);
      assert.match(await page.innerHTML('#diagram'), />tock</);
      assert.deepEqual(page.consoleErrors, []);
      await page.context().close();
    }
  });

  test('a machine over 2 MiB of UTF-8 in the editor is neither drawn nor linked', async () => {
    const page = await open();
    const cases = [
      { unit: 'x', times: 2 * 2 ** 20, drawn: false },
      { unit: 'é', times: 2 ** 20, drawn: false },
      { unit: '\u{1d465}', times: 500_000, drawn: true },
    ];
    for (const { unit, times, drawn } of cases) {
      const detail = await pasteLabelled(page, unit, times);
      const name = `${times} of U+${unit.codePointAt(0).toString(16)}`;
      assert.equal(detail.ok, drawn, name);
      assert.equal(await page.textContent('#error'),
                   drawn ? '' : 'The machine is larger than 2 MiB, the most the playground draws.',
                   name);
      assert.equal(await page.getAttribute('#diagram', 'class'), drawn ? '' : 'stale', name);
      await page.waitForFunction(() => document.documentElement.dataset.fragment !== 'pending');
      assert.equal(new URL(page.url()).hash.startsWith('#m='), drawn, name);
      await afterDrawing(page, () => page.selectOption('#examples', 'turnstile.json'));
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('line numbers are drawn for the lines in view, beside their lines', async () => {
    // 100,000 lines, the most a link may hold, ended by CRLF as some editors write them.
    const text = exampleText('worker.json').replace(/\n$/, '').replaceAll('\n', '\r\n');
    const lineCount = 100_000;
    const page = await open(linkTo(text + '\r\n'.repeat(lineCount - text.split('\r\n').length)));
    await page.waitForFunction(() => document.getElementById('spec').value.length > 100_000);
    const numbered = (scrollTop) => page.evaluate((scrollTop) => {
      const spec = document.getElementById('spec');
      spec.scrollTop = scrollTop;
      spec.dispatchEvent(new Event('scroll'));
      const line = parseFloat(getComputedStyle(spec).lineHeight);
      const box = spec.getBoundingClientRect();
      const firstLine = box.top + parseFloat(getComputedStyle(spec).paddingTop) - spec.scrollTop;
      return {
        scrollTop: spec.scrollTop,
        line,
        view: { top: box.top, bottom: box.top + spec.clientHeight },
        // Where each number is, and where its line of text is in the editor.
        numbers: [...document.querySelectorAll('#lines span')].map((number) => ({
          n: Number(number.textContent),
          top: number.getBoundingClientRect().top,
          lineTop: firstLine + (Number(number.textContent) - 1) * line,
        })),
      };
    }, scrollTop);
    for (const wanted of [0, 123_457, 1e9]) {
      const { scrollTop, line, view, numbers } = await numbered(wanted);
      const at = `at ${scrollTop}`;
      assert.ok(numbers.length <= Math.ceil((view.bottom - view.top) / line) + 1,
                `${numbers.length} numbers ${at}`);
      assert.deepEqual(numbers.map(({ n }) => n), numbers.map((_, k) => numbers[0].n + k), at);
      assert.ok(numbers.every(({ top, lineTop }) => Math.abs(top - lineTop) < 1),
                `beside their lines ${at}: ${JSON.stringify(numbers.slice(0, 3))}`);
      // Every line with a part in view has its number.
      const [first, last] = [numbers[0], numbers.at(-1)];
      assert.ok(first.n === 1 || first.top <= view.top, `from the top ${at}`);
      assert.ok(last.n === lineCount || last.top + line >= view.bottom, `to the bottom ${at}`);
      if (wanted === 0) assert.equal(first.n, 1);
      if (wanted === 1e9) assert.equal(last.n, lineCount);
    }

    // An error on the last line scrolls there and marks it.
    await afterDrawing(page, () => page.evaluate(() => {
      const spec = document.getElementById('spec');
      spec.value += ',';
      spec.dispatchEvent(new Event('input'));
    }));
    const marked = await page.$$eval('#lines .error-line', (numbers) => numbers.map((n) => n.textContent));
    assert.deepEqual(marked, [String(lineCount)]);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a PNG larger than the browser draws is refused with its size, and no download', async () => {
    const cases = [
      { machine: grid(1, 250), message: 'The PNG would be 80,112 × 192 pixels' },
      { machine: grid(60, 60), message: 'The PNG would be 19,312 × 19,072 pixels' },
    ];
    const page = await open();
    let downloads = 0;
    page.on('download', () => ++downloads);
    for (const { machine, message } of cases) {
      await afterDrawing(page, () => page.fill('#spec', machine));
      await page.click('#download-png');
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.textContent('#status'), `${message}, more than the browser draws (at most `
                   + '65,535 a side and 268,435,456 in all); download the SVG instead.');
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
    }
    assert.equal(downloads, 0);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a browser that cannot make the PNG has it said in the page, not thrown', async () => {
    // Each stands in for a browser that fails in one more way than this one.
    const failures = [
      { fails: 'CanvasRenderingContext2D.prototype.getImageData',
        stub: function () { return new ImageData(1, 1); },
        message: 'The PNG would be 752 × 490 pixels, more than the browser draws; download the '
                 + 'SVG instead.' },
      { fails: 'HTMLCanvasElement.prototype.toBlob',
        stub: function (callback) { setTimeout(() => callback(null)); },
        message: 'The PNG would be 752 × 490 pixels, more than the browser draws as a PNG; '
                 + 'download the SVG instead.' },
      { fails: 'HTMLImageElement.prototype.decode',
        stub: function () {
          return Promise.reject(new DOMException('The source image cannot be decoded.'));
        },
        message: 'The PNG could not be made: The source image cannot be decoded.' },
    ];
    for (const { fails, stub, message } of failures) {
      const page = await open();
      await afterDrawing(page, () => page.selectOption('#examples', 'turnstile.json'));
      await page.evaluate(({ fails, stub }) => {
        const [kind, , name] = fails.split('.');
        window[kind].prototype[name] = new Function(`return ${stub}`)();
      }, { fails, stub: stub.toString() });
      let downloads = 0;
      page.on('download', () => ++downloads);
      await page.click('#download-png');
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.textContent('#status'), message, fails);
      assert.equal(downloads, 0, fails);
      assert.deepEqual(page.consoleErrors, [], fails);
      await page.context().close();
    }
  });

  test('a machine whose link would be too long to open says so and leaves the address bar bare', async () => {
    const page = await open();
    // Random letters do not deflate below six bits each, which base64 makes eight again.
    await afterDrawing(page, () => page.evaluate((label) => {
      const spec = document.getElementById('spec');
      spec.value = JSON.stringify({ states: [['a', 'b']], accept: [], start: 'a',
        transitions: [{ type: 'straight', from: 'a', to: 'b', label }] });
      spec.dispatchEvent(new Event('input'));
    }, randomBytes(1_530_000).toString('base64url')));
    await page.waitForFunction(() => document.documentElement.dataset.fragment === 'none');
    const warning = await page.textContent('#link-warning');
    const length = /would be ([\d,]+) characters/.exec(warning)?.[1];
    assert.ok(Number(length?.replaceAll(',', '')) > 2_000_000, warning);
    assert.equal(warning.replace(length, 'N'), 'The link to this machine would be N characters long, '
                 + 'more than a browser is sure to open (2,000,000), so the address bar holds none: '
                 + 'save the machine\'s text to keep it.');
    assert.equal(page.url(), `${origin}/playground/`);
    assert.equal(await page.textContent('#error'), '');

    await afterDrawing(page, () => page.selectOption('#examples', 'turnstile.json'));
    await page.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
    assert.equal(await page.textContent('#link-warning'), '');
    assert.equal(await page.isVisible('#link-warning'), false);
    assert.match(page.url(), /#m=[\w-]+(&[\w.=%-]+)*$/);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('benchmark: time from an edit to the redrawn diagram', async () => {
    const page = await open();
    const rows = [];
    for (const states of [10, 1000, 10000]) {
      const text = readFileSync(generatedMachine(states, 1, work), 'utf8');
      const edited = text.replace('"label": "', '"label": "x');
      const rounds = states >= 10000 ? 10 : 30;
      const times = await page.evaluate(async ({ text, edited, rounds }) => {
        const spec = document.getElementById('spec');
        const diagram = document.getElementById('diagram');
        const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
        const runs = [];
        for (let k = 0; k <= rounds; ++k) {
          const drawn = new Promise((resolve) => diagram.addEventListener('quillmap:drawn',
            (event) => resolve([performance.now(), event.detail.ms]), { once: true }));
          const start = performance.now();
          spec.value = k % 2 === 0 ? edited : text;
          spec.dispatchEvent(new Event('input'));
          const [inserted, work] = await drawn;
          await frame();  // the frame after the one that drew: the diagram has been painted
          const painted = performance.now();
          if (k > 0) runs.push({ work, drawn: inserted - start, painted: painted - start });
        }
        return runs;
      }, { text, edited, rounds });
      const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
      rows.push({ states, rounds, work: median(times.map((t) => t.work)), drawn: median(times.map((t) => t.drawn)),
                  painted: median(times.map((t) => t.painted)) });
      assert.equal(await page.textContent('#error'), '');
    }
    console.log('# playground, edit to redraw in Chromium, medians: "frame work" is the render and the');
    console.log('# document put in the page; "drawn" from the edit to then (waiting for the next frame');
    console.log('# included); "painted" from the edit to the frame after, so the drawn one was shown');
    for (const { states, rounds, work, drawn, painted } of rows) {
      console.log(`#   ${String(states).padStart(5)} states: frame work ${work.toFixed(1)} ms, ` +
                  `drawn ${drawn.toFixed(1)} ms, ` +
                  `painted ${painted.toFixed(1)} ms (${rounds} edits)`);
    }
  });
});
