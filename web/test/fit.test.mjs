// The fit option of render and inspect: the view box widened to hold everything drawn, and
// the document as the program writes it when the option is not asked for; and the Markdown
// tool and plugin, which draw fitted unless a fence says fit=false.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadQuillmap, packageDir, runProgram, scratchDir } from './support.mjs';

const quillmap = await loadQuillmap();
const work = scratchDir();
const { figureHtml, figureId } = await import(pathToFileURL(join(packageDir, 'markdown.js')).href);

const machine = (states, transitions, accept = []) => JSON.stringify({
  states, accept, start: states.flat().find((cell) => cell !== null), transitions,
});

// Each machine draws something outside the program's view box.
const clipped = [
  { name: 'an arc over the top row',
    text: machine([['idle', null, 'busy'], [null, 'done']], [
      { type: 'straight', from: 'idle', to: 'busy', label: 'go' },
      { type: 'arc', from: 'busy', to: 'idle', label: 'stop', sweep: 'anti-clockwise' },
      { type: 'straight', from: 'busy', to: 'done', label: 'finish' }], ['done']),
    edges: ['top'] },
  { name: 'an arc under the bottom row',
    text: machine([['a', null, 'b']], [['arc', 'a', 'b', 'x', 'anti-clockwise']]),
    edges: ['bottom'] },
  { name: 'a name wider than the last column',
    text: machine([['a', 'pedestrian crossing']], [['straight', 'a', 'pedestrian crossing', 'x']]),
    edges: ['right'] },
];

const numbers = (text) => text.split(' ').map(Number);
const viewBoxOf = (svg) => numbers(/^<svg viewBox="([^"]*)"/.exec(svg)[1]);
const inside = (box, [x, y, width, height]) =>
  box.minX >= x && box.minY >= y && box.maxX <= x + width && box.maxY <= y + height;

test('fit widens the view box and the background over everything drawn, and only that', () => {
  for (const { name, text, edges } of clipped) {
    const plain = quillmap.inspect(text);
    assert.ok(plain.warnings.some((w) => w.kind === 'clipped'), `${name}: cut off without fit`);
    assert.equal(inside(plain.map.extent, viewBoxOf(plain.svg)), false, name);

    const fit = quillmap.inspect(text, { fit: true });
    const view = viewBoxOf(fit.svg);
    // The margin the document keeps around what it draws is kept around the extent too.
    const margin = { minX: plain.map.extent.minX - 8, minY: plain.map.extent.minY - 8,
                     maxX: plain.map.extent.maxX + 8, maxY: plain.map.extent.maxY + 8 };
    assert.ok(inside(margin, view), `${name}: ${view} holds the extent and its margin`);
    assert.deepEqual(fit.map.viewBox, { x: view[0], y: view[1], width: view[2], height: view[3] }, name);
    // Only the edges where something was cut off move.
    const [x, y, width, height] = viewBoxOf(plain.svg);
    const moved = [];
    if (view[1] < y) moved.push('top');
    if (view[1] + view[3] > y + height + 0.005) moved.push('bottom');
    if (view[0] < x) moved.push('left');
    if (view[0] + view[2] > x + width + 0.005) moved.push('right');
    assert.deepEqual(moved, edges, name);
    // Numbers with two decimals, the rect at the view box's corner, the rest of the document
    // as it was.
    const start = /^<svg viewBox="(-?\d+\.\d\d) (-?\d+\.\d\d) (\d+\.\d\d) (\d+\.\d\d)"><rect fill="white" x="([^"]*)" y="([^"]*)"/.exec(fit.svg);
    assert.ok(start, `${name}: ${fit.svg.slice(0, 80)}`);
    assert.deepEqual([start[5], start[6]], [start[1], start[2]], name);
    const rest = (svg) => svg.slice(svg.indexOf(' width="100%"'));
    assert.equal(rest(fit.svg), rest(plain.svg), name);
    // render gives the same document; the map and other warnings are inspect's.
    assert.equal(quillmap.render(text, { fit: true }).svg, fit.svg, name);
    assert.deepEqual({ ...fit.map, viewBox: null }, { ...plain.map, viewBox: null }, name);
    assert.deepEqual(fit.warnings, plain.warnings.filter((w) => w.kind !== 'clipped'), name);
  }
});

test('without fit, or with nothing cut off, the document is the program\'s', () => {
  const fits = machine([['a', 'b']], [['straight', 'a', 'b', 'x']]);
  for (const [name, text] of [['fits', fits], ...clipped.map((c) => [c.name, c.text])]) {
    const file = join(work, 'machine.json');
    writeFileSync(file, text);
    const native = runProgram(file, work).document.toString('utf8');
    for (const options of [undefined, {}, { fit: false }]) {
      assert.equal(quillmap.render(text, options).svg, native, name);
      assert.equal(quillmap.inspect(text, options).svg, native, name);
    }
    if (name === 'fits') {
      assert.equal(quillmap.render(text, { fit: true }).svg, native);
      assert.deepEqual(quillmap.inspect(text, { fit: true }), quillmap.inspect(text));
    }
  }
});

