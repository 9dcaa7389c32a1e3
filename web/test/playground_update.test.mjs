// The playground brings the shown diagram up to date in place: after each of a sequence of
// edits the root <svg> element is the one first shown, whatever was drawn over it stays its
// last child, and its own children serialise exactly as the document drawn, parsed afresh.
// Without a browser the test is skipped, except in CI (CI=true).

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { generatedMachine, loadQuillmap, scratchDir, sourceDir } from './support.mjs';

const work = scratchDir();
const quillmap = await loadQuillmap();

// What the page shows of `text` as it starts, with "Whole picture" on.
const shownDocument = (text) => quillmap.render(text, { fit: true }).svg;

const first = `{
  "states": [["a", "b"]],
  "accept": ["b"],
  "start": "a",
  "transitions": [
    {"type": "straight", "from": "a", "to": "b", "label": "x < y & z"},
    {"type": "arc", "from": "b", "to": "a", "label": "back", "sweep": "clockwise"},
    {"type": "self-arc", "state": "b", "label": "loop", "position": "bottom"}
  ]
}
`;

// Each edit is made to the text the one before left; `drawn` is false where the text fails.
const edits = [
  { name: 'rename a state, to a name with markup\'s characters',
    edit: (text) => text.replaceAll('"b"', '"<b>&amp;"'), drawn: true },
  { name: 'add a state in a new row, and a transition to it (the view grows)',
    edit: (text) => text.replace('"states": [["a", "<b>&amp;"]]', '"states": [["a", "<b>&amp;"], [null, "c"]]')
      .replace('"transitions": [', '"transitions": [\n    {"type": "straight", "from": "a", "to": "c", "label": "down"},'),
    drawn: true },
  { name: 'an arrow turned into a loop (a label with a class where one was turned)',
    edit: (text) => text.replace('{"type": "straight", "from": "a", "to": "<b>&amp;", "label": "x < y & z"}',
                                 '{"type": "self-arc", "state": "a", "label": "x < y & z", "position": "top"}'),
    drawn: true },
  { name: 'a name with line ends in it',
    edit: (text) => text.replaceAll('"c"', '"c\\r\\nd\\re"'), drawn: true },
  { name: 'remove transitions (texts go from the end)',
    edit: (text) => text.replace(/"transitions": \[[^]*\]/, '"transitions": [\n    {"type": "straight", "from": "a", "to": "<b>&amp;", "label": ""}\n  ]'),
    drawn: true },
  { name: 'an error: the diagram stays as it was',
    edit: (text) => text.replace('"label": ""}', '"label": ""},'), drawn: false },
  { name: 'the error fixed',
    edit: (text) => text.replace('"label": ""},', '"label": "fixed"}'), drawn: true },
  { name: 'back to the first text (the view shrinks, states go)',
    edit: () => first, drawn: true },
];

test('the document splits into its root\'s start tag and the markup of each child', async () => {
  const { splitDocument } = await import(new URL('../playground/shown_document.js', import.meta.url));
  const examples = readdirSync(join(sourceDir, 'examples')).filter((name) => name.endsWith('.json'))
    .map((name) => join(sourceDir, 'examples', name));
  for (const path of [...examples, generatedMachine(100, 1, work)]) {
    const { svg, map } = quillmap.inspect(readFileSync(path, 'utf8'));
    const { root, children } = splitDocument(svg);
    assert.equal(root + children.join('') + '</svg>', svg, path);
    // The rect, the style and the path, then the texts the map counts.
    assert.deepEqual(children.slice(0, 3).map((child) => /^<\w+/.exec(child)[0]),
                     ['<rect', '<style', '<path'], path);
    assert.equal(children.length, 3 + map.texts.length, path);
    assert.ok(children.slice(3).every((child) => /^<text [^>]*>[^<]*<\/text>$/.test(child)), path);
  }
});

const skip = await browserSkip();

describe('the playground\'s diagram, updated in place', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  // The shown root's own children and the document drawn, each serialised as one root (less the
  // page's hiding of the root from readers).
  const shownAndExpected = (page, svg) => page.evaluate((svg) => {
    const root = document.querySelector('#diagram > svg');
    const shown = root.cloneNode(false);
    shown.removeAttribute('aria-hidden');
    for (const child of root.children) {
      if (!child.hasAttribute('data-qm-overlay')) shown.append(child.cloneNode(true));
    }
    const template = document.createElement('template');
    template.innerHTML = svg;
    return { shown: shown.outerHTML, expected: template.content.firstElementChild.outerHTML,
             sameRoot: root === window.firstRoot, layerLast: root.lastElementChild === window.layer };
  }, svg);

  test('after each of a sequence of edits the document shown is render\'s', async () => {
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 } });
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.evaluate(() => {
      const spec = document.getElementById('spec');
      document.getElementById('diagram').addEventListener('quillmap:drawn', (event) => {
        window.lastDrawing = { text: spec.value, ok: event.detail.ok };
      });
    });
    const fill = async (text) => {
      await page.fill('#spec', text);
      await page.waitForFunction((text) => window.lastDrawing?.text === text, text);
      return page.evaluate(() => window.lastDrawing.ok);
    };
    assert.equal(await fill(first), true);
    // A layer drawn over the document, as the page's parts draw their highlights.
    await page.evaluate(() => {
      window.firstRoot = document.querySelector('#diagram > svg');
      window.layer = document.createElementNS('http://www.w3.org/2000/svg', 'g');
      window.layer.setAttribute('data-qm-overlay', '');
      window.layer.append(document.createElementNS('http://www.w3.org/2000/svg', 'path'));
      window.firstRoot.append(window.layer);
    });
    let text = first;
    let expected = shownDocument(first);
    for (const { name, edit, drawn } of edits) {
      const before = text;
      text = edit(text);
      assert.notEqual(text, before, `${name}: the edit changes the text`);
      assert.equal(await fill(text), drawn, name);
      if (drawn) expected = shownDocument(text);
      assert.ok(expected, name);
      const seen = await shownAndExpected(page, expected);
      assert.equal(seen.shown, seen.expected, name);
      assert.ok(seen.sameRoot, `${name}: the root element is the one first shown`);
      assert.ok(seen.layerLast, `${name}: the layer over the document is the root's last child`);
    }
    assert.deepEqual(page.consoleErrors, []);
  });
});
