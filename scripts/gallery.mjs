// Draws every machine in examples/ to examples/NAME.svg with quillmap, and takes a picture of
// each, shown inline in a page by headless Chromium, to examples/NAME.png.
//
//   node scripts/gallery.mjs [--quillmap BUILT_PROGRAM] [--scale PIXELS_PER_UNIT]
//
// The program defaults to build/release/quillmap; the scale to 2.

import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { findChromium, pageFor, screenshot, windowFor } from './browser_page.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const quillmap = resolve(option('--quillmap', join(root, 'build', 'release', 'quillmap')));
const scale = Number(option('--scale', '2'));

if (!existsSync(quillmap)) {
  console.error(`no program at ${quillmap}: build it first (see the README) or pass --quillmap`);
  process.exit(1);
}
const chromium = findChromium();
if (!chromium) {
  console.error('no chromium found: install it (apt-get install chromium) or set QUILLMAP_CHROMIUM');
  process.exit(1);
}

const examples = join(root, 'examples');
for (const name of readdirSync(examples).filter((n) => n.endsWith('.json')).sort()) {
  const base = name.slice(0, -'.json'.length);
  const svg = join(examples, `${base}.svg`);
  const png = join(examples, `${base}.png`);
  const run = spawnSync(quillmap, ['--input', join(examples, name), '--output', svg],
                        { encoding: 'utf8' });
  if (run.status !== 0) {
    console.error(`quillmap failed on ${name} (status ${run.status}): ${run.stderr}`);
    process.exit(1);
  }
  const document = readFileSync(svg, 'utf8');
  const size = windowFor(document, scale);
  screenshot(chromium, pageFor(document), size, png);
  console.log(`examples/${base}.svg, examples/${base}.png (${size.width}x${size.height})`);
}