test('fit leaves failures as they are, and options must be an object', () => {
  for (const text of ['{', machine([['a']], [['straight', 'a', 'z', 'x']])]) {
    assert.deepEqual(quillmap.render(text, { fit: true }), quillmap.render(text));
    assert.deepEqual(quillmap.inspect(text, { fit: true }), quillmap.inspect(text));
  }
  for (const options of [null, true, 'fit']) {
    assert.throws(() => quillmap.render('{}', options), TypeError);
    assert.throws(() => quillmap.inspect('{}', options), TypeError);
  }
});

// Each fence's info, whether its block is drawn fitted by default, and whether under the
// plugin's { fit: false }.
const fences = [
  ['', true, false],
  [' fit', true, true],
  [' fit=true', true, true],
  [" fit='true'", true, true],
  [' fit=false', false, false],
  [' title=x fit="false"', false, false],
  [' fit fit=false', false, false],
];

test('a block is drawn whole unless its fence says fit=false, in quillmap-markdown and markdown-it', async () => {
  const { text } = clipped[0];
  const file = join(work, 'machine.json');
  writeFileSync(file, text);
  // fit=false gives the program's own bytes, anything else render's with { fit: true }.
  const drawings = { true: quillmap.inspect(text, { fit: true }),
                     false: { ...quillmap.inspect(text), svg: runProgram(file, work).document.toString('utf8') } };
  const figure = (fitted, number = null, title = null) => {
    const { svg, map } = drawings[fitted];
    return figureHtml(svg, map, { id: figureId(svg, number), title });
  };
  const title = (info) => (info.includes('title=x') ? 'x' : null);
  const page = join(work, 'page.md');
  writeFileSync(page, fences.map(([info]) => `\`\`\`quillmap${info}\n${text}\n\`\`\`\n`).join('\n'));
  const run = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'), page]);
  assert.equal(run.status, 0, run.stderr.toString());
  assert.equal(run.stdout.toString('utf8'),
               fences.map(([info, fitted], i) => `${figure(fitted, i + 1, title(info))}\n`).join('\n'));
  // Only the blocks not fitted have something cut off to warn of.
  assert.equal(run.stderr.toString().match(/\[clipped\]/g)?.length,
               fences.filter(([, fitted]) => !fitted).length, run.stderr.toString());

  // The plugin's fence rule, given tokens as markdown-it makes them.
  const { quillmapFence } = await import(pathToFileURL(join(packageDir, 'markdown-it.js')).href);
  for (const [options, column] of [[{}, 1], [{ fit: true }, 1], [{ fit: false }, 2]]) {
    const md = { core: { ruler: { push() {} } }, renderer: { rules: {} } };
    quillmapFence(md, { quillmap, ...options });
    const tokens = fences.map(([info]) => ({ type: 'fence', info: `quillmap${info}`, content: text, map: [0, 3] }));
    fences.forEach((row, i) => {
      assert.equal(md.renderer.rules.fence(tokens, i, {}, {}, null), `${figure(row[column], null, title(row[0]))}\n`,
                   `${JSON.stringify(options)}, ${row[0]}`);
    });
  }
});

test('a fit= that is neither true nor false fails its block, and the plugin takes only a boolean', async () => {
  const page = join(work, 'bad-fit.md');
  writeFileSync(page, `# Page\n\n\`\`\`quillmap fit=true fit=no\n${clipped[1].text}\n\`\`\`\n`);
  const run = spawnSync(process.execPath, [join(packageDir, 'bin', 'quillmap-markdown.mjs'), page]);
  assert.equal(run.status, 1);
  assert.equal(run.stdout.length, 0);
  const report = `:3: the block's fit="no" is neither fit=true nor fit=false`;
  assert.equal(run.stderr.toString(), `${page}${report}\n`);

  const { quillmapFence } = await import(pathToFileURL(join(packageDir, 'markdown-it.js')).href);
  const md = { core: { ruler: { push() {} } }, renderer: { rules: {} } };
  quillmapFence(md, { quillmap });
  const tokens = [{ type: 'fence', info: 'quillmap fit=no', content: clipped[1].text, map: [2, 5] }];
  assert.throws(() => md.renderer.rules.fence(tokens, 0, {}, {}, null), { message: `<markdown>${report}` });
  for (const fit of ['false', 0, null]) {
    assert.throws(() => quillmapFence({ ...md }, { quillmap, fit }), TypeError, String(fit));
  }
});
