// The playground's run of a machine, without a page: machines drawn by the package's inspect,
// run on words, and what a run keeps across a change of the text.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadQuillmap, sourceDir } from './support.mjs';
import { chained, nondeterministic, runs } from './run_machines.mjs';

const {
  eventsFrom, machineKey, machineOf, runWord, startStates, step, tokensOf, traceText, verdictOf, wordRun,
} = await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'run_machine.js')).href);

const quillmap = await loadQuillmap();
const machineIn = (text) => {
  const { map, error } = quillmap.inspect(text);
  assert.equal(error, undefined);
  return { map, machine: machineOf(map) };
};

for (const { name, text, words } of runs) {
  test(`words through ${name}`, () => {
    const { machine } = machineIn(text);
    for (const { word, verdict, states, steps } of words) {
      const run = runWord(machine, word);
      const last = run.at(-1).states;
      assert.deepEqual({ verdict: verdictOf(machine, last), states: last.map((k) => machine.states[k].name),
                         steps: run.length - 1 },
                       { verdict, states, steps }, JSON.stringify(word));
    }
  });
}

test('a name in several cells is run at its last cell', () => {
  const { map, machine } = machineIn(nondeterministic);
  const cells = startStates(machine).map((k) => [map.states[k].name, map.states[k].row, map.states[k].column]);
  assert.deepEqual(cells, [['s', 0, 0], ['p', 0, 1], ['x', 2, 1]]);
});

test('the events offered are those leaving the current states, each once, silent ones not', () => {
  const { machine } = machineIn(nondeterministic);
  const cases = [
    { after: [], events: ['a', 'b'] },
    { after: ['a', 'b'], events: ['a', 'b'] },
    { after: ['c'], events: [] },
  ];
  for (const { after, events } of cases) {
    const states = after.reduce((at, event) => step(machine, at, event), startStates(machine));
    assert.deepEqual(eventsFrom(machine, states), events, after.join(' '));
  }
  // A label is the event it shows: white space collapsed and trimmed; one of white space alone is
  // silent, as an empty one is.
  const spaced = machineIn(JSON.stringify({ states: [['a', 'b', 'c']], accept: ['c'], start: 'a',
    transitions: [{ type: 'straight', from: 'a', to: 'b', label: '  ' },
                  { type: 'straight', from: 'b', to: 'c', label: ' go\t on ' }] })).machine;
  const start = startStates(spaced);
  assert.deepEqual(start.map((k) => spaced.states[k].name), ['a', 'b']);
  assert.deepEqual(eventsFrom(spaced, start), ['go on']);
});

test('a word is its characters, or its tokens when it holds white space or commas', () => {
  const cases = [
    ['', []],
    ['abc', ['a', 'b', 'c']],
    ['a b,c', ['a', 'b', 'c']],
    [' ,coin,, push\n', ['coin', 'push']],
    ['ε𝑥e\u0301', ['ε', '𝑥', 'e\u0301']],
  ];
  for (const [word, tokens] of cases) assert.deepEqual(tokensOf(word), tokens, JSON.stringify(word));
});

test('a run goes on across a change of the text only while the machine is the same', () => {
  const text = runs[0].text;
  const key = (text) => machineKey(machineIn(text).machine);
  const same = [
    text.replaceAll('\n  ', '\n    '),
    text.replace('[], ', '').replace('"position": "bottom"', '"position": "top"'),
    text.replace('"sweep": "clockwise"', '"sweep": "anti-clockwise"'),
  ];
  for (const changed of same) assert.equal(key(changed), key(text), changed);
  const other = [
    text.replace('"accept": ["r0"]', '"accept": ["r1"]'),
    text.replace('"start": "r0"', '"start": "r1"'),
    text.replace('"label": "0"', '"label": "2"'),
    text.replace('"to": "r1"', '"to": "r2"'),
  ];
  for (const changed of other) assert.notEqual(key(changed), key(text), changed);
});

test('a word read a slice at a time gives the steps of the whole word', () => {
  const { machine } = machineIn(nondeterministic);
  for (const { word } of runs[2].words) {
    const run = wordRun(machine, word);
    // Told to stop after each event, each slice but the last reads one.
    const lengths = [];
    while (!run.advance(() => false)) lengths.push(run.steps.length);
    assert.deepEqual(lengths, lengths.map((_, k) => k + 2), JSON.stringify(word));
    assert.deepEqual(run.steps, runWord(machine, word), JSON.stringify(word));
  }
});

test('a long run through the same states holds them once, and its trace names them once', () => {
  const { machine } = machineIn(chained(30));
  const steps = runWord(machine, 'a'.repeat(2000));
  assert.equal(steps.length, 2001);
  assert.equal(steps.at(-1).states.length, 30);
  assert.equal(new Set(steps.map(({ states }) => states)).size, 1);
  const names = Array.from({ length: 30 }, (_, k) => `s${k}`).join(', ');
  const lines = traceText(machine, steps).split('\n');
  assert.deepEqual([lines.length, lines[0], lines[1], lines[2000], lines[2001]],
                   [2002, `start: ${names}`, '1. a → the same states', '2000. a → the same states', '']);
});

test('the copied trace is a line a step, naming the states where they change', () => {
  const { machine } = machineIn(nondeterministic);
  assert.equal(traceText(machine, runWord(machine, 'aabc')), [
    'start: s, p, x',
    '1. a → p, q, x',
    '2. a → the same states',
    '3. b → p, r',
    '4. c → no state',
    '',
  ].join('\n'));
  assert.equal(traceText(machine, runWord(machine, '')), 'start: s, p, x\n');
});
