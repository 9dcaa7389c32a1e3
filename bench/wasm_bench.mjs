// Time per render of the WebAssembly package in Node.js against the native core rendering from
// memory in-process (BM_RenderFromMemory of quillmap_bench), on the same generated machines,
// and the package's sizes raw and gzipped, on machines of 10 to 10^6 states. Reports every
// target, ends with the WebAssembly-beside-native table in Markdown, and exits with status 1
// when a target is missed. At 10^6 states (some 165 MB of input, a 470 MB document) each input
// is rendered a few times only; if the module cannot hold that machine, the row says why.
//
//   node bench/wasm_bench.mjs [--package DIR] [--generate PROGRAM] [--native PROGRAM]
//                             [--seconds S]
//
// Defaults: build/wasm/package, build/bench/bench/quillmap_generate and
// build/bench/bench/quillmap_bench from the source tree, 3 seconds of renders per size and input
// (at least 20 renders, or 3 from 10^5 states up).

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const packageDir = resolve(option('--package', join(root, 'build/wasm/package')));
const generate = resolve(option('--generate', join(root, 'build/bench/bench/quillmap_generate')));
const nativeBench = resolve(option('--native', join(root, 'build/bench/bench/quillmap_bench')));
const seconds = Number(option('--seconds', '3'));
const SIZES = [10, 1000, 10000, 100000, 1000000];
// The largest machine may be more than the module's memory can hold; the others must render.
const OPTIONAL = new Set([1000000]);

