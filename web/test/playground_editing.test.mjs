// Editing in the picture, through the page in headless Chromium: drags, double clicks, keys and
// the toolbar, each checked by the exact text it leaves in the editor, and undone by Ctrl+Z.
// Without a browser the tests are skipped, except in CI (CI=true).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { browserSkip, drawnBy, openPlayground, withBrowser } from './browser_suite.mjs';
import { loadQuillmap, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const worker = readFileSync(join(sourceDir, 'examples', 'worker.json'), 'utf8');
const workerGrid = '[["idle", null, "busy"], [null, "done"]]';
const lastTransition = '{"from": "busy", "to": "done", "label": "finish", "type": "straight"}';
const withTransition = (entry) => worker.replace(lastTransition, `${lastTransition},\n    ${entry}`);

// A grid a row a line, with a comment and spacing of its own.
const odd = `{ "$comment": "kept",
  "states" : [
      [ "a" ,  null ],
      [ null , "b" ]
  ],
  "accept":[ "b" ], "start":"a", "transitions":[ ["straight","a","b","x"] ] }`;

const skip = await browserSkip();

describe('editing in the picture', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  // The playground with `text` in its editor, drawn.
  async function open(text = worker) {
    // Tall enough that every cell these machines use is on the screen beside the page's controls.
    const page = await openPlayground(browser, `${origin}/playground/`, { viewport: { width: 1600, height: 1200 } });
    await page.waitForSelector('#diagram svg');
    await put(page, text);
    return page;
  }

  // Puts `text` in the editor, as a paste would, and waits for its drawing.
  async function put(page, text) {
    if (await page.inputValue('#spec') !== text) await drawnBy(page, () => page.fill('#spec', text));
  }


  // Where a point of the document (in its own units) is on the screen.
  const screen = (page, x, y) => page.evaluate(({ x, y }) => {
    const point = new DOMPoint(x, y).matrixTransform(document.querySelector('#diagram svg').getScreenCTM());
    return { x: point.x, y: point.y };
  }, { x, y });
  // The centre of cell (row, column): the grid scaled by 5 about (-8, -8).
  const cell = (page, row, column) => screen(page, 5 * ((column + 1) * 32 + 8) - 8, 5 * (row * 32 + 8) - 8);

  async function drag(page, from, to, { alt = false, via = null } = {}) {
    await page.mouse.move(from.x, from.y);
    if (alt) await page.keyboard.down('Alt');
    await page.mouse.down();
    if (via) await page.mouse.move(via.x, via.y, { steps: 4 });
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    if (alt) await page.keyboard.up('Alt');
  }

  // The middle of the shown text that reads `content`.
  const textAt = (page, content) => page.evaluate((content) => {
    const text = [...document.querySelectorAll('#diagram svg text')].find((t) => t.textContent === content);
    const box = text.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, content);

  test('dragging a state to another cell rewrites the grid and nothing else', async () => {
    // [text, from cell, to cell, the grid as the text then writes it]
    const cases = [
      [worker, [1, 1], [0, 1], '[["idle", "done", "busy"]]'],
      [worker, [0, 0], [2, 0], '[[null, null, "busy"], [null, "done"], ["idle"]]'],
      [worker, [1, 1], [0, 3], '[["idle", null, "busy", "done"]]'],
      [worker, [0, 2], [1, 0], '[["idle"], ["busy", "done"]]'],
      // Into the row above or the column left of the grid, which the drop inserts.
      [worker, [0, 2], [-1, 0], '[["busy"], ["idle"], [null, "done"]]'],
      [worker, [1, 1], [0, -1], '[["done", "idle", null, "busy"]]'],
      [odd, [1, 1], [0, 1], '[\n      [ "a" ,  "b" ]\n  ]'],
    ];
    for (const [text, [r0, c0], [r1, c1], grid] of cases) {
      const page = await open(text);
      const before = text === worker ? workerGrid : odd.slice(odd.indexOf('[\n'), odd.indexOf('],\n  "accept"') + 1);
      const after = await drawnBy(page, async () => drag(page, await cell(page, r0, c0), await cell(page, r1, c1)));
      assert.equal(after, text.replace(before, grid), `(${r0}, ${c0}) to (${r1}, ${c1})`);
      assert.equal(await page.textContent('#error'), '');
      assert.deepEqual(page.consoleErrors, []);
      await page.close();
    }
  });

  test('a drag onto a taken cell, or a click, changes nothing', async () => {
    const page = await open();
    await drag(page, await cell(page, 0, 0), await cell(page, 0, 2));
    await page.mouse.click(...Object.values(await cell(page, 1, 1)));
    assert.equal(await page.inputValue('#spec'), worker);
    assert.match(await page.textContent('#edit-status'), /holds a state already/);
  });

  test('Ctrl+Z brings the text back, in the picture and in the editor', async () => {
    const page = await open();
    const moved = await drawnBy(page, async () => drag(page, await cell(page, 1, 1), await cell(page, 0, 1)));
    assert.notEqual(moved, worker);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), moved);
    await page.focus('#spec');
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
  });

  test('a drag from a rim to a state adds a transition, its label typed in place', async () => {
    // [from state's cell and name, to cell, Alt held, a cell on the way, the new entry]
    const cases = [
      [[1, 1], 'done', [0, 0], false, null,
       '{"type": "straight", "from": "done", "to": "idle", "label": "new"}'],
      [[0, 0], 'idle', [0, 0], false, [0, 0.5],
       '{"type": "self-arc", "state": "idle", "label": "new", "position": "top"}'],
      [[0, 2], 'busy', [0, 2], false, [0.5, 2],
       '{"type": "self-arc", "state": "busy", "label": "new", "position": "bottom"}'],
      [[0, 0], 'idle', [1, 1], true, null,
       '{"type": "arc", "from": "idle", "to": "done", "label": "new", "sweep": "clockwise"}'],
    ];
    for (const [[r0, c0], name, [r1, c1], alt, via, entry] of cases) {
      const page = await open();
      // On the rim: the radius (40) right of the centre.
      const rim = await screen(page, 5 * ((c0 + 1) * 32 + 8) - 8 + 40, 5 * (r0 * 32 + 8) - 8);
      const way = via && await cell(page, ...via);
      await drag(page, rim, await cell(page, r1, c1), { alt, via: way });
      await page.waitForSelector('#edit-field:not([hidden])');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'edit-text');
      assert.equal(await page.textContent('#edit-text-name'), `Label of the new transition from ${name}`);
      const after = await drawnBy(page, async () => {
        await page.keyboard.type('new');
        await page.keyboard.press('Enter');
      });
      assert.equal(after, withTransition(entry));
      assert.equal(await page.isHidden('#edit-field'), true);
      assert.deepEqual(page.consoleErrors, []);
      await page.close();
    }
  });

  test('double clicks add a state in an empty cell and edit a label', async () => {
    const page = await open();
    await page.mouse.dblclick(...Object.values(await cell(page, 1, 0)));
    assert.equal(await page.textContent('#edit-text-name'), 'Name of the new state');
    // A name taken already is refused, in place.
    await page.keyboard.type('idle');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('#edit-text', 'aria-invalid'), 'true');
    assert.equal(await page.inputValue('#spec'), worker);
    let text = await drawnBy(page, async () => {
      await page.fill('#edit-text', 'new');
      await page.keyboard.press('Enter');
    });
    assert.equal(text, worker.replace('[null, "done"]', '["new", "done"]'));
    // Past the grid's last row.
    await page.mouse.dblclick(...Object.values(await cell(page, 2, 1)));
    text = await drawnBy(page, async () => {
      await page.keyboard.type('far');
      await page.keyboard.press('Enter');
    });
    assert.equal(text, worker.replace(workerGrid, '[["idle", null, "busy"], ["new", "done"], [null, "far"]]'));

    await page.mouse.dblclick(...Object.values(await textAt(page, 'stop')));
    assert.equal(await page.inputValue('#edit-text'), 'stop');
    const labelled = await drawnBy(page, async () => {
      await page.fill('#edit-text', 'halt "now"');
      await page.keyboard.press('Enter');
    });
    assert.equal(labelled, text.replace('"label": "stop"', '"label": "halt \\"now\\""'));
    // Escape gives the field up without an edit.
    await page.mouse.dblclick(...Object.values(await textAt(page, 'go')));
    await page.keyboard.type('lost');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#edit-field'), true);
    assert.equal(await page.inputValue('#spec'), labelled);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('Delete, A and S on the chosen state, each undone in one step', async () => {
    // [state's cell, key, the text after]
    const cases = [
      [[1, 1], 'Delete', worker.replace(workerGrid, '[["idle", null, "busy"]]')
        .replace('"accept": ["done"]', '"accept": []').replace(`,\n    ${lastTransition}`, '')],
      [[0, 0], 'Delete', worker.replace(workerGrid, '[[null, null, "busy"], [null, "done"]]')
        .replace('"start": "idle"', '"start": "busy"')
        .replace(/ {4}\{"type": "straight", "from": "idle".*\n.*\n/, '')],
      [[0, 0], 'a', worker.replace('"accept": ["done"]', '"accept": ["done", "idle"]')],
      [[1, 1], 'A', worker.replace('"accept": ["done"]', '"accept": []')],
      [[0, 2], 's', worker.replace('"start": "idle"', '"start": "busy"')],
    ];
    const page = await open();
    for (const [[row, column], key, expected] of cases) {
      await page.mouse.click(...Object.values(await cell(page, row, column)));
      assert.equal(await drawnBy(page, () => page.keyboard.press(key)), expected, `${key} on (${row}, ${column})`);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker, `${key} undone`);
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a text holding what the reader skips, a number of 401 digits or values 600 deep, takes the edits and fixes', async () => {
    // The reader skips a member it does not know, and these draw; an arrow through b has a fix.
    // The edits are the library's, made on the reader's own reading, so what it skips they keep.
    const holding = (note) => '{"states": [["a", "b", "c"]], "accept": [], "start": "a", '
      + `"note": ${note},\n "transitions": [{"type": "straight", "from": "a", "to": "c", "label": "x"}]}`;
    const cases = [
      ['a number of 401 digits', '1'.repeat(401)],
      ['values nested 600 deep', `${'['.repeat(600)}${']'.repeat(600)}`],
    ];
    for (const [name, note] of cases) {
      const text = holding(note);
      const page = await open(text);
      await page.click('#warnings button.fix');
      const fixed = await page.inputValue('#spec');
      assert.notEqual(fixed, text, `${name}: the fix changed nothing`);
      assert.ok(fixed.includes(`"note": ${note},`), `${name}: the skipped member is kept`);
      assert.equal(quillmap.inspect(fixed).error, undefined, name);
      assert.deepEqual(page.consoleErrors, []);
      await page.close();
    }
  });

  test('every action has a key and a named button', async () => {
    const page = await open();
    const names = await page.$$eval('#edit-tools button', (buttons) => buttons.map((b) => b.textContent));
    assert.deepEqual(names, ['Add state', 'Delete state', 'Accepting', 'Make start', 'Add transition', 'Edit label',
                             'Change end', 'Flip arc', 'Make arc', 'Undo', 'Redo', 'Zoom in', 'Zoom out', 'Fit']);
    assert.equal(await page.getAttribute('#diagram', 'tabindex'), '0');
    assert.ok(await page.getAttribute('#diagram', 'aria-describedby'));
    // A reader hears the figure's name, not the document's texts one after another.
    await page.waitForFunction(() => document.getElementById('diagram-title').textContent !== '');
    const heard = await page.locator('#diagram').ariaSnapshot();
    assert.match(heard, /application "State machine with 3 states; start: idle; accepting: done"/);
    assert.doesNotMatch(heard, /img|idle busy/);

    // ] chooses the first state, idle; the arrow keys move it.
    await page.focus('#diagram');
    await page.keyboard.press(']');
    let text = await drawnBy(page, () => page.keyboard.press('ArrowDown'));
    assert.equal(text, worker.replace(workerGrid, '[[null, null, "busy"], ["idle", "done"]]'));
    text = await drawnBy(page, () => page.keyboard.press('ArrowDown'));
    assert.equal(text, worker.replace(workerGrid, '[[null, null, "busy"], [null, "done"], ["idle"]]'));
    // Still idle, now last in grid order: T, a target, a label.
    await page.keyboard.press('t');
    await page.selectOption('#edit-target', 'busy');
    await page.check('#edit-arc');
    await page.focus('#edit-text');
    text = await drawnBy(page, async () => {
      await page.keyboard.type('up');
      await page.keyboard.press('Enter');
    });
    assert.equal(text, withTransition('{"type": "arc", "from": "idle", "to": "busy", "label": "up", "sweep": "clockwise"}')
      .replace(workerGrid, '[[null, null, "busy"], [null, "done"], ["idle"]]'));
    // The new transition is chosen: F2 edits its label.
    await page.keyboard.press('F2');
    text = await drawnBy(page, async () => {
      await page.fill('#edit-text', 'down');
      await page.keyboard.press('Enter');
    });
    assert.match(text, /"label": "down", "sweep": "clockwise"\}\n/);

    // The toolbar: Add state puts a new state right of the chosen one; Make start.
    await page.mouse.click(...Object.values(await cell(page, 2, 0)));
    await page.getByRole('button', { name: 'Add state' }).click();
    text = await drawnBy(page, async () => {
      await page.keyboard.type('next');
      await page.keyboard.press('Enter');
    });
    assert.match(text, /"states": \[\[null, null, "busy"\], \[null, "done"\], \["idle", "next"\]\]/);
    text = await drawnBy(page, () => page.getByRole('button', { name: 'Make start' }).click());
    assert.match(text, /"start": "next"/);
    assert.equal(await page.getAttribute('#edit-accepting', 'aria-pressed'), 'false');
    await drawnBy(page, () => page.getByRole('button', { name: 'Accepting' }).click());
    assert.equal(await page.getAttribute('#edit-accepting', 'aria-pressed'), 'true');
    assert.deepEqual(page.consoleErrors, []);
  });
});
