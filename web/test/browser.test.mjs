// The package as a page uses it: headless Chromium loads the ES module over HTTP, renders an
// example, puts the document inline, and reads the standalone form as an SVG file. Without a
// browser the test is skipped, except in CI (CI=true), where the browser must be there.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';

import { findChromium } from '../../tests/browser/chromium.mjs';
import { packageDir, runProgram, scratchDir, sourceDir } from './support.mjs';

const example = join(sourceDir, 'examples', 'vending_machine.json');
const contentTypes = { '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json' };

// The page reports what it saw to the server, which hands it to the test.
const page = `<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><script type="module">
const report = (body) => fetch('/result', { method: 'POST', body: JSON.stringify(body) });
try {
  const { createQuillmap } = await import('/quillmap/quillmap.js');
  const quillmap = await createQuillmap();
  const result = quillmap.render(await (await fetch('/machine.json')).text());
  document.body.innerHTML = result.svg;
  const inline = document.body.firstElementChild;
  const file = new DOMParser().parseFromString(quillmap.standalone(result.svg), 'image/svg+xml');
  await report({
    version: quillmap.version,
    svg: result.svg,
    inline: { isSvg: inline instanceof SVGSVGElement, texts: inline.querySelectorAll('text').length,
              width: inline.getBBox().width },
    file: { namespace: file.documentElement.namespaceURI,
            errors: file.getElementsByTagName('parsererror').length },
    failure: quillmap.render(new Uint8Array([0x7b])).error,
  });
} catch (error) {
  await report({ thrown: String(error?.stack ?? error) });
}
</script></body></html>
`;

// The browser's helper processes may still be writing to the profile for a moment after the
// browser itself has ended; what is left then goes when this process ends.
function removeProfile(profile) {
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 100 });
  } catch {
    process.on('exit', () => {
      try {
        rmSync(profile, { recursive: true, force: true });
      } catch {
        // Only a temporary folder is left behind.
      }
    });
  }
}

function serve(onResult) {
  const server = createServer((request, response) => {
    if (request.method === 'POST' && request.url === '/result') {
      let body = '';
      request.on('data', (chunk) => { body += chunk; });
      request.on('end', () => {
        response.end();
        onResult(JSON.parse(body));
      });
      return;
    }
    let file = null;
    if (request.url === '/') file = { type: 'text/html', bytes: page };
    if (request.url === '/machine.json') file = { type: 'application/json', bytes: readFileSync(example) };
    const packaged = /^\/quillmap\/([\w.]+)$/.exec(request.url);
    if (packaged) {
      const name = basename(packaged[1]);
      try {
        file = { type: contentTypes[name.slice(name.lastIndexOf('.'))],
                 bytes: readFileSync(join(packageDir, name)) };
      } catch {
        file = null;
      }
    }
    if (file === null) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': file.type }).end(file.bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

test('a page loads the package, renders the program\'s document and shows it', async (t) => {
  const chromium = findChromium();
  if (!chromium) {
    assert.notEqual(process.env.CI, 'true', 'CI=true, and no chromium');
    return t.skip('no chromium (apt-get install chromium, or set QUILLMAP_CHROMIUM)');
  }

  let resolveResult;
  const result = new Promise((resolve) => { resolveResult = resolve; });
  const server = await serve(resolveResult);
  const profile = mkdtempSync(join(tmpdir(), 'quillmap-browser-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox refuses to start as root; anyone else keeps it.
  if (process.geteuid?.() === 0) args.push('--no-sandbox');
  args.push(`http://127.0.0.1:${server.address().port}/`);
  const browser = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let browserOutput = '';
  browser.stderr.on('data', (chunk) => { browserOutput += chunk; });
  const exited = new Promise((resolve) => browser.on('exit', resolve));
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no report from the page:\n${browserOutput}`)), 120_000);
  });
  try {
    const seen = await Promise.race([result, timeout,
      exited.then((code) => { throw new Error(`chromium ended (${code}):\n${browserOutput}`); })]);
    assert.equal(seen.thrown, undefined);
    const native = runProgram(example, scratchDir());
    assert.ok(Buffer.from(seen.svg).equals(native.document), 'the page got the program\'s document');
    const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
    assert.equal(seen.version, manifest.version);
    assert.equal(seen.inline.isSvg, true);
    assert.equal(seen.inline.texts, seen.svg.split('<text').length - 1);
    assert.ok(seen.inline.width > 0);
    assert.deepEqual(seen.file, { namespace: 'http://www.w3.org/2000/svg', errors: 0 });
    assert.equal(seen.failure.kind, 'specification');
  } finally {
    clearTimeout(timer);
    browser.kill();
    await exited;
    server.close();
    removeProfile(profile);
  }
});
