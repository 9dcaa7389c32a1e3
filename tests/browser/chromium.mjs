// Starts Debian's chromium under playwright-core, for the page checks, the playground tests and
// the gallery script. The browser is the one on the PATH (or $QUILLMAP_CHROMIUM); playwright-core
// is the one pinned in this folder (npm ci --prefix tests/browser). Each launch gets a fresh
// profile, and the browser is kept off the network: everything it loads is served on loopback.

import { accessSync, constants, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { delimiter, extname, join, normalize } from 'node:path';

const contentTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                       '.wasm': 'application/wasm', '.json': 'application/json',
                       '.svg': 'image/svg+xml', '.md': 'text/plain' };

// The browser to use: $QUILLMAP_CHROMIUM, else chromium on the PATH; undefined when none.
export function findChromium() {
  const candidates = [];
  if (process.env.QUILLMAP_CHROMIUM) candidates.push(process.env.QUILLMAP_CHROMIUM);
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    if (folder) candidates.push(join(folder, 'chromium'));
  }
  return candidates.find((file) => {
    try {
      accessSync(file, constants.X_OK);
      return true;
    } catch {
      return false;
    }
  });
}

// Why the browser cannot be had here, or null when it can. With CI=true a missing browser or
// driver is a failure of the run, not a reason to skip.
export async function missingBrowser() {
  if (!findChromium()) {
    return 'no chromium (apt-get install chromium, or set QUILLMAP_CHROMIUM)';
  }
  try {
    await import('playwright-core');
  } catch {
    return 'no playwright-core (npm ci --prefix tests/browser)';
  }
  return null;
}

export const mustRun = () => process.env.CI === 'true';

// A headless chromium with a fresh profile of its own (launch() gives every context a new
// one). The sandbox refuses to start as root; anyone else keeps it.
export async function launchChromium() {
  const { chromium } = await import('playwright-core');
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run', '--hide-scrollbars'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: findChromium(), headless: true, args,
                           chromiumSandbox: process.getuid?.() !== 0 });
}

// A page of its own in `browser` that records every console error and uncaught exception.
export async function openPage(browser, options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  page.consoleErrors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => page.consoleErrors.push(String(error?.stack ?? error)));
  return page;
}

// A static server for the files under `folder`, on a free loopback port: { server, origin }.
export function serveFolder(folder) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname));
    const file = join(folder, path.endsWith('/') ? `${path}index.html` : path);
    try {
      const bytes = readFileSync(file);
      response.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      response.end(bytes);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, origin: `http://127.0.0.1:${server.address().port}` });
  }));
}
