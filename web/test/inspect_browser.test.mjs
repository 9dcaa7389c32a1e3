// The map against the document as Chromium lays it out: each state's slice of the path data
// drawn alone is centred where the map says, each mapped text index names a <text> of the root,
// the extent holds everything drawn, and `clipped` is given exactly when something leaves the
// view box. Without a browser the test is skipped, except in CI (CI=true), where the browser
// must be there; while the library gives no map it is skipped too.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { launchChromium, missingBrowser, mustRun, openPage, serveFolder } from '../../tests/browser/chromium.mjs';
import { examples, faulty } from './inspected_machines.mjs';
import { loadQuillmap, packageDir } from './support.mjs';

const missing = await missingBrowser();
if (missing && mustRun()) throw new Error(`CI=true, and ${missing}`);
const quillmap = await loadQuillmap();

// How far a laid-out text may reach past the box the library estimates for it: the estimate
// takes one advance per character for the generic family, where the browser uses a real font.
const textSlack = (box) => 2 + 0.25 * Math.max(box.maxX - box.minX, box.maxY - box.minY);
const CENTRE_TOLERANCE = 0.5;

// In the page: every state's path alone, every text and the whole path data, as boxes in the
// document's coordinates (a text's rotation included).
function measure(text) {
  const inspected = globalThis.quillmap.inspect(text);
  if (inspected.error) return { error: inspected.error.message };
  const holder = document.createElement('div');
  holder.innerHTML = inspected.svg;
  document.body.replaceChildren(holder);
  const root = holder.firstElementChild;
  const boxOf = (element) => {
    const b = element.getBBox();
    const matrix = element.transform?.baseVal.consolidate()?.matrix;
    const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
      .map(([x, y]) => (matrix ? [matrix.a * x + matrix.c * y + matrix.e, matrix.b * x + matrix.d * y + matrix.f] : [x, y]));
    const xs = corners.map(([x]) => x);
    const ys = corners.map(([, y]) => y);
    return { minX: Math.min(...xs), minY: Math.min(...ys), maxX: Math.max(...xs), maxY: Math.max(...ys) };
  };
  const d = root.querySelector(':scope > path').getAttribute('d');
  const drawAlone = (run) => {
    const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
    path.setAttribute('d', d.slice(run.begin, run.end));
    root.appendChild(path);
    const box = boxOf(path);
    path.remove();
    return box;
  };
  const children = [...root.children];
  const { map } = inspected;
  const mapped = [...map.states, ...map.transitions, map.start].flatMap((item) => item.texts)
    .concat(map.texts.map((entry) => entry.index));
  return {
    map,
    warnings: inspected.warnings.map((warning) => warning.kind),
    stateBoxes: map.states.map((state) => drawAlone(state.path)),
    notTexts: mapped.filter((index) => children[index]?.localName !== 'text'),
    pathBox: boxOf(root.querySelector(':scope > path')),
    // An empty label draws nothing, and its box is an empty one at the origin.
    textBoxes: children.filter((child) => child.localName === 'text' && child.textContent !== '')
      .map(boxOf),
  };
}

const centre = (box) => ({ x: (box.minX + box.maxX) / 2, y: (box.minY + box.maxY) / 2 });
const outside = (box, area, slack) => box.minX < area.minX - slack || box.minY < area.minY - slack
  || box.maxX > area.maxX + slack || box.maxY > area.maxY + slack;

test('the map agrees with the document as the browser lays it out',
  { skip: missing ?? false, timeout: 300_000 }, async () => {
    const { server, origin } = await serveFolder(packageDir);
    const browser = await launchChromium();
    try {
      const page = await openPage(browser);
      // Any page of the package's origin will do to load the module from; it has no icon.
      await page.route('**/favicon.ico', (route) => route.fulfill({ status: 204 }));
      await page.goto(`${origin}/README.md`);
      await page.evaluate(async () => {
        const { createQuillmap } = await import('/quillmap.js');
        globalThis.quillmap = await createQuillmap();
      });
      for (const { name, text } of [...examples, ...faulty]) {
        const seen = await page.evaluate(measure, text);
        assert.equal(seen.error, undefined, name);
        const { map } = seen;
        for (const [i, state] of map.states.entries()) {
          const drawn = centre(seen.stateBoxes[i]);
          assert.ok(Math.abs(drawn.x - state.centre.x) <= CENTRE_TOLERANCE
            && Math.abs(drawn.y - state.centre.y) <= CENTRE_TOLERANCE,
          `${name}: state ${state.name} is drawn about (${drawn.x}, ${drawn.y}), mapped at (${state.centre.x}, ${state.centre.y})`);
        }
        assert.deepEqual(seen.notTexts, [], `${name}: mapped text indices that name no <text>`);
        assert.equal(outside(seen.pathBox, map.extent, CENTRE_TOLERANCE), false,
          `${name}: the path data ${JSON.stringify(seen.pathBox)} leaves the extent ${JSON.stringify(map.extent)}`);
        for (const box of seen.textBoxes) {
          assert.equal(outside(box, map.extent, textSlack(box)), false,
            `${name}: a text ${JSON.stringify(box)} leaves the extent ${JSON.stringify(map.extent)}`);
        }
        // Clipped when some box clearly leaves the view box, not when every one is clearly in;
        // a text within its estimate's error of the edge may go either way.
        const view = { minX: map.viewBox.x, minY: map.viewBox.y,
                       maxX: map.viewBox.x + map.viewBox.width, maxY: map.viewBox.y + map.viewBox.height };
        const boxes = [{ box: seen.pathBox, slack: CENTRE_TOLERANCE },
                       ...seen.textBoxes.map((box) => ({ box, slack: textSlack(box) }))];
        const clipped = seen.warnings.includes('clipped');
        if (boxes.some(({ box, slack }) => outside(box, view, slack))) {
          assert.ok(clipped, `${name}: something leaves the view box, and no clipped warning`);
        } else if (boxes.every(({ box, slack }) => !outside(box, view, -slack))) {
          assert.ok(!clipped, `${name}: everything is in the view box, and yet a clipped warning`);
        }
      }
      assert.deepEqual(page.consoleErrors, []);
    } finally {
      await browser.close();
      server.close();
    }
  });
