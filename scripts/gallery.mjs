// Draws every machine in examples/ to examples/NAME.svg with quillmap, takes a picture of
// each, shown inline in a page by headless Chromium, to examples/NAME.png, rewrites the
// gallery of examples/README.md (between its two markers) to show each picture beside its file, and
// takes a picture of the playground (served from the WebAssembly package) to
// docs/playground.png.
//
//   node scripts/gallery.mjs [--quillmap BUILT_PROGRAM] [--scale PIXELS_PER_UNIT]
//                            [--package PACKAGE_FOLDER]
//
// The program defaults to build/program/quillmap (the README's set-up builds it), the scale to 2, the package to
// build/wasm/package (cmake --workflow --preset wasm). Chromium is driven by playwright-core
// (npm ci --prefix tests/browser).

import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// The browser driver and the page helpers are shared with the page check; they live beside the
// npm package that pins playwright-core, which only resolves from there.
import { launchChromium, missingBrowser, openPage, serveFolder } from '../tests/browser/chromium.mjs';
import { pageFor, screenshot, windowFor } from '../tests/browser/page.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at >= 0 ? process.argv[at + 1] : fallback;
};
const quillmap = resolve(option('--quillmap', join(root, 'build', 'program', 'quillmap')));
const scale = Number(option('--scale', '2'));
const packageDir = resolve(option('--package', join(root, 'build', 'wasm', 'package')));

if (!existsSync(quillmap)) {
  console.error(`no program at ${quillmap}: build it first (see the README) or pass --quillmap`);
  process.exit(1);
}
if (!existsSync(join(packageDir, 'playground', 'index.html'))) {
  console.error(`no playground in ${packageDir}: build it (cmake --workflow --preset wasm) or pass --package`);
  process.exit(1);
}
const missing = await missingBrowser();
if (missing) {
  console.error(missing);
  process.exit(1);
}
const browser = await launchChromium();

const examples = join(root, 'examples');
const entries = [];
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
  writeFileSync(png, await screenshot(browser, pageFor(document), size));
  console.log(`examples/${base}.svg, examples/${base}.png (${size.width}x${size.height})`);
  entries.push({ name, base, width: size.width / scale,
                 text: readFileSync(join(examples, name), 'utf8').trimEnd() });
}

// The playground as it opens, with the worked example.
{
  const { server, origin } = await serveFolder(packageDir);
  const page = await openPage(browser, { viewport: { width: 1200, height: 640 }, deviceScaleFactor: 1 });
  await page.goto(`${origin}/playground/`);
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true');
  await page.waitForSelector('#diagram svg');
  writeFileSync(join(root, 'docs', 'playground.png'), await page.screenshot());
  await page.context().close();
  server.close();
  console.log('docs/playground.png (1200x640)');
}
await browser.close();

// Each example as a row: its file on the left, its picture (at one pixel per unit) on the right.
const START = '<!-- gallery: written by scripts/gallery.mjs -->';
const END = '<!-- end of gallery -->';
const rows = entries.map(({ name, base, width, text }) => [
  `<tr><td colspan="2"><b>examples/${name}</b></td></tr>`,
  '<tr><td>', '', '```json', text, '```', '', '</td>',
  `<td><img src="${base}.png" width="${width}" alt="The diagram drawn from examples/${name}"></td></tr>`,
].join('\n'));
const readmePath = join(examples, 'README.md');
const readme = readFileSync(readmePath, 'utf8');
const from = readme.indexOf(START), to = readme.indexOf(END);
if (from < 0 || to < from) {
  console.log('examples/README.md has no gallery markers; left as it is');
} else {
  const block = `${START}\n<table>\n${rows.join('\n')}\n</table>\n`;
  writeFileSync(readmePath, readme.slice(0, from) + block + readme.slice(to));
  console.log('examples/README.md: gallery rewritten');
}
