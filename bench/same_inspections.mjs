#!/usr/bin/env node
// Holds one package's inspect and fix to another's: JSON.stringify of each result, from a string
// and from bytes, with fit on and off, on the examples, the fuzz corpora, the inspection tests'
// machines and generated machines of 10 to 10^4 states (seeds 1-3). Prints each input on which
// the two differ and exits with status 1 when any does.
//
//   node bench/same_inspections.mjs BEFORE_PACKAGE AFTER_PACKAGE GENERATOR

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [beforeDir, afterDir, generator] = process.argv.slice(2);
if (!generator) {
  console.error('usage: node bench/same_inspections.mjs BEFORE_PACKAGE AFTER_PACKAGE GENERATOR');
  process.exit(2);
}
const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const work = mkdtempSync(join(tmpdir(), 'quillmap-inspections-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function filesUnder(dir) {
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

const inputs = [];
for (const path of filesUnder(join(root, 'examples')).filter((p) => p.endsWith('.json'))) {
  inputs.push({ name: path, bytes: readFileSync(path) });
}
for (const path of filesUnder(join(root, 'fuzz', 'corpus'))) {
  inputs.push({ name: path, bytes: readFileSync(path) });
}
// The inspection tests' machines read where the package's tests are run from.
Object.assign(process.env, {
  QUILLMAP_PACKAGE: resolve(afterDir),
  QUILLMAP_PROGRAM: process.env.QUILLMAP_PROGRAM ?? 'quillmap',
  QUILLMAP_GENERATE: generator,
  QUILLMAP_SOURCE_DIR: root,
});
const { examples, faulty } = await import(
  pathToFileURL(join(root, 'web', 'test', 'inspected_machines.mjs')).href);
for (const { name, text } of [...examples, ...faulty]) {
  inputs.push({ name: `inspected: ${name}`, bytes: Buffer.from(text, 'utf8') });
}
for (const states of [10, 100, 1000, 10000]) {
  for (const seed of [1, 2, 3]) {
    const json = join(work, `m${states}_${seed}.json`);
    spawnSync(generator, [String(states), String(seed), json, join(work, 'm.dot')]);
    inputs.push({ name: `generated ${states} seed ${seed}`, bytes: readFileSync(json) });
  }
}

const load = async (dir) => {
  const { createQuillmap } = await import(pathToFileURL(join(resolve(dir), 'quillmap.js')).href);
  return createQuillmap();
};
const before = await load(beforeDir);
const after = await load(afterDir);
const results = (quillmap, bytes) => {
  const out = [];
  const text = bytes.toString('utf8');
  for (const options of [undefined, { fit: true }]) {
    for (const input of [text, new Uint8Array(bytes)]) {
      out.push(JSON.stringify(quillmap.inspect(input, options)));
      const fixed = quillmap.fix(input, options);
      out.push(JSON.stringify(fixed, (key, value) =>
        value instanceof Uint8Array ? Buffer.from(value).toString('base64') : value));
    }
  }
  return out;
};

let compared = 0;
let differing = 0;
for (const { name, bytes } of inputs) {
  const a = results(before, bytes);
  const b = results(after, bytes);
  compared += a.length;
  const same = a.every((value, i) => value === b[i]);
  if (!same) {
    differing += 1;
    console.log(`differs: ${name}`);
  }
}
console.log(`${inputs.length} inputs, ${compared} comparisons, ${differing} inputs differ`);
process.exit(differing === 0 ? 0 : 1);
