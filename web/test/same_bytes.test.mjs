// The package renders exactly what the program writes: the same document to the byte, or the
// same line on standard error, for every example, every fuzz-corpus input, the JSON
// conformance cases, generated machines of 1 to 10^4 states, two states at every grid offset,
// and inputs made to reach the reader's limits and the number conversions.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  filesUnder, generatedMachine, loadQuillmap, runProgram, scratchDir, sourceDir,
} from './support.mjs';

const quillmap = await loadQuillmap();
const work = scratchDir();
const strictUtf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });

// What the program's line on standard error says of the failure, independently of the module.
function expectedFailure(line) {
  const position = / at line (\d+) column (\d+)$/.exec(line);
  if (line.startsWith('Malformed machine specification: ')) {
    return { kind: 'specification', message: line, reason: position ? line.slice(0, position.index) : line,
             line: position ? Number(position[1]) : null, column: position ? Number(position[2]) : null,
             where: null };
  }
  if (line === 'Out of memory') {
    return { kind: 'out-of-memory', message: line, reason: line, line: null, column: null, where: null };
  }
  assert.match(line, /^Unknown (start |end )?state '/);
  // Which member names the state is the module's to say: "in `start`", "in `to` of transition 2".
  return { kind: 'unknown-state', message: line, reason: line, line: null, column: null,
           where: /^in `(start|(from|to|state)` of transition \d+)/ };
}

// How the module's result for `bytes` differs from the program's run on the same file, or
// null when it does not.
function difference(bytes, native) {
  const result = quillmap.render(bytes);
  if (native.status === 0) {
    if (result.svg === undefined) return `the module failed: ${JSON.stringify(result.error)}`;
    if (!Buffer.from(result.svg).equals(native.document)) return 'the documents differ';
    return null;
  }
  const stderr = native.stderr.toString();
  if (native.status !== 1 || native.document !== null || !stderr.endsWith('\n')) {
    return `the program ended unexpectedly (status ${native.status}): ${stderr}`;
  }
  if (result.error === undefined) return 'the module gave a document where the program failed';
  try {
    const { where, ...expected } = expectedFailure(stderr.slice(0, -1));
    const { where: given, ...rest } = result.error;
    assert.deepEqual(rest, expected);
    if (where === null) assert.equal(given, null);
    else assert.match(given, where);
  } catch (error) {
    return error.message;
  }
  return null;
}

// Renders every file and reports each one on which the module and the program differ.
function compareFiles(paths) {
  const differences = [];
  for (const path of paths) {
    const bytes = readFileSync(path);
    const native = runProgram(path, work);
    const found = difference(new Uint8Array(bytes), native);
    if (found) differences.push(`${path}: ${found}`);
    // A string is read as its UTF-8 bytes, so the same text as a string gives the same.
    let text = null;
    try {
      text = strictUtf8.decode(bytes);
    } catch {
      continue;  // not UTF-8: only the bytes can say it
    }
    const asString = difference(text, native);
    if (asString) differences.push(`${path} (as a string): ${asString}`);
  }
  return differences;
}

// Writes each input to a file of its own, for the program to read.
function inputFiles(name, inputs) {
  return inputs.map((input, i) => {
    const path = join(work, `${name}-${i}.json`);
    writeFileSync(path, input);
    return path;
  });
}

test('the examples and every fuzz-corpus input', () => {
  const examples = filesUnder(join(sourceDir, 'examples'), (name) => name.endsWith('.json'));
  const corpus = filesUnder(join(sourceDir, 'fuzz', 'corpus', 'machine'));
  assert.ok(examples.length >= 5 && corpus.length >= 30, 'the examples and the corpus are there');
  assert.deepEqual(compareFiles([...examples, ...corpus]), []);
});

test('the JSON conformance cases, where they are', (t) => {
  const cases = filesUnder(join(sourceDir, '..', 'shared', 'conformance'),
                           (name) => name.endsWith('.json'));
  if (cases.length === 0) {
    return t.skip('no JSON conformance cases in ../shared/conformance (copy the test_parsing folder '
                  + 'of github.com/nst/JSONTestSuite to ../shared/conformance/json-test-suite)');
  }
  assert.deepEqual(compareFiles(cases), []);
});

test('generated machines of 1 to 10^4 states', () => {
  const machines = [1, 10, 100, 1000, 10000].flatMap(
      (states) => [1, 2, 3].map((seed) => generatedMachine(states, seed, work)));
  assert.deepEqual(compareFiles(machines), []);
});

