// The module's memory: a render that cannot have the memory it needs fails as the program
// does, and leaves the module as it was; renders one after another give back all they take;
// and memory that a large render grew is let go once it is done.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import {
  generatedMachine, loadQuillmap, moduleOf, runProgram, scratchDir, sourceDir,
} from './support.mjs';

const quillmap = await loadQuillmap();
// The module is looked up at each use: the package may have put a fresh one in its place.
const memorySize = () => moduleOf(quillmap).HEAP8.buffer.byteLength;
const startingSize = memorySize();
const work = scratchDir();
const example = join(sourceDir, 'examples', 'vending_machine.json');
const outOfMemory = {
  error: { kind: 'out-of-memory', message: 'Out of memory', reason: 'Out of memory', line: null, column: null, where: null },
};

// Runs `body` while the module's memory may not grow, as when a page has no more to give.
function withoutGrowth(body) {
  const grow = WebAssembly.Memory.prototype.grow;
  WebAssembly.Memory.prototype.grow = () => {
    throw new RangeError('WebAssembly.Memory.grow(): Maximum memory size exceeded');
  };
  try {
    return body();
  } finally {
    WebAssembly.Memory.prototype.grow = grow;
  }
}

// First, while the memory is at its starting size.
test('a render that runs out of memory fails as the program does, and the next one works', () => {
  const largePath = generatedMachine(50000, 1, work);
  const large = readFileSync(largePath);
  const largeDocument = runProgram(largePath, work).document;
  assert.ok(large.length < startingSize && largeDocument.length > startingSize);

  // The machine fits, its document does not; then an input that does not fit itself.
  withoutGrowth(() => {
    assert.deepEqual(quillmap.render(large), outOfMemory);
    assert.deepEqual(quillmap.render(new Uint8Array(startingSize + 1).fill(0x20)), outOfMemory);
  });
  assert.equal(memorySize(), startingSize);

  const native = runProgram(example, work);
  assert.ok(Buffer.from(quillmap.render(readFileSync(example)).svg).equals(native.document));
  assert.ok(Buffer.from(quillmap.render(large).svg).equals(largeDocument));
});

test('ten thousand renders in a row give back everything they take', () => {
  // Every 500th render is of 10^4 states, whose canvas takes blocks of 2 MiB.
  const large = readFileSync(generatedMachine(10000, 1, work));
  const inputs = [
    readFileSync(generatedMachine(1000, 1, work)),
    readFileSync(example, 'utf8'),
    readFileSync(join(sourceDir, 'examples', 'worker.json'), 'utf8'),
    '{"states":[[1.5]],"accept":[],"start":"a","transitions":[]}',
    '{"states":[["a"]],"accept":[],"start":"b","transitions":[]}',
    '{"states":[["a", "b"]],"accept":[],"start":"a","transitions":[["straight","a","c","x"]]}',
    new Uint8Array([0x7b, 0xff]),
    '['.repeat(200),
  ];
  const renders = 10000;
  let highWater = 0;
  let heldAfterWarmUp = 0;
  for (let i = 0; i < renders; ++i) {
    quillmap.render(i % 500 === 0 ? large : inputs[i % inputs.length]);
    // By now the memory has grown to what these renders ask for, and the number texts the
    // core remembers across renders (a few hundred KiB at most) are all taken: from here on
    // every render must give back all it takes.
    if (i === 999) {
      highWater = memorySize();
      heldAfterWarmUp = moduleOf(quillmap)._quillmap_heap_in_use();
    }
  }
  assert.equal(memorySize(), highWater);
  assert.equal(moduleOf(quillmap)._quillmap_heap_in_use(), heldAfterWarmUp);
  assert.ok(heldAfterWarmUp < 512 * 1024, `${heldAfterWarmUp} bytes held between renders`);
});

setFlagsFromString('--expose-gc');
const gc = runInNewContext('gc');

// Fails unless `held` (a WeakRef) is let go once this job is over and the heap collected:
// nothing in the package still holds it.
async function assertCollected(held, what) {
  for (let round = 0; round < 5 && held.deref() !== undefined; ++round) {
    await new Promise(setImmediate);
    gc();
  }
  assert.ok(held.deref() === undefined, `${what} is still held`);
}

test('memory that a render grew past 64 MiB is let go; a smaller one keeps its instance', async () => {
  const smaller = readFileSync(generatedMachine(10000, 1, work));
  const largePath = generatedMachine(100000, 1, work);
  const first = new WeakRef(moduleOf(quillmap));
  quillmap.render(smaller);
  // (Identity is asserted with ok: a failing equal would print the module's whole memory.)
  assert.ok(moduleOf(quillmap) === first.deref(), 'the instance stays while its memory is small');

  const rendered = quillmap.render(readFileSync(largePath));
  assert.ok(Buffer.from(rendered.svg).equals(runProgram(largePath, work).document));
  const grown = new WeakRef(first.deref().HEAP8.buffer);
  assert.ok(grown.deref().byteLength > 64 * 1024 * 1024, 'the render grew the memory past 64 MiB');
  assert.equal(memorySize(), startingSize);
  await assertCollected(grown, 'the grown memory');
  assert.ok(Buffer.from(quillmap.render(readFileSync(example)).svg).equals(runProgram(example, work).document));
});

test('a document longer than a JavaScript string can hold is out-of-memory, and its memory goes', async () => {
  // Every '&' of the label is "&amp;" in the document: 108 million make 540 MB, more than the
  // 2^29 - 24 characters a string may have.
  const head = '{"states":[["a"]],"accept":[],"start":"a","transitions":' +
      '[{"type":"self-arc","state":"a","position":"bottom","label":"';
  const tail = '"}]}';
  const input = new Uint8Array(head.length + 108_000_000 + tail.length).fill(0x26);
  const encoder = new TextEncoder();
  encoder.encodeInto(head, input);
  encoder.encodeInto(tail, input.subarray(input.length - tail.length));
  const used = new WeakRef(moduleOf(quillmap));
  assert.deepEqual(quillmap.render(input), outOfMemory);
  assert.equal(memorySize(), startingSize);
  await assertCollected(used, 'the instance that rendered it');
  assert.ok(Buffer.from(quillmap.render(readFileSync(example)).svg).equals(runProgram(example, work).document));
});
