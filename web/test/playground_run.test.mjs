// The windows of steps the playground asks the library for: at every place of a word, the window
// asked for holds the steps the page shows there (its trace rows and the step just taken), as
// the whole run has them; and the library's trace names a long run's states once.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadQuillmap, sourceDir } from './support.mjs';
import { chained, nondeterministic } from './run_machines.mjs';

const { holds, stepsOf, TRACE_ROWS, MARGIN, windowFor } =
  await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'run_machine.js')).href);

const quillmap = await loadQuillmap();

test('the window asked for at each place holds the steps shown there, and the places near it', () => {
  const word = 'a a b a b b a a a b a b'.repeat(30);
  const whole = quillmap.run(nondeterministic, word);
  const length = whole.read;
  const places = [0, 1, 2, TRACE_ROWS - 1, TRACE_ROWS, TRACE_ROWS + 1, TRACE_ROWS + MARGIN,
                  TRACE_ROWS + MARGIN + 1, 200, length - 1, length];
  for (const position of places) {
    const window = quillmap.run(nondeterministic, word, windowFor(position));
    assert.equal(holds(window, position), true, `at ${position}`);
    const first = Math.max(0, position - TRACE_ROWS);
    assert.deepEqual(stepsOf(window, first, position), whole.steps.slice(first, position), `at ${position}`);
    // A step either way is held too, but at the start or the end of the word.
    for (const near of [position - 1, position + 1]) {
      if (near < 0 || near > length) continue;
      assert.equal(holds(window, near), true, `${near} from ${position}`);
    }
  }
  // A window from the end holds the end alone.
  const end = quillmap.run(nondeterministic, word, { fromEnd: true, stepCount: TRACE_ROWS });
  assert.deepEqual([holds(end, length), holds(end, length - 1)], [true, false]);
});

test('a long run through the same states names them once in its trace', () => {
  const { trace } = quillmap.run(chained(30), 'a'.repeat(2000), { steps: false, trace: true });
  const lines = trace.split('\n');
  const names = Array.from({ length: 30 }, (_, k) => `s${k}`).join(', ');
  assert.deepEqual([lines.length, lines[0], lines[1], lines[2000], lines[2001]],
                   [2002, `start: ${names}`, '1. a → the same states', '2000. a → the same states', '']);
});
