// Shows a few examples inline in a page in headless Chromium and checks what it draws: every
// state's circle (and the inner ring of an accepting state) is where the grid puts it, read
// from the document's one path with isPointInStroke, each name's text is centred on its state
// (getBBox), the viewBox is what the grid and the loops ask for, and, in a screenshot,
// everything away from the states and the transitions is white, painted by the document itself
// over a grey page.
//
//   node tests/browser/browser_check.mjs --quillmap BUILT_PROGRAM
//
// Exit status 0 when every check holds, 1 when one fails, 77 (skipped) without a browser or
// playwright-core (npm ci --prefix tests/browser); with CI=true a missing one fails.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium, missingBrowser, mustRun, openPage } from './chromium.mjs';
import { pageFor, viewBoxOf, windowFor } from './page.mjs';

const EXAMPLES = ['turnstile.json', 'traffic_light.json', 'vending_machine.json'];
const SCALE = 2;  // pixels per unit of the document

// The layout, in drawing units: cell (i, j) at ((j + 1) * 32, i * 32), radius 8, loops
// reaching 13 from the centre; the document is the drawing scaled by 5 about (-8, -8), so a
// drawing unit is 5 document units, plus a margin of 8 document units around the bounds.
const PITCH = 32;
const RADIUS = 8;
const INNER_RADIUS = 7;
const LOOP_EXTENT = 13;
const toDocument = (v) => 5 * (v + 8) - 8;
const MARGIN = 8;

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const at = process.argv.indexOf('--quillmap');
if (at < 0) {
  console.error('usage: node tests/browser/browser_check.mjs --quillmap BUILT_PROGRAM');
  process.exit(1);
}
const quillmap = resolve(process.argv[at + 1]);
const missing = await missingBrowser();
if (missing) {
  if (mustRun()) {
    console.log(`CI=true, and ${missing}`);
    process.exit(1);
  }
  console.log(`skipped: ${missing}`);
  process.exit(77);
}

// What the grid says: every named cell, the position each name ends up with, and the
// transitions as plain records.
function layoutOf(machine) {
  const [states, accept, start, transitions] = Array.isArray(machine) ? machine
      : [machine.states, machine.accept, machine.start, machine.transitions];
  const cells = [];
  const positions = new Map();
  states.forEach((row, i) => row.forEach((name, j) => {
    if (name === null) return;
    const cell = { name, x: (j + 1) * PITCH, y: i * PITCH, accepting: accept.includes(name) };
    cells.push(cell);
    positions.set(name, cell);
  }));
  const fields = { straight: ['from', 'to', 'label'], arc: ['from', 'to', 'label', 'sweep'],
                   'self-arc': ['state', 'label', 'position'] };
  const records = transitions.map((t) => Array.isArray(t)
      ? Object.fromEntries([['type', t[0]], ...fields[t[0]].map((key, k) => [key, t[k + 1]])])
      : t);
  return { cells, positions, start, transitions: records };
}

function expectedViewBox({ cells, positions, transitions }) {
  let minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (const { x, y } of cells) {
    minX = Math.min(minX, x - RADIUS); maxX = Math.max(maxX, x + RADIUS);
    minY = Math.min(minY, y - RADIUS); maxY = Math.max(maxY, y + RADIUS);
  }
  for (const t of transitions.filter((t) => t.type === 'self-arc')) {
    const { y } = positions.get(t.state);
    const where = typeof t.position === 'string' ? t.position : Object.keys(t.position)[0];
    if (where === 'top') minY = Math.min(minY, y - LOOP_EXTENT);
    else maxY = Math.max(maxY, y + LOOP_EXTENT);
  }
  return {
    x: toDocument(minX) - MARGIN, y: toDocument(minY) - MARGIN,
    width: toDocument(maxX) - toDocument(minX) + 2 * MARGIN,
    height: toDocument(maxY) - toDocument(minY) + 2 * MARGIN,
  };
}

// Distance from p to the segment a-b, all in drawing units.
function segmentDistance(p, a, b) {
  const dx = b.x - a.x, dy = b.y - a.y;
  const length2 = dx * dx + dy * dy;
  const t = length2 === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Reads the drawing from the page: for each cell, in how many of 16 directions the document's
// one path has its stroke at the circle's radius, at the inner ring's and at the centre, and
// the centre of the text that names it; then the page's pixels, from a screenshot decoded by
// the browser itself.
async function readPage(page, cells) {
  return page.evaluate((cells) => {
    const svg = document.querySelector('svg');
    const paths = svg.querySelectorAll('path');
    const onStroke = (x, y) => paths[0].isPointInStroke(new DOMPoint(x, y));
    const ring = ({ x, y }, radius) => Array.from({ length: 16 }, (_, k) => (k * Math.PI) / 8)
        .filter((angle) => onStroke(x + radius * Math.cos(angle), y + radius * Math.sin(angle))).length;
    return {
      paths: paths.length,
      cells: cells.map((cell) => {
        const text = [...svg.querySelectorAll('text')].find((t) => t.textContent === cell.name);
        const box = text?.getBBox();
        return { outer: ring(cell, cell.radius), inner: ring(cell, cell.innerRadius),
                 centre: onStroke(cell.x, cell.y),
                 label: box ? { x: box.x + box.width / 2, y: box.y + box.height / 2 } : null };
      }),
    };
  }, cells);
}

async function pixelsOf(page, png) {
  const { width, height, data } = await page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let binary = '';
    for (let i = 0; i < rgba.length; i += 0x8000) {
      binary += String.fromCharCode(...rgba.subarray(i, i + 0x8000));
    }
    return { width: bitmap.width, height: bitmap.height, data: btoa(binary) };
  }, png.toString('base64'));
  const rgba = Buffer.from(data, 'base64');
  return { width, height, rgb: (x, y) => [...rgba.subarray(4 * (y * width + x), 4 * (y * width + x) + 3)] };
}

