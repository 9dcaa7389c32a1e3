// The LaTeX export against real LaTeX: every example's and a sample of generated machines'
// `quillmap-export --format latex` compiles with pdflatex, and the page pdftoppm makes of it
// holds the strokes of the standalone SVG that Chromium draws at the same size, pixel for pixel
// up to antialiasing; texts, set in other faces, are held to their places only. Names that
// would be TeX commands print as text. Without pdflatex, pdftoppm or a browser the tests are
// skipped, except in CI (CI=true).

import assert from 'node:assert/strict';
import { execFile, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';

import { openPage } from '../../tests/browser/chromium.mjs';
import { browserSkip, withBrowser } from './browser_suite.mjs';
import { generatedMachine, loadQuillmap, scratchDir, sourceDir } from './support.mjs';

const run = promisify(execFile);
const work = scratchDir();
const quillmap = await loadQuillmap();
const exporter = process.env.QUILLMAP_EXPORT;

// Pixels of the page per unit of the document: pdftoppm at 192 dots an inch, where a unit is
// 0.75bp, gives two.
const RESOLUTION = 192;
const PIXELS_PER_UNIT = 2;
// A pixel is ink when darker than this (0 black, 255 white).
const INK = 160;
// A stroke's pixel must have ink of the other picture within this many pixels: antialiasing and
// the two rasterisers' rounding move an edge by one, a path drawn elsewhere by far more.
const REACH = 2;
// No stroke pixel of either picture may lack ink of the other that near: a path drawn a unit
// away from the document's fails.
// A text's ink may lie this many units from where the document sets it: the faces differ.
const TEXT_PLACE = 4;

function missingTex() {
  const missing = ['pdflatex', 'pdftoppm', 'pdftotext'].filter((tool) =>
    spawnSync(tool, ['-v'], { stdio: 'ignore' }).error !== undefined);
  if (missing.length === 0) return false;
  const why = `no ${missing.join(', ')} (apt-get install texlive-latex-base texlive-pictures poppler-utils)`;
  if (process.env.CI === 'true') throw new Error(`CI=true, and ${why}`);
  return why;
}

const skip = missingTex() || await browserSkip();

const examples = readdirSync(join(sourceDir, 'examples')).filter((name) => name.endsWith('.json'))
  .map((name) => join(sourceDir, 'examples', name));

// `count` tasks of `work(i)`, at most `width` at a time.
async function inParallel(count, width, task) {
  const results = new Array(count);
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(width, count) }, async () => {
    while (next < count) {
      const i = next++;
      results[i] = await task(i);
    }
  }));
  return results;
}

// Compiles the machine's LaTeX export in a folder of its own; the folder.
async function compiled(input, name, options = []) {
  const dir = join(work, name);
  spawnSync('mkdir', ['-p', dir]);
  await run(exporter, ['--format', 'latex', ...options, '--input', input, '--output', join(dir, 'machine.tex')]);
  try {
    await run('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', '-no-shell-escape', 'machine.tex'],
      { cwd: dir, maxBuffer: 1 << 24 });
  } catch (error) {
    throw new Error(`pdflatex failed on ${input}:\n${error.stdout?.split('\n').filter((line) => line.startsWith('!')).join('\n')}`);
  }
  return dir;
}

// The page as grey levels, from the PGM pdftoppm writes.
async function pagePixels(dir) {
  await run('pdftoppm', ['-r', String(RESOLUTION), '-gray', '-singlefile', 'machine.pdf', 'page'], { cwd: dir });
  const bytes = readFileSync(join(dir, 'page.pgm'));
  const header = bytes.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+255\s/);
  return { width: Number(header[1]), height: Number(header[2]), grey: bytes.subarray(header[0].length) };
}

