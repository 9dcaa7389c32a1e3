// The package's inspect against its render in Node.js, on generated machines of 10^3 and 10^4
// states: the median of single calls, taken in interleaved rounds (a render, an inspection, an
// inspection with every member of its result read) so that a noisy machine slows all alike. Given
// a second package (--before), each round takes the same three from it too, and the table shows
// both side by side.
//
//   node bench/js_inspect.mjs [--package DIR] [--before DIR] [--generate PROGRAM]
//                             [--rounds N] [--machine FILE]...
//
// Defaults: build/wasm/package and build/bench/bench/quillmap_generate from the source tree,
// 40 rounds (10 at 10^4 states and up). --machine replaces the generated machines.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const packages = [['after', option('--package', join(root, 'build/wasm/package'))]];
if (option('--before', null)) packages.unshift(['before', option('--before', null)]);
const generate = resolve(option('--generate', join(root, 'build/bench/bench/quillmap_generate')));
const rounds = option('--rounds', null);

const work = mkdtempSync(join(tmpdir(), 'quillmap-js-inspect-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function generated(states) {
  const path = join(work, `m${states}.json`);
  const run = spawnSync(generate, [String(states), '1', path, join(work, 'm.dot')]);
  if (run.error || run.status !== 0) throw new Error(`${generate}: ${run.error ?? run.stderr}`);
  return { name: `${states} states`, text: readFileSync(path, 'utf8') };
}

const given = process.argv.flatMap((value, at) => (process.argv[at - 1] === '--machine' ? [value] : []));
const machines = given.length > 0
  ? given.map((path) => ({ name: basename(dirname(resolve(path))) + '/' + basename(path), text: readFileSync(path, 'utf8') }))
  : [generated(1000), generated(10000)];

// Every member of an inspection read, as a page that shows all of it does.
function readAll(result) {
  const { map, warnings, analysis, tests, testProblems } = result;
  return map.states.length + map.transitions.length + map.texts.length + warnings.length
    + analysis.alphabet.length + tests.length + testProblems.length;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
function timed(call) {
  const start = performance.now();
  const result = call();
  return [performance.now() - start, result];
}

const loaded = [];
for (const [label, dir] of packages) {
  const { createQuillmap } = await import(pathToFileURL(join(resolve(dir), 'quillmap.js')).href);
  loaded.push({ label, quillmap: await createQuillmap() });
}

const rows = [];
for (const { name, text } of machines) {
  const count = Number(rounds ?? (text.length > 1e6 ? 10 : 40));
  const times = loaded.map(() => ({ render: [], inspect: [], read: [] }));
  for (const { quillmap } of loaded) for (let i = 0; i < 3; i++) readAll(quillmap.inspect(text));
  for (let round = 0; round < count; round++) {
    loaded.forEach(({ quillmap }, k) => {
      const [render, drawn] = timed(() => quillmap.render(text));
      if (drawn.svg === undefined) throw new Error(`${name}: ${drawn.error.message}`);
      times[k].render.push(render);
      times[k].inspect.push(timed(() => quillmap.inspect(text))[0]);
      times[k].read.push(timed(() => readAll(quillmap.inspect(text)))[0]);
    });
  }
  loaded.forEach(({ label }, k) => {
    const [render, inspect, read] = ['render', 'inspect', 'read'].map((key) => median(times[k][key]));
    rows.push(`| ${name} | ${label} | ${render.toFixed(2)} | ${inspect.toFixed(2)} | ${read.toFixed(2)} `
      + `| ${(inspect / render).toFixed(2)}x | ${(read / render).toFixed(2)}x |`);
  });
}

console.log(`Node.js ${process.version}, medians of interleaved single calls, in ms:\n`);
console.log('| machine | package | render | inspect | inspect, all read | inspect / render | all read / render |');
console.log('|---|---|---|---|---|---|---|');
for (const row of rows) console.log(row);
