// The module's memory: a render that cannot have the memory it needs fails as the program
// does, and leaves the module as it was; renders one after another give back all they take.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  generatedMachine, loadQuillmap, moduleOf, runProgram, scratchDir, sourceDir,
} from './support.mjs';

const quillmap = await loadQuillmap();
const module = moduleOf(quillmap);
const work = scratchDir();
const example = join(sourceDir, 'examples', 'vending_machine.json');
const outOfMemory = { error: { kind: 'out-of-memory', message: 'Out of memory', line: null, column: null } };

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
  const starting = module.HEAP8.buffer.byteLength;
  assert.ok(large.length < starting && largeDocument.length > starting);

  // The machine fits, its document does not; then an input that does not fit itself.
  withoutGrowth(() => {
    assert.deepEqual(quillmap.render(large), outOfMemory);
    assert.deepEqual(quillmap.render(new Uint8Array(starting + 1).fill(0x20)), outOfMemory);
  });
  assert.equal(module.HEAP8.buffer.byteLength, starting);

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
      highWater = module.HEAP8.buffer.byteLength;
      heldAfterWarmUp = module._quillmap_heap_in_use();
    }
  }
  assert.equal(module.HEAP8.buffer.byteLength, highWater);
  assert.equal(module._quillmap_heap_in_use(), heldAfterWarmUp);
  assert.ok(heldAfterWarmUp < 512 * 1024, `${heldAfterWarmUp} bytes held between renders`);
});
