// Shows a quillmap document the way its users do, inline in an HTML page, and takes a
// screenshot of it with headless Chromium (chromium.mjs beside it starts the browser).

import { openPage } from './chromium.mjs';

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

// Shows `html` in a page of `browser` with a window of the given size and returns its
// screenshot as PNG bytes.
export async function screenshot(browser, html, { width, height }) {
  const page = await openPage(browser, { viewport: { width, height }, deviceScaleFactor: 1 });
  try {
    await page.setContent(html);
    return await page.screenshot();
  } finally {
    await page.context().close();
  }
}