// The standalone file drawn by Chromium on a white canvas of the page's size.
async function svgPixels(page, file, view, width, height) {
  const base64 = await page.evaluate(async ({ file, view, width, height, scale }) => {
    const url = URL.createObjectURL(new Blob([file], { type: 'image/svg+xml' }));
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    context.fillStyle = 'white';
    context.fillRect(0, 0, width, height);
    context.drawImage(image, 0, 0, view.width * scale, view.height * scale);
    const { data } = context.getImageData(0, 0, width, height);
    const grey = new Uint8Array(width * height);
    for (let i = 0; i < grey.length; ++i) grey[i] = data[4 * i + 1];
    let text = '';
    for (let i = 0; i < grey.length; i += 8192) text += String.fromCharCode(...grey.subarray(i, i + 8192));
    return btoa(text);
  }, { file: sized(file, view), view, width, height, scale: PIXELS_PER_UNIT });
  return Buffer.from(base64, 'base64');
}

// The file with a size of its own, so that Chromium draws it at the canvas's resolution.
function sized(file, view) {
  return file.replace(/^<svg /, `<svg width="${view.width * PIXELS_PER_UNIT}" height="${view.height * PIXELS_PER_UNIT}" `);
}

// The pixel boxes of the texts, a few units wider than estimated, where strokes are not compared.
function textBoxes(map) {
  const view = map.viewBox;
  return map.texts.map(({ box }) => ({
    left: Math.floor((box.minX - 3 - view.x) * PIXELS_PER_UNIT),
    top: Math.floor((box.minY - 3 - view.y) * PIXELS_PER_UNIT),
    right: Math.ceil((box.maxX + 3 - view.x) * PIXELS_PER_UNIT),
    bottom: Math.ceil((box.maxY + 3 - view.y) * PIXELS_PER_UNIT),
  }));
}

function inkNear(grey, width, height, x, y) {
  for (let dy = -REACH; dy <= REACH; ++dy) {
    for (let dx = -REACH; dx <= REACH; ++dx) {
      const px = x + dx, py = y + dy;
      if (px >= 0 && py >= 0 && px < width && py < height && grey[py * width + px] < INK) return true;
    }
  }
  return false;
}

// The stroke pixels of each picture without ink of the other near them, and how many there are.
function strokeDifference(a, b, width, height, boxes) {
  const masked = new Uint8Array(width * height);
  for (const box of boxes) {
    for (let y = Math.max(0, box.top); y < Math.min(height, box.bottom); ++y) {
      masked.fill(1, y * width + Math.max(0, box.left), y * width + Math.min(width, box.right));
    }
  }
  let ink = 0, unmatched = 0;
  const firstUnmatched = [];
  for (const [from, to] of [[a, b], [b, a]]) {
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const i = y * width + x;
        if (masked[i] || from[i] >= INK) continue;
        ++ink;
        if (!inkNear(to, width, height, x, y)) {
          ++unmatched;
          if (firstUnmatched.length < 5) firstUnmatched.push([x / PIXELS_PER_UNIT, y / PIXELS_PER_UNIT]);
        }
      }
    }
  }
  return { ink, unmatched, firstUnmatched };
}

// The middle of a text's ink, in units from the view's corner, or null for a box without ink.
function inkCentre(grey, width, height, box) {
  let sx = 0, sy = 0, weight = 0;
  for (let y = Math.max(0, box.top); y < Math.min(height, box.bottom); ++y) {
    for (let x = Math.max(0, box.left); x < Math.min(width, box.right); ++x) {
      const w = 255 - grey[y * width + x];
      sx += w * x;
      sy += w * y;
      weight += w;
    }
  }
  return weight === 0 ? null : { x: sx / weight / PIXELS_PER_UNIT, y: sy / weight / PIXELS_PER_UNIT };
}

// The machines: every example, and generated ones of a few sizes.
const GENERATED = Number(process.env.QUILLMAP_LATEX_GENERATED ?? 200);
function machines() {
  const generated = Array.from({ length: GENERATED }, (_, i) =>
    generatedMachine(2 + (i * 7) % 39, 1000 + i, work));
  return [...examples, ...generated];
}

