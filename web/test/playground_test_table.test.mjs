// The machine's tests as the playground's table, in headless Chromium: each change made in the
// table (a row added, CSV pasted, a verdict or a word changed, a row removed) leaves exactly the
// text of the library's edit and is taken back by one Ctrl+Z; the rows pass or fail as the
// machine changes; the table copies as CSV and comes back from the link. Skipped without a
// browser, except with CI=true.

import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { browserSkip, drawnBy, openPlayground, withBrowser } from './browser_suite.mjs';
import { loadQuillmap } from './support.mjs';

const quillmap = await loadQuillmap();

// The text after the library's edits for `actions`, made one after the other.
function edited(text, ...actions) {
  for (const action of actions) {
    const edits = quillmap.edit(text, action);
    assert.notEqual(edits.length, 0, JSON.stringify(action));
    for (const edit of [...edits].sort((a, b) => b.begin - a.begin)) {
      text = text.slice(0, edit.begin) + edit.text + text.slice(edit.end);
    }
  }
  return text;
}

// Two states, `a` flipping between them; the empty word, a word of no symbol of the machine,
// and a list holding a number the table does not show but the edits count.
const machine = `{
  "states": [["even", "odd"]],
  "accept": ["even"],
  "start": "even",
  "transitions": [
    {"type": "arc", "from": "even", "to": "odd", "label": "a", "sweep": "clockwise"},
    {"type": "arc", "from": "odd", "to": "even", "label": "a", "sweep": "clockwise"}
  ],
  "tests": {"accepted": [7, "", "aa", "b"], "rejected": ["a"]}
}`;

const skip = await browserSkip();

describe('the test table in the playground', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  async function open(url = `${origin}/playground/`) {
    const page = await openPlayground(browser, url, {
      viewport: { width: 1400, height: 1000 }, permissions: ['clipboard-read', 'clipboard-write'],
    });
    return page;
  }


  // The rows as shown: word (as the box holds it, or its placeholder when empty), expected
  // verdict, and the result cell.
  const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#test-table tbody tr')]
    .map((row) => {
      const word = row.querySelector('.qm-test-word');
      return [word.value || word.placeholder, row.querySelector('.qm-test-verdict').value,
              row.querySelector('.qm-test-result').textContent];
    }));
  const row = (page, k) => page.locator('#test-table tbody tr').nth(k);
  const newWord = '#test-table .qm-test-new .qm-test-word';

  test('each change in the table is the library\'s edit, and one Ctrl+Z takes it back', async () => {
    const page = await open();
    await drawnBy(page, () => page.fill('#spec', machine));
    assert.deepEqual(await rows(page), [
      ['ε', 'accepted', 'pass: accepted'], ['aa', 'accepted', 'pass: accepted'],
      ['b', 'accepted', 'fail: `b` is not a symbol of this machine'], ['a', 'rejected', 'pass: rejected']]);

    const changes = [
      ['a row added', async () => {
        await page.fill(newWord, 'aaa');
        await page.selectOption('#test-table .qm-test-new .qm-test-verdict', 'rejected');
        await page.press(newWord, 'Enter');
      }, edited(machine, { kind: 'add-test', word: 'aaa', verdict: 'rejected' })],
      ['CSV pasted, a word without a verdict taking the one chosen', async () => {
        await page.selectOption('#test-table .qm-test-new .qm-test-verdict', 'accepted');
        await page.evaluate(() => navigator.clipboard.writeText('a a,rejected\n"a,a",accepted\naaaa\n'));
        await page.focus(newWord);
        await page.keyboard.press('Control+v');
      }, edited(machine, { kind: 'add-test', word: 'a a', verdict: 'rejected' },
                { kind: 'add-test', word: 'a,a', verdict: 'accepted' },
                { kind: 'add-test', word: 'aaaa', verdict: 'accepted' })],
      // "b" is the third of its list, after the number.
      ['a verdict changed', () => row(page, 2).locator('select').selectOption('rejected'),
       edited(machine, { kind: 'set-test', verdict: 'accepted', index: 3, word: 'b', to: 'rejected' })],
      ['a word changed', async () => {
        await row(page, 1).locator('input').fill('a a');
        await row(page, 1).locator('input').press('Enter');
      }, edited(machine, { kind: 'set-test', verdict: 'accepted', index: 2, word: 'a a' })],
      ['a row removed', () => row(page, 0).locator('.qm-test-remove').click(),
       edited(machine, { kind: 'remove-test', verdict: 'accepted', index: 1 })],
    ];
    for (const [name, change, expected] of changes) {
      assert.equal(await drawnBy(page, change), expected, name);
      // Undone from the table, where the keys stay.
      assert.equal(await page.evaluate(() => document.getElementById('test-table').contains(document.activeElement)), true, name);
      assert.equal(await drawnBy(page, () => page.keyboard.press('Control+z')), machine, `${name}, undone`);
    }
  });

  test('rows pass or fail as the machine changes, copy as CSV and stay in the link', async () => {
    const page = await open();
    await drawnBy(page, () => page.fill('#spec', machine));
    // Both states accepting: "a" is now accepted, against its row.
    await drawnBy(page, () => page.fill('#spec', machine.replace('"accept": ["even"]', '"accept": ["even", "odd"]')));
    assert.deepEqual((await rows(page)).map((shown) => shown[2]),
                     ['pass: accepted', 'pass: accepted', 'fail: `b` is not a symbol of this machine', 'fail: accepted']);
    // A loop on "b": the word reads, and the machine sticks on nothing.
    const looped = machine.replace('"sweep": "clockwise"}\n  ]', '"sweep": "clockwise"},\n    {"type": "self-arc", "state": "even", "label": "b", "position": "bottom"}\n  ]');
    await drawnBy(page, () => page.fill('#spec', looped));
    assert.deepEqual((await rows(page)).map((shown) => shown[2]),
                     ['pass: accepted', 'pass: accepted', 'pass: accepted', 'pass: rejected']);
    // A text that does not read leaves the rows as they were, with nothing to edit.
    await drawnBy(page, () => page.fill('#spec', looped.slice(0, -2)));
    assert.equal(await page.isDisabled(newWord), true);

    // A word whose box cannot hold it (a line break) keeps its own text when its verdict changes.
    const broken = machine.replace('"rejected": ["a"]', '"rejected": ["a\\na"]');
    await drawnBy(page, () => page.fill('#spec', broken));
    assert.equal(await drawnBy(page, () => row(page, 3).locator('select').selectOption('accepted')),
                 edited(broken, { kind: 'set-test', verdict: 'rejected', index: 0, word: 'a\na', to: 'accepted' }));

    await drawnBy(page, () => page.fill('#spec', machine));
    await page.click('#test-table .qm-tests-copy');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
                 'word,verdict,result\n,accepted,pass\naa,accepted,pass\nb,accepted,fail\na,rejected,pass\n');

    const added = await drawnBy(page, async () => {
      await page.fill(newWord, 'a a a');
      await page.click('#test-table .qm-tests-add');
    });
    await page.waitForFunction(() => document.documentElement.dataset.fragment === 'saved');
    const linked = await open(page.url());
    await linked.waitForFunction(() => document.querySelectorAll('#test-table tbody tr').length === 5);
    assert.equal(await linked.inputValue('#spec'), added);
    assert.deepEqual((await rows(linked)).at(-2), ['a a a', 'accepted', 'fail: rejected']);
  });
});
