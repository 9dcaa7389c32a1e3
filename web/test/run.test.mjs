// The package's run gives what the library's gives from C++: the table of machines and words of
// tests/runs/machine_runs.json, the steps of a run as data, and the analysis and the file's
// tests an inspection carries.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { loadQuillmap, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const table = JSON.parse(readFileSync(join(sourceDir, 'tests', 'runs', 'machine_runs.json'), 'utf8'));

test('every word of the table gives the verdict worked by hand', () => {
  for (const { name, machine, words } of table.machines) {
    const text = JSON.stringify(machine);
    const { map } = quillmap.inspect(text);
    for (const { word, verdict, active, part } of words) {
      const run = quillmap.run(text, word);
      const label = `${name}: ${JSON.stringify(word)}`;
      if (part !== undefined) {
        assert.deepEqual(run.error, { kind: 'unknown-symbol', message: `\`${part}\` is not a symbol of this machine`,
                                      part, index: word.indexOf(part) }, label);
        continue;
      }
      assert.equal(run.verdict, verdict, label);
      assert.deepEqual(run.active.map((k) => map.states[k].name), active, label);
      assert.equal(run.steps.length, run.read, label);
      const without = quillmap.run(text, word, { steps: false });
      assert.deepEqual({ ...without, steps: run.steps }, run, label);
      assert.deepEqual(without.steps, [], label);
    }
  }
});

test('a run gives its steps with the transitions taken, and a word index counts UTF-16 units', () => {
  const text = JSON.stringify(table.machines[0].machine);
  assert.deepEqual(quillmap.run(text, 'aab'), {
    verdict: 'accepted', read: 3, start: [0], silent: [], active: [0, 2],
    steps: [
      { symbol: 'a', before: [0], after: [0, 1], taken: [0, 1], silent: [] },
      { symbol: 'a', before: [0, 1], after: [0, 1], taken: [0, 1], silent: [] },
      { symbol: 'b', before: [0, 1], after: [0, 2], taken: [0, 2], silent: [] },
    ],
  });
  assert.equal(quillmap.run(text, '\u{1f600}a ab \u{1f600}c').error.index, 0);
  assert.equal(quillmap.run(text, 'a é').error.index, 2);
  // A machine that cannot be drawn fails as inspect fails, span and all.
  const unknown = '{"states": [["é"]], "accept": [], "start": "b", "transitions": []}';
  assert.deepEqual(quillmap.run(unknown, 'x'), { error: quillmap.inspect(unknown).error });
  assert.throws(() => quillmap.run(text, 7), TypeError);
});

test('an inspection says what kind of machine it is and runs the file\'s tests', () => {
  const text = readFileSync(join(sourceDir, 'examples', 'turnstile.json'), 'utf8')
    .replace('"coin push coin"]', '"coin push coin", "coinpush", "coin x"]');
  const { analysis, tests, testProblems } = quillmap.inspect(text);
  assert.deepEqual(analysis, { alphabet: ['coin', 'push'], deterministic: true, nondeterminism: [],
                               complete: true, missing: [] });
  assert.deepEqual(testProblems, []);
  const failed = tests.filter(({ passed }) => !passed);
  assert.deepEqual(failed.map(({ message, span }) => [message, text.slice(span.begin, span.end)]), [
    ['"coinpush" is accepted, expected rejected', '"coinpush"'],
    ['"coin x": `x` is not a symbol of this machine', '"coin x"'],
  ]);
  assert.deepEqual(failed[1].error, { kind: 'unknown-symbol', message: '`x` is not a symbol of this machine',
                                      part: 'x', index: 5 });
  const nfa = quillmap.inspect(JSON.stringify(table.machines[4].machine)).analysis;
  assert.equal(nfa.deterministic, false);
  assert.deepEqual(nfa.nondeterminism.map(({ state, symbol }) => [state, symbol]), [[0, ''], [1, ''], [2, '']]);
  assert.deepEqual(nfa.missing.map(({ state, symbols, count }) => [state, symbols, count]),
                   [[0, ['x', 'y'], 2], [1, ['x', 'y'], 2], [2, ['y'], 1], [3, ['x'], 1]]);
});
