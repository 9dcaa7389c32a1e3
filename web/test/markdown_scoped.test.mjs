// Inline figures in someone else's page, in headless Chromium: the figures of quillmap-markdown
// (as the markdown-it function makes them too) and the playground's copied inline SVG style
// nothing but themselves, so the page's own SVG icon and elements that share a class name with
// the drawing keep the styles they have alone, and each figure looks as the program's document
// does on a page of its own. Without a browser or playwright-core the test is skipped, except in
// CI (CI=true), where both must be there.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { launchChromium, missingBrowser, mustRun, openPage } from '../../tests/browser/chromium.mjs';
import { loadQuillmap, packageDir, runProgram, scratchDir, sourceDir } from './support.mjs';

const { inlineSvg } = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);
const quillmap = await loadQuillmap();
const work = scratchDir();
const example = (name) => join(sourceDir, 'examples', `${name}.json`);

// The page's own things: an icon drawn with presentation attributes, which any style sheet
// rule for path or text overrides, and HTML that carries the drawing's class names.
const foreign = '<svg id="icon" viewBox="0 0 10 10" width="40" height="40">' +
  '<path d="M1 1h8v8h-8z" fill="red" stroke="green" stroke-linecap="butt"/>' +
  '<text x="1" y="9" font-size="3" text-anchor="start">i</text></svg>' +
  '<p id="note" class="state final">A note</p><span id="aside" class="self-arrow">aside</span>';

// The computed styles that the drawing's style sheet sets, of every path and text under
// `selector`, and of the page's own elements.
function stylesUnder(selector) {
  const names = ['fill', 'stroke', 'stroke-linecap', 'font-size', 'font-weight', 'text-anchor',
                 'dominant-baseline'];
  return Array.from(document.querySelectorAll(selector), (element) => {
    const style = getComputedStyle(element);
    return Object.fromEntries([['tag', element.tagName], ...names.map((name) => [name, style.getPropertyValue(name)])]);
  });
}

test('inline figures style only themselves, and look as the program\'s document does alone', async (t) => {
  const missing = await missingBrowser();
  if (missing) {
    if (mustRun()) assert.fail(missing);
    return t.skip(missing);
  }
  // Two blocks of one page through quillmap-markdown, and the playground's copy of a third.
  const markdown = join(work, 'page.md');
  const fence = (name) => `\`\`\`quillmap\n${readFileSync(example(name), 'utf8')}\`\`\`\n`;
  writeFileSync(markdown, `${fence('turnstile')}\n${fence('traffic_light')}`);
  const run = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'), markdown]);
  assert.equal(run.status, 0, run.stderr.toString());
  const figures = run.stdout.toString().split('\n').filter((line) => line !== '');
  assert.equal(figures.length, 2);
  const workerSvg = runProgram(example('worker'), work).document.toString('utf8');
  const copied = inlineSvg(workerSvg, quillmap.inspect(readFileSync(example('worker'))).map);
  const diagrams = [...figures, copied];

  const browser = await launchChromium();
  try {
    const page = await openPage(browser);
    const stylesOn = async (html, selector) => {
      await page.setContent(`<!DOCTYPE html><html><body>${html}</body></html>`);
      return page.evaluate(`(${stylesUnder})(${JSON.stringify(selector)})`);
    };
    const own = '#icon path, #icon text, #note, #aside';
    const alone = await stylesOn(foreign, own);
    assert.equal(alone[0].fill, 'rgb(255, 0, 0)');
    assert.deepEqual(await stylesOn(`${diagrams[0]}${foreign}${diagrams.slice(1).join('')}`, own), alone);

    // The ids: one each, none shared.
    const ids = await page.evaluate(() => Array.from(document.querySelectorAll('[id]'), (e) => e.id));
    assert.equal(new Set(ids).size, ids.length, ids.join(' '));
    const roots = await page.evaluate(() => Array.from(document.querySelectorAll('svg[role="img"]'), (e) => e.id));
    assert.equal(roots.length, 3);

    // Each figure's paths and texts, against the program's document as the only thing on a page.
    const documents = [example('turnstile'), example('traffic_light'), example('worker')]
      .map((path) => runProgram(path, work).document.toString('utf8'));
    for (const [index, id] of roots.entries()) {
      const shown = await stylesOn(`${diagrams[0]}${foreign}${diagrams.slice(1).join('')}`,
        `#${id} path, #${id} text`);
      const byItself = await stylesOn(documents[index], 'svg path, svg text');
      assert.ok(shown.length > 3);
      assert.deepEqual(shown, byItself, id);
    }
    assert.deepEqual(page.consoleErrors, []);
  } finally {
    await browser.close();
  }
});

// A figure's size in a page: a state's name, set x-large (24 units of the view box), comes out
// at the size of the page's text, whatever that is, until the figure would be wider than its
// column, which then holds it.
test('a figure\'s state names are the size of the page\'s text, and it is never wider than its column', async (t) => {
  const missing = await missingBrowser();
  if (missing) {
    if (mustRun()) assert.fail(missing);
    return t.skip(missing);
  }
  const wide = JSON.stringify({ states: [Array.from({ length: 20 }, (_, i) => `s${i}`)], accept: [],
                                start: 's0', transitions: [] });
  const markdown = join(work, 'sizes.md');
  writeFileSync(markdown, `\`\`\`quillmap\n${readFileSync(example('turnstile'), 'utf8')}\`\`\`\n\n\`\`\`quillmap\n${wide}\n\`\`\`\n`);
  const run = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'), markdown]);
  assert.equal(run.status, 0, run.stderr.toString());

  const browser = await launchChromium();
  try {
    const page = await openPage(browser, { viewport: { width: 1200, height: 800 } });
    for (const text of [16, 21]) {
      await page.setContent(`<!DOCTYPE html><html><body style="font-size:${text}px">` +
        `<main style="width:40em">${run.stdout}</main></body></html>`);
      const [small, large] = await page.evaluate(() => Array.from(document.querySelectorAll('figure'), (figure) => {
        const svg = figure.querySelector('svg');
        const name = svg.querySelector('text.state');
        const box = svg.getBoundingClientRect();
        const [, , width, height] = svg.getAttribute('viewBox').split(' ').map(Number);
        return {
          name: parseFloat(getComputedStyle(name).fontSize) * name.getScreenCTM().a,
          width: box.width, column: figure.clientWidth,
          proportions: [box.height / box.width, height / width],
        };
      }));
      assert.ok(Math.abs(small.name - text) < 0.05, `${text}px text, names of ${small.name}px`);
      assert.ok(small.width < small.column, `${small.width} in ${small.column}`);
      assert.ok(Math.abs(large.width - large.column) < 0.5, `${large.width} in ${large.column}`);
      assert.ok(large.name < text / 2, `${text}px text, names of ${large.name}px in the column`);
      for (const { proportions: [shown, drawn] } of [small, large]) assert.ok(Math.abs(shown - drawn) < 0.01);
    }
    assert.deepEqual(page.consoleErrors, []);
  } finally {
    await browser.close();
  }
});
