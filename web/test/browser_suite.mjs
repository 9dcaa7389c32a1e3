// What the playground's browser tests share: whether they can run here, and chromium with the
// package folder served on loopback for the length of a suite.

import { after, before } from 'node:test';

import { launchChromium, missingBrowser, mustRun, serveFolder } from '../../tests/browser/chromium.mjs';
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
