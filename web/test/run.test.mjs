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
    verdict: 'accepted', read: 3, start: [0], silent: [], active: [0, 2], firstStep: 0,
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

test('a run keeps the window of steps asked for, writes its trace and lists what may be read next', () => {
  const text = JSON.stringify(table.machines[0].machine);
  // "a a b b a" goes to p q, p q, p r, p, p q.
  const cases = [
    { options: {}, firstStep: 0, afters: ['0,1', '0,1', '0,2', '0', '0,1'] },
    { options: { firstStep: 2, stepCount: 2 }, firstStep: 2, afters: ['0,2', '0'] },
    { options: { firstStep: 9 }, firstStep: 9, afters: [] },
    { options: { stepCount: 2, fromEnd: true }, firstStep: 3, afters: ['0', '0,1'] },
    { options: { stepCount: 0, fromEnd: true }, firstStep: 5, afters: [] },
    { options: { steps: false, firstStep: 1 }, firstStep: 1, afters: [] },
  ];
  for (const { options, firstStep, afters } of cases) {
    const run = quillmap.run(text, 'a a b b a', options);
    const label = JSON.stringify(options);
    assert.deepEqual([run.firstStep, run.steps.map(({ after }) => after.join()), run.read, run.active],
                     [firstStep, afters, 5, [0, 1]], label);
    assert.equal('trace' in run || 'next' in run, false, label);
  }
  const { trace, next } = quillmap.run(text, 'aab', { steps: false, trace: true, next: true });
  assert.equal(trace, 'start: p\n1. a → p, q\n2. a → the same states\n3. b → p, r\n');
  assert.deepEqual(next, [{ transition: 0, symbol: 'a' }, { transition: 0, symbol: 'b' }, { transition: 1, symbol: 'a' }]);
  for (const bad of [{ firstStep: -1 }, { firstStep: 1.5 }, { stepCount: NaN }, { stepCount: '3' }]) {
    assert.throws(() => quillmap.run(text, 'a', bad), TypeError, JSON.stringify(bad));
  }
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

test('the file\'s tests are edited as words added, taken out and changed, and run again', () => {
  const text = '{"states": [["a", "b"]], "accept": ["b"], "start": "a",\n'
    + ' "transitions": [{"type": "straight", "from": "a", "to": "b", "label": "x"}]}';
  const applied = (text, action) => {
    const edits = quillmap.edit(text, action);
    return edits.reduceRight((at, { begin, end, text: by }) => at.slice(0, begin) + by + at.slice(end), text);
  };
  let now = applied(text, { kind: 'add-test', word: 'x', verdict: 'rejected' });
  assert.equal(now, `${text.slice(0, -1)},\n "tests": {"rejected": ["x"]}}`);
  now = applied(now, { kind: 'add-test', word: 'é x', verdict: 'rejected' });
  assert.deepEqual(quillmap.inspect(now).tests.map(({ word, passed }) => [word, passed]), [['x', false], ['é x', false]]);
  now = applied(now, { kind: 'set-test', verdict: 'rejected', index: 0, word: 'x', to: 'accepted' });
  now = applied(now, { kind: 'remove-test', verdict: 'rejected', index: 0 });
  assert.equal(now, `${text.slice(0, -1)},\n "tests": {"rejected": [], "accepted": ["x"]}}`);
  assert.deepEqual(quillmap.inspect(now).tests.map(({ word, passed }) => [word, passed]), [['x', true]]);
  assert.deepEqual(quillmap.edit(now, { kind: 'remove-test', verdict: 'rejected', index: 0 }), []);
});
