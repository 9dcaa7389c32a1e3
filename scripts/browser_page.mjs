// Shows a quillmap document the way its users do, inline in an HTML page, and takes a
// screenshot of it with headless Chromium.

import { spawnSync } from 'node:child_process';
import { accessSync, constants, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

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

// The document's viewBox as numbers: { x, y, width, height }.
export function viewBoxOf(document) {
  const match = /^<svg viewBox="([^"]*)"/.exec(document);
  if (!match) throw new Error('the document does not begin with an <svg viewBox=...> element');
  const [x, y, width, height] = match[1].split(' ').map(Number);
  return { x, y, width, height };
}

// A page that holds the document inline and gives it the whole window. The document has no
// size of its own; with the window's proportions equal to its viewBox, one unit of the
// document is exactly `scale` pixels, with no letterboxing.
export function pageFor(document, { background = 'white' } = {}) {
  return '<!DOCTYPE html>\n<html><head><meta charset="utf-8"><style>' +
      `html, body { margin: 0; background: ${background}; } ` +
      'svg { display: block; width: 100vw; height: 100vh; }' +
      `</style></head><body>\n${document}\n</body></html>\n`;
}

// The window size, in pixels, in which `document` is shown at `scale` pixels per unit.
export function windowFor(document, scale) {
  const box = viewBoxOf(document);
  return { width: Math.round(box.width * scale), height: Math.round(box.height * scale) };
}

// Loads `html` in a fresh headless browser of the given window size and writes a PNG
// screenshot to `pngPath`. Throws with the browser's output when no screenshot appears.
export function screenshot(chromium, html, { width, height }, pngPath) {
  const work = mkdtempSync(join(tmpdir(), 'quillmap-page-'));
  try {
    const page = join(work, 'page.html');
    writeFileSync(page, html);
    rmSync(pngPath, { force: true });
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${join(work, 'profile')}`,
      '--hide-scrollbars', '--force-device-scale-factor=1',
      `--window-size=${width},${height}`, `--screenshot=${pngPath}`,
    ];
    // The sandbox refuses to start as root; anyone else keeps it.
    if (process.geteuid?.() === 0) args.push('--no-sandbox');
    args.push(`file://${page}`);
    const run = spawnSync(chromium, args, { encoding: 'utf8', timeout: 120_000 });
    if (run.error || !existsSync(pngPath)) {
      throw new Error(`${chromium} took no screenshot (${run.error ?? `status ${run.status}`}):\n` +
                      `${run.stdout}${run.stderr}`);
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