const work = mkdtempSync(join(tmpdir(), 'quillmap-wasm-bench-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

function machine(states) {
  const path = join(work, `m${states}.json`);
  const run = spawnSync(generate, [String(states), '1', path, join(work, 'm.dot')]);
  if (run.error || run.status !== 0) throw new Error(`${generate}: ${run.error ?? run.stderr}`);
  return readFileSync(path);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Milliseconds per render: the median of single renders over `seconds`, after a warm-up. A render
// of 10^5 states or more takes a good part of a second or several: fewer of them there.
function timeRenders(quillmap, input, states) {
  const large = states >= 100000;
  for (let i = 0; i < (large ? 1 : 5); ++i) quillmap.render(input);
  const times = [];
  const end = performance.now() + seconds * 1000;
  while (performance.now() < end || times.length < (large ? 3 : 20)) {
    const start = performance.now();
    const result = quillmap.render(input);
    times.push(performance.now() - start);
    if (result.svg === undefined) throw new Error(`the machine failed: ${result.error.message}`);
  }
  return { median: median(times), renders: times.length };
}

// The native figures: the median of five repetitions of each size, in milliseconds.
function nativeTimes() {
  const run = spawnSync(nativeBench, [
    '--benchmark_filter=BM_RenderFromMemory', '--benchmark_repetitions=5',
    '--benchmark_report_aggregates_only=true', '--benchmark_format=json',
  ], { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (run.error || run.status !== 0) throw new Error(`${nativeBench}: ${run.error ?? run.stderr}`);
  const times = new Map();
  for (const entry of JSON.parse(run.stdout).benchmarks) {
    if (entry.aggregate_name !== 'median') continue;
    const states = Number(/BM_RenderFromMemory\/(\d+)/.exec(entry.name)[1]);
    const perUnit = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[entry.time_unit];
    times.set(states, entry.real_time * perUnit);
  }
  return times;
}

const { createQuillmap } = await import(pathToFileURL(join(packageDir, 'quillmap.js')).href);
const quillmap = await createQuillmap();
const rows = [];
for (const states of SIZES) {
  const bytes = new Uint8Array(machine(states));
  const text = new TextDecoder().decode(bytes);
  // A render that the module cannot hold gives an out-of-memory failure, or a document longer
  // than a JavaScript string can be makes it throw: either is reported for the optional size.
  let first;
  try {
    first = quillmap.render(bytes);
  } catch (error) {
    if (!OPTIONAL.has(states)) throw error;
    first = { error: { kind: 'thrown', message: String(error.message ?? error) } };
  }
  if (first.svg === undefined) {
    if (!OPTIONAL.has(states)) throw new Error(`${states} states failed: ${first.error.message}`);
    rows.push({ states, inputBytes: bytes.length, failure: `${first.error.kind}: ${first.error.message}`,
                memory: quillmap[Symbol.for('quillmap.module')].HEAP8.buffer.byteLength });
    continue;
  }
  rows.push({
    states,
    inputBytes: bytes.length,
    documentBytes: Buffer.byteLength(first.svg),
    bytes: timeRenders(quillmap, bytes, states),
    text: timeRenders(quillmap, text, states),
    // The module's memory kept between renders: the package lets an instance go after a render
    // that grew it past 64 MiB, so from 10^5 states up this is a fresh instance's, and each of
    // those renders includes starting a new instance and growing its memory again.
    memory: quillmap[Symbol.for('quillmap.module')].HEAP8.buffer.byteLength,
  });
}
const native = nativeTimes();

const fmt = (value, width, digits = 3) => value.toFixed(digits).padStart(width);
console.log(`Node.js ${process.version}; ${seconds} s of renders per size and input (at least ` +
            '20, or 3 from 10^5 states up)');
console.log("kept MiB: the module's memory between renders; an instance grown past 64 MiB is let " +
            'go after its render, so\nthose renders each include a fresh instance\n');
console.log('  states   input KiB     doc KiB  wasm ms (bytes)  wasm ms (string)  native ms  ' +
            'wasm/native   renders    kept MiB');
for (const row of rows) {
  const nativeMs = native.get(row.states);
  if (row.failure) {
    console.log(`${String(row.states).padStart(8)}${fmt(row.inputBytes / 1024, 12, 1)}  not rendered ` +
                `(${row.failure}; the module's memory was ${(row.memory / 2 ** 20).toFixed(1)} MiB); ` +
                `native ${nativeMs.toFixed(3)} ms`);
    continue;
  }
  console.log(`${String(row.states).padStart(8)}${fmt(row.inputBytes / 1024, 12, 1)}` +
              `${fmt(row.documentBytes / 1024, 12, 1)}${fmt(row.bytes.median, 17)}` +
              `${fmt(row.text.median, 18)}${fmt(nativeMs, 11)}` +
              `${fmt(row.text.median / nativeMs, 14, 2)}${String(row.text.renders).padStart(10)}` +
              `${fmt(row.memory / 2 ** 20, 12, 1)}`);
}

const files = ['quillmap.wasm', 'quillmap_module.js', 'quillmap.js'];
console.log('\n  file                       raw KiB    gzip KiB (level 9)');
let raw = 0;
let gzipped = 0;
for (const file of files) {
  const bytes = readFileSync(join(packageDir, file));
  const packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gzipped += packed;
  console.log(`  ${file.padEnd(22)}${fmt(bytes.length / 1024, 12, 1)}${fmt(packed / 1024, 12, 1)}`);
}
console.log(`  ${'together'.padEnd(22)}${fmt(raw / 1024, 12, 1)}${fmt(gzipped / 1024, 12, 1)}`);

const at = (states) => rows.find((row) => row.states === states);
const targets = [
  ['1,000 states in at most 5 ms per render (string input)', at(1000).text.median <= 5,
   `${at(1000).text.median.toFixed(2)} ms`],
  ['10,000 states in at most 3x the native in-process time (string input)',
   at(10000).text.median <= 3 * native.get(10000),
   `${(at(10000).text.median / native.get(10000)).toFixed(2)}x`],
  ['.wasm and JavaScript at most 250 KB gzipped together', gzipped <= 250_000,
   `${(gzipped / 1000).toFixed(1)} KB`],
];
console.log('');
for (const [name, met, figure] of targets) {
  console.log(`${met ? 'met   ' : 'MISSED'}  ${name} (${figure})`);
}

// The table bench/README.md shows: string input, as a page hands the package its text.
console.log('\n| States | WebAssembly ms per render | Native ms per render | WebAssembly / native |');
console.log('|---:|---:|---:|---:|');
for (const row of rows.filter((entry) => entry.states >= 1000)) {
  const power = `10^${String(row.states).length - 1}`;
  const nativeMs = native.get(row.states);
  if (row.failure) {
    console.log(`| ${power} | - (${row.failure}) | ${nativeMs.toFixed(2)} | - |`);
  } else {
    console.log(`| ${power} | ${row.text.median.toFixed(2)} | ${nativeMs.toFixed(2)} | ` +
                `${(row.text.median / nativeMs).toFixed(2)}x |`);
  }
}
process.exitCode = targets.every(([, met]) => met) ? 0 : 1;
