// What the playground's browser tests share: whether they can run here, and chromium with the
// package folder served on loopback for the length of a suite.

import { after, before } from 'node:test';

import { launchChromium, missingBrowser, mustRun, openPage, serveFolder } from '../../tests/browser/chromium.mjs';
import { packageDir } from './support.mjs';

// Why the browser tests skip here (a text for node:test's `skip`), or false when they run. With
// CI=true a missing browser or driver fails the run instead.
export async function browserSkip() {
  const missing = await missingBrowser();
  if (missing && mustRun()) throw new Error(`CI=true, and ${missing}`);
  return missing ?? false;
}

// Starts chromium and serves the package before the suite's tests, handing both to
// `ready(browser, origin)`, and stops them after the suite.
export function withBrowser(ready) {
  let browser;
  let server;
  before(async () => {
    let origin;
    ({ server, origin } = await serveFolder(packageDir));
    browser = await launchChromium();
    ready(browser, origin);
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });
}

// Opens `url` (the playground) in a new page of `browser` and waits until it is ready, keeping
// in `window.drawnText` the editor's text at each drawing, for drawnBy.
export async function openPlayground(browser, url, { viewport, permissions } = {}) {
  const page = await openPage(browser, { viewport });
  if (permissions) await page.context().grantPermissions(permissions, { origin: new URL(url).origin });
  await page.goto(url);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.evaluate(() => {
    document.getElementById('diagram').addEventListener('quillmap:drawn', () => {
      window.drawnText = document.getElementById('spec').value;
    });
  });
  return page;
}

// Runs `action` and waits until the page has drawn the text it leaves; returns that text.
export async function drawnBy(page, action) {
  await action();
  const text = await page.inputValue('#spec');
  await page.waitForFunction((text) => window.drawnText === text, text, { timeout: 20_000 });
  return text;
}
