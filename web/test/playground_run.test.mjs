// The text the playground makes of the library's runs: the copied trace, naming the states where
// they change and a long run through the same states in a short line a step.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadQuillmap, sourceDir } from './support.mjs';
import { chained, endsInAb, nondeterministic } from './run_machines.mjs';

const { traceText } = await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'run_machine.js')).href);

const quillmap = await loadQuillmap();
const namesIn = (text) => quillmap.inspect(text).map.states.map(({ name }) => name);
const traceOf = (text, word) => traceText(namesIn(text), quillmap.run(text, word));

test('the copied trace is a line a step, naming the states where they change', () => {
  assert.equal(traceOf(nondeterministic, 'aab'), [
    'start: s, p, x',
    '1. a → p, q, x',
    '2. a → the same states',
    '3. b → p, r',
    '',
  ].join('\n'));
  assert.equal(traceOf(nondeterministic, 'ε'), 'start: s, p, x\n');
  // Over a loop on two symbols.
  assert.equal(traceOf(endsInAb, 'a a b'), 'start: q0\n1. a → q0, q1\n2. a → the same states\n3. b → q0, q2\n');
  const stuck = JSON.stringify({ states: [['u', 'v']], accept: ['v'], start: 'u',
                                 transitions: [{ type: 'straight', from: 'u', to: 'v', label: 'a' }] });
  assert.equal(traceOf(stuck, 'aa'), 'start: u\n1. a → v\n2. a → no state\n');
});

test('a long run through the same states names them once', () => {
  const text = chained(30);
  const lines = traceOf(text, 'a'.repeat(2000)).split('\n');
  const names = Array.from({ length: 30 }, (_, k) => `s${k}`).join(', ');
  assert.deepEqual([lines.length, lines[0], lines[1], lines[2000], lines[2001]],
                   [2002, `start: ${names}`, '1. a → the same states', '2000. a → the same states', '']);
});
