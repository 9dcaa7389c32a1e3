#!/usr/bin/env node
// Holds the WebAssembly module and the Windows program to the Linux program's bytes: the same
// document, or the same failure, for the two-state machines at every grid offset, the fuzz
// corpus, the examples and generated machines of several sizes and seeds. Prints each input
// on which one differs and exits with status 1 when any does.
//
//   bench/same_bytes_everywhere.mjs PROGRAM PACKAGE GENERATOR [QUILLMAP_EXE]
//
// PROGRAM is the Linux quillmap, PACKAGE the built npm package folder (build/wasm/package),
// GENERATOR quillmap_generate; QUILLMAP_EXE, when given, runs under wine (WINEPREFIX as set).

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [program, packageDir, generator, exe] = process.argv.slice(2);
if (!generator) {
  console.error('usage: bench/same_bytes_everywhere.mjs PROGRAM PACKAGE GENERATOR [QUILLMAP_EXE]');
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const work = mkdtempSync(join(tmpdir(), 'quillmap-everywhere-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function filesUnder(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

function checked(run, what) {
  if (run.error || run.status !== 0) throw new Error(`${what} failed: ${run.error ?? run.stderr}`);
}

const offsets = join(work, 'offsets');
checked(spawnSync(process.execPath, [join(root, 'bench/offset_machines.mjs'), offsets]),
        'bench/offset_machines.mjs');
const inputs = [
  ...filesUnder(offsets),
  ...filesUnder(join(root, 'fuzz/corpus/machine')),
  ...filesUnder(join(root, 'examples')).filter((path) => path.endsWith('.json')),
];
for (const states of [1, 10, 1000, 20000]) {
  for (const seed of [1, 2, 3]) {
    const path = join(work, `generated-${states}-${seed}.json`);
    checked(spawnSync(generator, [String(states), String(seed), path, join(work, 'graph.dot')]),
            generator);
    inputs.push(path);
  }
}

const { createQuillmap } = await import(pathToFileURL(join(packageDir, 'quillmap.js')).href);
const quillmap = await createQuillmap();
// One server for every run of the Windows program, rather than one started, and lingering,
// for each; it is told to go at the end. A first run with no streams starts Wine's services,
// which would otherwise keep the streams of the run that started them open for good.
if (exe) {
  spawnSync('wineserver', ['-p'], { stdio: 'ignore' });
  spawnSync('wine', [exe, '--version'], { stdio: 'ignore' });
}

// A run's outcome as one comparable text: the document, or the status and standard error;
// `silent` when it wrote nothing on either stream.
function run(file, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(file, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (data) => out.push(data));
    child.stderr.on('data', (data) => err.push(data));
    child.on('error', reject);
    child.on('close', (status) => {
      resolve({
        status,
        silent: out.length === 0 && err.length === 0,
        text: status === 0 ? `document\n${Buffer.concat(out).toString('latin1')}`
          : `status ${status}\n${Buffer.concat(err).toString('latin1')}`,
      });
    });
  });
}

// Under load Wine now and then ends a process before the program in it has run: status 1,
// nothing written, which quillmap never gives (tests/support/wine_start.hpp). Only such a run
// is started again, up to three runs in all; any other counts as it came.
async function windowsOutcome(path) {
  for (let attempt = 1; ; ++attempt) {
    const { status, silent, text } = await run('wine', [exe, '--input', path]);
    if (!(silent && status === 1) || attempt === 3) return text;
  }
}

function moduleOutcome(path) {
  const result = quillmap.render(new Uint8Array(readFileSync(path)));
  return result.svg !== undefined
    ? `document\n${Buffer.from(`${result.svg}\n`).toString('latin1')}`
    : `status 1\n${Buffer.from(`${result.error.message}\n`).toString('latin1')}`;
}

const differences = [];
async function compare(path) {
  const [native, windows] = await Promise.all([
    run(program, ['--input', path]).then(({ text }) => text),
    exe ? windowsOutcome(path) : null,
  ]);
  if (moduleOutcome(path) !== native) differences.push(`the module differs: ${path}`);
  if (windows !== null && windows !== native) differences.push(`the Windows program differs: ${path}`);
}

// A few runs at a time: each run of the Windows program spends most of its time starting.
const queue = [...inputs];
await Promise.all(Array.from({ length: 8 }, async () => {
  while (queue.length > 0) await compare(queue.shift());
}));
if (exe) spawnSync('wineserver', ['-k'], { stdio: 'ignore' });
for (const line of differences.sort()) console.log(line);
console.log(`${inputs.length} inputs, ${differences.length} differences`);
process.exit(differences.length === 0 ? 0 : 1);
