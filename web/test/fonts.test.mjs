// What the playground shows is what its files hold, in headless Chromium: a state's name is set
// in the same face in the display and in the downloaded SVG opened on its own, the PNG is that
// file's picture, and "Whole picture", on from the start, widens the shown view box, which the
// downloads and the copy follow.
// Without a browser the tests are skipped, except in CI (CI=true).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { loadQuillmap, packageDir, scratchDir } from './support.mjs';

const work = scratchDir();
const quillmap = await loadQuillmap();
const { inlineSvg } = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);

// An arc that bows out of the top of the picture.
const cutOff = JSON.stringify({
  states: [['idle', null, 'busy'], [null, 'done']], accept: ['done'], start: 'idle',
  transitions: [{ type: 'straight', from: 'idle', to: 'busy', label: 'go' },
                { type: 'arc', from: 'busy', to: 'idle', label: 'stop', sweep: 'anti-clockwise' }],
});

const skip = await browserSkip();

describe('the playground\'s display and its files', { skip, timeout: 300_000 }, () => {
  let browser, origin;
  withBrowser((started, served) => {
    browser = started;
    origin = served;
  });

  async function open() {
    const page = await openPage(browser, { viewport: { width: 1400, height: 900 }, acceptDownloads: true });
    await page.goto(`${origin}/playground/`);
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
    await page.waitForSelector('#diagram svg');
    return page;
  }

  // Runs `action` in the page and waits for the drawing it causes.
  const drawing = (page, action) => page.evaluate((action) => new Promise((resolve) => {
    document.getElementById('diagram').addEventListener('quillmap:drawn', () => resolve(), { once: true });
    if (action.text !== undefined) {
      const spec = document.getElementById('spec');
      spec.value = action.text;
      spec.dispatchEvent(new Event('input'));
    } else {
      document.getElementById('fit').click();
    }
  }), action);

  async function download(page, button, name) {
    const [file] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    const path = join(work, name);
    await file.saveAs(path);
    return path;
  }

  test('a state\'s name is set in one face in the display, the SVG file and the PNG', async () => {
    const page = await open();
    const shown = await page.evaluate(() => ({
      name: getComputedStyle(document.querySelector('#diagram svg text.state')).fontFamily,
      page: getComputedStyle(document.body).fontFamily,
    }));
    // Not the page's own face, which the display took before.
    assert.notEqual(shown.name, shown.page);

    const svgFile = await download(page, '#download-svg', 'shown.svg');
    const viewer = await openPage(browser);
    await viewer.goto(pathToFileURL(svgFile).href);
    const alone = await viewer.evaluate(() => ({
      root: document.documentElement instanceof SVGSVGElement,
      name: getComputedStyle(document.querySelector('text.state')).fontFamily,
    }));
    assert.deepEqual(alone, { root: true, name: shown.name });

    // The PNG is the SVG file's picture at two pixels a unit, over white.
    const png = readFileSync(await download(page, '#download-png', 'shown.png'));
    const same = await viewer.evaluate(async ({ png, svg }) => {
      const pixels = async (blob) => {
        const bitmap = await createImageBitmap(blob);
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      };
      const fromPng = await pixels(new Blob([new Uint8Array(png)]));
      const image = new Image();
      image.src = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
      await image.decode();
      const [, , width, height] = /viewBox="([^"]*)"/.exec(svg)[1].split(' ').map(Number);
      const canvas = new OffscreenCanvas(Math.round(width * 2), Math.round(height * 2));
      const context = canvas.getContext('2d');
      context.fillStyle = 'white';
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.drawImage(image, 0, 0, canvas.width, canvas.height);
      const fromSvg = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let differ = 0;
      for (let i = 0; i < fromPng.length; ++i) if (fromPng[i] !== fromSvg[i]) ++differ;
      return { sameSize: fromPng.length === fromSvg.length, differ };
    }, { png: [...png], svg: readFileSync(svgFile, 'utf8') });
    assert.deepEqual(same, { sameSize: true, differ: 0 });
    assert.deepEqual(page.consoleErrors, []);
  });

  test('"Whole picture" starts on; what is shown, downloaded and copied follows it', async () => {
    const page = await open();
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    const viewBox = () => page.getAttribute('#diagram svg', 'viewBox');
    const kinds = () => page.$$eval('#warnings .kind', (found) => found.map((kind) => kind.textContent));
    const copied = async () => {
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      await page.click('#copy-inline');
      await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Copied'));
      return page.evaluate(() => navigator.clipboard.readText());
    };
    const pngSize = async (name) => {
      const png = readFileSync(await download(page, '#download-png', name));
      return [png.readUInt32BE(16), png.readUInt32BE(20)];
    };
    const drawn = { true: quillmap.inspect(cutOff, { fit: true }), false: quillmap.inspect(cutOff) };
    const attribute = (svg) => /^<svg viewBox="([^"]*)"/.exec(svg)[1];
    assert.notEqual(attribute(drawn.true.svg), attribute(drawn.false.svg));

    assert.equal(await page.isChecked('#fit'), true);
    await drawing(page, { text: cutOff });
    for (const fit of [true, false, true]) {
      if (fit !== await page.isChecked('#fit')) await drawing(page, { fit });
      const { svg, map } = drawn[fit];
      assert.equal(await viewBox(), attribute(svg), `fit ${fit}`);
      assert.equal((await kinds()).some((kind) => kind.includes('clipped')), !fit, `fit ${fit}`);
      assert.equal(readFileSync(await download(page, '#download-svg', `${fit}.svg`), 'utf8'),
                   quillmap.standalone(svg), `fit ${fit}`);
      const [, , width, height] = attribute(svg).split(' ').map(Number);
      assert.deepEqual(await pngSize(`${fit}.png`), [Math.round(width * 2), Math.round(height * 2)], `fit ${fit}`);
      assert.equal(await copied(), inlineSvg(svg, map), `fit ${fit}`);
    }
    assert.deepEqual(page.consoleErrors, []);
  });
});
