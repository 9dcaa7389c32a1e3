// The picture's actions in the real page, each followed by undo and redo: the exact text after
// each, and the part chosen after each, as the page announces it. The edits expected are the
// library's own (quillmap.edit on the same text), so that these tests check what the page does
// with them: one step of the history each, undone and redone whole, with the choice.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { browserSkip, drawnBy, openPlayground, withBrowser } from './browser_suite.mjs';
import { loadQuillmap, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const worker = readFileSync(join(sourceDir, 'examples', 'worker.json'), 'utf8');
const workerMap = quillmap.inspect(worker).map;

// The text after `action`, as the library makes it, or null when the library makes none (or
// does not know the action yet).
function edited(text, action) {
  let edits;
  try {
    edits = quillmap.edit(text, action, { fit: true });
  } catch (failure) {
    if (failure instanceof TypeError) return null;
    throw failure;
  }
  if (edits.length === 0) return null;
  let out = '';
  let at = 0;
  for (const e of edits) {
    out += text.slice(at, e.begin) + e.text;
    at = e.end;
  }
  return out + text.slice(at);
}

const skip = await browserSkip();

describe('the picture\'s actions, undone and redone', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  async function open(text = worker) {
    const page = await openPlayground(browser, `${origin}/playground/`, { viewport: { width: 1400, height: 900 } });
    await page.waitForSelector('#diagram svg');
    if (await page.inputValue('#spec') !== text) await drawnBy(page, () => page.fill('#spec', text));
    return page;
  }


  // The screen point of the state named `name`, or of the middle of the label `label`.
  const stateAt = (page, name) => page.evaluate((centre) => {
    const p = new DOMPoint(centre.x, centre.y).matrixTransform(document.querySelector('#diagram svg').getScreenCTM());
    return { x: p.x, y: p.y };
  }, workerMap.states.find((s) => s.name === name).centre);
  const labelAt = (page, content) => page.evaluate((content) => {
    const text = [...document.querySelectorAll('#diagram svg text')].find((t) => t.textContent === content);
    const box = text.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  }, content);
  const click = async (page, at) => page.mouse.click(at.x, at.y);
  const chosen = (page) => page.textContent('#edit-chosen');

  test('undo gives back the choice with the text: a moved state, undone, is the one deleted', async () => {
    const page = await open();
    await click(page, await stateAt(page, 'idle'));
    assert.equal(await chosen(page), 'Chosen: state idle.');
    const moved = await drawnBy(page, () => page.keyboard.press('ArrowDown'));
    assert.notEqual(moved, worker);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
    assert.equal(await chosen(page), 'Chosen: state idle.');
    const deleted = await drawnBy(page, () => page.keyboard.press('Delete'));
    assert.equal(deleted, edited(worker, { kind: 'delete-state', cell: { row: 0, column: 0 } }));
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
    assert.equal(await chosen(page), 'Chosen: state idle.');
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), deleted);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('the in-place field\'s typing is no step of its own', async () => {
    const page = await open();
    await click(page, await stateAt(page, 'idle'));
    const accepting = await drawnBy(page, () => page.keyboard.press('a'));
    await page.mouse.dblclick(...Object.values(await labelAt(page, 'go')));
    await page.keyboard.type('zz');
    const labelled = await drawnBy(page, () => page.keyboard.press('Enter'));
    assert.equal(labelled, accepting.replace('"label": "go"', '"label": "zz"'));
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), accepting);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker);
    assert.equal(await page.textContent('#edit-status'), 'Nothing to undo.');
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), accepting);
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+y')), labelled);
    assert.deepEqual(page.consoleErrors, []);
  });

  test('each key, then undo and redo, gives back the exact text and choice', async () => {
    // [what is clicked, key, the library's action or null for none, what is chosen after]
    const cases = [
      [['state', 'done'], 'Delete', { kind: 'delete-state', cell: { row: 1, column: 1 } }, 'Nothing chosen.'],
      [['state', 'busy'], 'a', { kind: 'toggle-accepting', name: 'busy' }, 'Chosen: state busy.'],
      [['state', 'busy'], 's', { kind: 'make-start', name: 'busy' }, 'Chosen: state busy.'],
      [['state', 'done'], 'ArrowLeft', { kind: 'move-state', from: { row: 1, column: 1 }, to: { row: 1, column: 0 } },
       'Chosen: state done.'],
      [['state', 'idle'], 'ArrowUp', { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: -1, column: 0 } },
       'Chosen: state idle.'],
      [['label', 'go'], 'Delete', { kind: 'delete-transition', index: 0 }, 'Nothing chosen.'],
      [['label', 'stop'], 'f', { kind: 'flip-arc', index: 1 }, 'Chosen: transition stop from busy to idle.'],
      [['label', 'go'], 'b', { kind: 'set-shape', index: 0, shape: 'arc' }, 'Chosen: transition go from idle to busy.'],
      [['label', 'stop'], 'b', { kind: 'set-shape', index: 1, shape: 'straight' }, 'Chosen: transition stop from busy to idle.'],
    ];
    const page = await open();
    for (const [[what, name], key, action, after] of cases) {
      const label = `${key} on ${name}`;
      await click(page, what === 'state' ? await stateAt(page, name) : await labelAt(page, name));
      const before = await chosen(page);
      const expected = edited(worker, action);
      const text = await drawnBy(page, () => page.keyboard.press(key));
      if (expected === null) {
        // Not made by this library yet: said so, and nothing changed.
        assert.equal(text, worker, label);
        assert.match(await page.textContent('#edit-status'), /cannot be made in the picture yet|cannot make/, label);
        continue;
      }
      assert.equal(text, expected, label);
      assert.equal(await chosen(page), after, label);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), worker, `${label}, undone`);
      assert.equal(await chosen(page), before, `${label}, undone`);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), expected, `${label}, redone`);
      assert.equal(await chosen(page), after, `${label}, redone`);
      await drawnBy(page, () => page.keyboard.press('Control+z'));
    }
    assert.deepEqual(page.consoleErrors, []);
  });

  test('from one state to none and back: the picture starts a machine with no state again', async () => {
    const one = '{"states": [["solo"]], "accept": [], "start": "solo", "transitions": []}';
    const page = await open(one);
    await click(page, await labelAt(page, 'solo'));
    const none = await drawnBy(page, () => page.keyboard.press('Delete'));
    assert.equal(none, edited(one, { kind: 'delete-state', cell: { row: 0, column: 0 } }));
    assert.match(await page.textContent('#edit-status'), /no state: add one/);
    // By the key and by a double click in the picture, each undone and redone whole.
    const again = edited(none, { kind: 'add-state', cell: { row: 0, column: 0 }, name: 'fresh' });
    for (const open of [() => page.keyboard.press('n'), () => page.dblclick('#diagram')]) {
      await open();
      await page.keyboard.type('fresh');
      assert.equal(await drawnBy(page, () => page.keyboard.press('Enter')), again);
      assert.equal(await chosen(page), 'Chosen: state fresh.');
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), none);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), one);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), none);
    }
    assert.equal(await drawnBy(page, () => page.keyboard.press('Control+Shift+z')), again);
    assert.equal(await page.textContent('#error'), '');
    assert.deepEqual(page.consoleErrors, []);
  });

  test('a key that cannot act says why', async () => {
    const page = await open();
    await page.focus('#diagram');
    // [key, what the status line then says]
    const cases = [
      ['Delete', 'Choose a part to delete first.'],
      ['a', 'Choose a state first.'],
      ['f', 'Choose an arc first.'],
      ['Control+z', 'Nothing to undo.'],
    ];
    for (const [key, reason] of cases) {
      await page.keyboard.press(key);
      assert.equal(await page.textContent('#edit-status'), reason, key);
    }
    await click(page, await labelAt(page, 'go'));
    await page.keyboard.press('f');
    assert.equal(await page.textContent('#edit-status'), 'Only an arc can be flipped.');
    assert.equal(await page.inputValue('#spec'), worker);
  });
});