describe('the LaTeX export compiled by pdflatex', { skip, timeout: 600_000 }, () => {
  let browser;
  withBrowser((started) => {
    browser = started;
  });

  test('draws the strokes of the standalone SVG, with every text in its place', async () => {
    const inputs = machines();
    const dirs = await inParallel(inputs.length, 8, (i) => compiled(inputs[i], `machine-${i}`));
    const page = await openPage(browser);
    for (const [i, input] of inputs.entries()) {
      const text = readFileSync(input, 'utf8');
      const { map } = quillmap.inspect(text);
      const file = quillmap.standalone(quillmap.render(text).svg);
      const pdf = await pagePixels(dirs[i]);
      const expectedWidth = map.viewBox.width * PIXELS_PER_UNIT;
      assert.ok(Math.abs(pdf.width - expectedWidth) <= 1, `${input}: page ${pdf.width} pixels wide, the SVG ${expectedWidth}`);
      const svg = await svgPixels(page, file, map.viewBox, pdf.width, pdf.height);
      const boxes = textBoxes(map);
      const difference = strokeDifference(pdf.grey, svg, pdf.width, pdf.height, boxes);
      assert.ok(difference.ink > 0, `${input}: no strokes`);
      assert.equal(difference.unmatched, 0,
        `${input}: ${difference.unmatched} of ${difference.ink} stroke pixels have no ink of the other picture near, first at ${JSON.stringify(difference.firstUnmatched)}`);
      for (const [t, box] of boxes.entries()) {
        const shown = inkCentre(pdf.grey, pdf.width, pdf.height, box);
        const drawn = inkCentre(svg, pdf.width, pdf.height, box);
        if (shown === null || drawn === null) {
          assert.equal(shown === null, drawn === null, `${input}: text ${t} has ink in one picture only`);
          continue;
        }
        const distance = Math.hypot(shown.x - drawn.x, shown.y - drawn.y);
        assert.ok(distance <= TEXT_PLACE, `${input}: text ${t} lies ${distance.toFixed(2)} units from its place`);
      }
    }
  });
});

describe('names that would be TeX commands', { skip, timeout: 120_000 }, () => {
  test('print as text, and run nothing', async () => {
    const names = ['\\input{/etc/hostname}', '\\write18{touch pwned}', '\\catcode`\\{=12', '#$%&~_^\\{}',
                   '<a|b> "q" -- `x\' !` ?`'];
    const machine = {
      states: [names.slice(0, 3), names.slice(3)], start: names[0], accept: [names[1]],
      transitions: [{ type: 'straight', from: names[0], to: names[1], label: '\\end{document}' },
                    { type: 'self-arc', state: names[3], label: '\\csname relax\\endcsname', position: 'top' }],
    };
    const input = join(work, 'hostile.json');
    writeFileSync(input, JSON.stringify(machine));
    // Fitted, so that no name runs out of the picture.
    const dir = await compiled(input, 'hostile', ['--fit']);
    assert.ok(!existsSync(join(dir, 'pwned')));
    const { stdout } = await run('pdftotext', ['machine.pdf', '-'], { cwd: dir });
    const printed = stdout.replace(/\s+/g, '');
    // OT1, the default encoding, sets the double quote and the backtick as curly quotes, the
    // apostrophe as a closing one, the tilde and circumflex as accents and the underscore as a
    // rule, which is no character.
    const asSet = (name) => name.replace(/\s+/g, '').replace(/"(.)"/g, '”$1”').replace(/`/g, '‘')
      .replace(/'/g, '’').replace(/~/g, '˜').replace(/\^/g, 'ˆ').replace(/_/g, '');
    for (const name of [...names, '\\end{document}', '\\csname relax\\endcsname']) {
      assert.ok(printed.includes(asSet(name)), `${name} is printed: ${stdout}`);
    }
  });

  test('with a control character, fail as the standalone file does', () => {
    const text = JSON.stringify({ states: [['a\u0001']], start: 'a\u0001', accept: [], transitions: [] });
    const { svg } = quillmap.render(text);
    assert.throws(() => quillmap.standalone(svg), RangeError);
    assert.equal(quillmap.tikz(text).error.kind, 'specification');
    const run = spawnSync(exporter, ['--format', 'tikz'], { input: text });
    assert.equal(run.status, 1);
    assert.equal(run.stderr.toString(), `${quillmap.tikz(text).error.message}\n`);
  });
});