async function check(browser, name, work) {
  const failures = [];
  const machine = JSON.parse(readFileSync(join(root, 'examples', name), 'utf8'));
  const layout = layoutOf(machine);
  const run = spawnSync(quillmap, ['--input', join(root, 'examples', name)], { encoding: 'utf8' });
  if (run.status !== 0) return [`quillmap exits ${run.status}: ${run.stderr.trim()}`];
  const document = run.stdout.replace(/\n$/, '');

  const box = viewBoxOf(document);
  const expected = expectedViewBox(layout);
  if (JSON.stringify(box) !== JSON.stringify(expected)) {
    failures.push(`viewBox ${JSON.stringify(box)}, expected ${JSON.stringify(expected)}`);
  }

  const page = await openPage(browser, { viewport: windowFor(document, SCALE), deviceScaleFactor: 1 });
  await page.setContent(pageFor(document, { background: '#808080' }));
  const cells = layout.cells.map((cell) => ({
    name: cell.name, x: toDocument(cell.x), y: toDocument(cell.y),
    radius: 5 * RADIUS, innerRadius: 5 * INNER_RADIUS,
  }));
  const seen = await readPage(page, cells);
  if (seen.paths !== 1) failures.push(`the document has ${seen.paths} paths, not one`);
  layout.cells.forEach((cell, k) => {
    const { outer, inner, centre, label } = seen.cells[k];
    const { x, y } = cells[k];
    if (outer !== 16) failures.push(`"${cell.name}": its circle shows in ${outer} of 16 directions`);
    if (cell.accepting && inner !== 16) {
      failures.push(`"${cell.name}" accepts, but its inner ring shows in ${inner} of 16 directions`);
    }
    if (!cell.accepting && inner > 4) {
      failures.push(`"${cell.name}" does not accept, but has an inner ring (${inner} of 16)`);
    }
    if (centre) failures.push(`"${cell.name}": a line crosses its centre`);
    if (!label) failures.push(`"${cell.name}": no text names it`);
    else if (Math.abs(label.x - x) > 2 || Math.abs(label.y - y) > 4) {
      failures.push(`"${cell.name}" is named at (${label.x}, ${label.y}), not at its centre (${x}, ${y})`);
    }
  });

  const png = await page.screenshot({ fullPage: false });
  const image = await pixelsOf(page, png);
  await page.context().close();

  // Where ink may be: around each state (its circle, name and loops), along each straight
  // transition and the start arrow (labels sit just beside the line), and along each arc, which
  // bows away from the line between the centres by about a quarter of their distance at most.
  // Everything else must be white.
  const origin = { x: 0, y: 0 };
  const segments = layout.transitions.filter((t) => t.type !== 'self-arc').map((t) => {
    const a = layout.positions.get(t.from), b = layout.positions.get(t.to);
    return [a, b, t.type === 'arc' ? 8 + Math.hypot(b.x - a.x, b.y - a.y) / 4 : 6];
  });
  segments.push([origin, layout.positions.get(layout.start), 6]);
  let blank = 0, stained = 0, firstStain;
  for (let py = 0; py < image.height; ++py) {
    for (let px = 0; px < image.width; ++px) {
      const p = { x: ((expected.x + (px + 0.5) / SCALE) + 8) / 5 - 8,
                  y: ((expected.y + (py + 0.5) / SCALE) + 8) / 5 - 8 };
      const near = layout.cells.some((c) => Math.hypot(p.x - c.x, p.y - c.y) <= 14) ||
          segments.some(([a, b, width]) => segmentDistance(p, a, b) <= width);
      if (near) continue;
      ++blank;
      const colour = image.rgb(px, py);
      if (Math.min(...colour) < 250) {
        ++stained;
        firstStain ??= `(${px}, ${py}) is rgb(${colour.join(', ')})`;
      }
    }
  }
  if (blank < (image.width * image.height) / 10) {
    failures.push(`only ${blank} pixels lie away from the drawing; the check would say little`);
  }
  if (stained > 0) failures.push(`${stained} pixels away from the drawing are not white, first ${firstStain}`);
  if (failures.length > 0) {
    const kept = join(work, `${name}.png`);
    writeFileSync(kept, png);
    failures.push(`screenshot kept at ${kept}`);
  }
  return failures;
}

const work = mkdtempSync(join(tmpdir(), 'quillmap-browser-check-'));
const browser = await launchChromium();
let failed = 0;
for (const name of EXAMPLES) {
  const failures = await check(browser, name, work);
  console.log(`${failures.length === 0 ? 'ok  ' : 'FAIL'} ${name}`);
  for (const failure of failures) console.log(`     ${failure}`);
  if (failures.length > 0) ++failed;
}
await browser.close();
if (failed === 0) rmSync(work, { recursive: true, force: true });
console.log(`browser check: ${EXAMPLES.length - failed} of ${EXAMPLES.length} examples drawn as laid out`);
process.exit(failed === 0 ? 0 : 1);