// Each arrow's and arc's direction from atan2, and sine and cosine of it turned, in every
// direction of a 25 by 25 grid: the functions whose last bits differ between C runtimes.
test('two states at every grid offset from -12 to 12', () => {
  const folder = join(work, 'offsets');
  const made = spawnSync(process.execPath, [join(sourceDir, 'bench', 'offset_machines.mjs'), folder]);
  assert.equal(made.status, 0, String(made.stderr));
  const machines = filesUnder(folder, (name) => name.endsWith('.json'));
  assert.equal(machines.length, 624);
  assert.deepEqual(compareFiles(machines), []);
});

test('the reader at its limits: empty, nested, and bytes that are not UTF-8', () => {
  const machine = (name) => `{"states":[[${name}]],"accept":[],"start":"a","transitions":[]}`;
  const inputs = [
    '',
    ' \n\t\r ',
    '\ufeff' + machine('"a"'),
    Buffer.concat([Buffer.from('{"states":[["'), Buffer.from([0xc3, 0x28]),
                   Buffer.from('"]],"accept":[],"start":"a","transitions":[]}')]),
    Buffer.from([0x7b, 0xff, 0x7d]),
    machine('"a\\u0000b"'),
    machine('"\\ud800"'),
    machine('"\\udc00\\ud800"'),
    machine('"a\u00e9\u{1f600}"'),
    '['.repeat(127) + ']'.repeat(127),
    '['.repeat(128) + ']'.repeat(128),
    `{"skipped":${'['.repeat(1_000_000)}${']'.repeat(1_000_000)},` + machine('"a"').slice(1),
    `{"skipped":${'{"k":'.repeat(100_000)}0${'}'.repeat(100_000)},` + machine('"a"').slice(1),
    '['.repeat(1_000_000),
  ];
  assert.deepEqual(compareFiles(inputFiles('limits', inputs)), []);
});

// A number where a name belongs comes back in the message in its shortest form, read and
// written by the module's own conversions.
test('numbers read and written as the program reads and writes them', () => {
  const chosen = [
    '0', '-0', '-0.0', '0e999', '1.5', '0.1', '0.3', '4.35', '123e-2', '-12.5e+3', '1e21', '1e22',
    '1e23', '8.41e21', '1e-7', '9.5367431640625e-7', '9007199254740992', '9007199254740993',
    '9007199254740993.0', '18446744073709551615.5', '18446744073709551616', '3.6893488147419103e19',
    '123456789012345678901234567890', '0.000000000000000000000000000000000000001',
    '5e-324', '4.9406564584124654e-324', '2.4703282292062327e-324', '2.4703282292062328e-324',
    '1.1125369292536007e-308', '2.2250738585072011e-308', '2.2250738585072014e-308',
    '8.98846567431158e307', '1.7976931348623157e308', '1.7976931348623158e308',
    '1.7976931348623159e308', '1e308', '1e309', '1e400', '-1e400', '1e-400', '-1e-400',
    '1.00000000000000011102230246251565404236316680908203125',
    '1.00000000000000011102230246251565404236316680908203125000000001',
    '1.00000000000000011102230246251565404236316680908203124999999999',
    '0.' + '0'.repeat(400) + '1', '1' + '0'.repeat(400), '1' + '0'.repeat(400) + 'e-400',
  ];
  // Doubles of every magnitude from random bit patterns, each written three ways: the
  // shortest text, 17 significant digits, and 25 with the digits past the double's own.
  const bits = new BigUint64Array(1);
  const value = new Float64Array(bits.buffer);
  let state = 0x9e3779b97f4a7c15n;
  const random = [];
  while (random.length < 300 * 3) {
    state ^= (state << 13n) & 0xffffffffffffffffn;
    state ^= state >> 7n;
    state ^= (state << 17n) & 0xffffffffffffffffn;
    bits[0] = state;
    if (!Number.isFinite(value[0])) continue;
    random.push(String(value[0]), value[0].toPrecision(17), value[0].toExponential(24));
  }
  const machines = [...chosen, ...random].map(
      (number) => `{"states":[[${number}]],"accept":[],"start":"a","transitions":[]}`);
  assert.deepEqual(compareFiles(inputFiles('numbers', machines)), []);
});

