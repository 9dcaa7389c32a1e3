// The machines the run tests take through words, with what each word leaves: the verdict, the
// states it is in (names in grid order) and how many events were read (a run stops at the first
// that leaves no state). Shared by the module's test and the page's.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { sourceDir } from './support.mjs';

const example = (name) => readFileSync(join(sourceDir, 'examples', name), 'utf8');

// Words ending in "ab", or of a's alone, chosen at the start by two silent transitions (one `ε`,
// one unlabelled). `x` stands in two cells; the second is the state. Its `ε` loop leads nowhere new.
export const nondeterministic = JSON.stringify({
  states: [['s', 'p', 'q', 'r'], [], ['x', 'x']],
  accept: ['r', 'x'],
  start: 's',
  transitions: [
    { type: 'straight', from: 's', to: 'p', label: 'ε' },
    { type: 'straight', from: 's', to: 'x', label: '' },
    { type: 'self-arc', state: 'x', label: 'a', position: 'bottom' },
    { type: 'self-arc', state: 'x', label: 'ε', position: 'top' },
    { type: 'self-arc', state: 'p', label: 'a', position: 'top' },
    { type: 'self-arc', state: 'p', label: 'b', position: 'bottom' },
    { type: 'straight', from: 'p', to: 'q', label: 'a' },
    { type: 'straight', from: 'q', to: 'r', label: 'b' },
  ],
}, null, 2);

export const runs = [
  { name: 'divisible by 3 (binary, one character an event)', text: example('divisible_by_3.json'),
    words: [
      { word: '', verdict: 'accepted', states: ['r0'], steps: 0 },
      { word: '1', verdict: 'rejected', states: ['r1'], steps: 1 },
      { word: '11', verdict: 'accepted', states: ['r0'], steps: 2 },
      { word: '110', verdict: 'accepted', states: ['r0'], steps: 3 },
      { word: '111', verdict: 'rejected', states: ['r1'], steps: 3 },
      { word: '1010', verdict: 'rejected', states: ['r1'], steps: 4 },
      { word: '101', verdict: 'rejected', states: ['r2'], steps: 3 },
      { word: '1001', verdict: 'accepted', states: ['r0'], steps: 4 },
      { word: '0, 1,1', verdict: 'accepted', states: ['r0'], steps: 3 },
      { word: '12', verdict: 'stuck', states: [], steps: 2 },
      { word: '21', verdict: 'stuck', states: [], steps: 1 },
    ] },
  { name: 'turnstile (words of several letters, read as tokens)', text: example('turnstile.json'),
    words: [
      { word: 'coin,', verdict: 'rejected', states: ['open'], steps: 1 },
      { word: 'coin push', verdict: 'accepted', states: ['locked'], steps: 2 },
      { word: 'coin,coin', verdict: 'rejected', states: ['open'], steps: 2 },
      { word: ' push , coin  coin ', verdict: 'rejected', states: ['open'], steps: 3 },
      // Without a separator the word is its letters, and there is no event `c`.
      { word: 'coin', verdict: 'stuck', states: [], steps: 1 },
    ] },
  { name: 'nondeterministic, with silent transitions', text: nondeterministic,
    words: [
      { word: '', verdict: 'accepted', states: ['s', 'p', 'x'], steps: 0 },
      { word: 'a', verdict: 'accepted', states: ['p', 'q', 'x'], steps: 1 },
      { word: 'aa', verdict: 'accepted', states: ['p', 'q', 'x'], steps: 2 },
      { word: 'ab', verdict: 'accepted', states: ['p', 'r'], steps: 2 },
      { word: 'b', verdict: 'rejected', states: ['p'], steps: 1 },
      { word: 'aba', verdict: 'rejected', states: ['p', 'q'], steps: 3 },
      { word: 'abab', verdict: 'accepted', states: ['p', 'r'], steps: 4 },
      { word: 'b a b', verdict: 'accepted', states: ['p', 'r'], steps: 3 },
      { word: 'c', verdict: 'stuck', states: [], steps: 1 },
      { word: 'abca', verdict: 'stuck', states: [], steps: 3 },
    ] },
];

// `count` states s0, s1, ... in rows of 10, each with a loop on `a` and an `ε` link to the next,
// so that every state is current from the start on and after every `a`: the most states a run
// can be in, at every step. The last accepts.
export function chained(count) {
  const names = Array.from({ length: count }, (_, k) => `s${k}`);
  const rows = [];
  for (let at = 0; at < count; at += 10) rows.push(names.slice(at, at + 10));
  return JSON.stringify({
    states: rows,
    accept: [names.at(-1)],
    start: 's0',
    transitions: names.flatMap((name, k) => [
      { type: 'self-arc', state: name, label: 'a', position: 'top' },
      ...(k + 1 < count
        ? [{ type: 'arc', from: name, to: names[k + 1], label: 'ε', sweep: 'clockwise' }] : []),
    ]),
  });
}
