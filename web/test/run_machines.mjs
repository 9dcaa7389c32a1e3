// The machines the page's run tests take through words, with what the library's run leaves: the
// verdict, the states it is in (names in grid order) and how many symbols were read (a run stops
// at the first that leaves no state), or the message for a word that is not the machine's
// symbols.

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

// Words ending in "ab" over a and b, the loop one transition on both symbols.
export const endsInAb = JSON.stringify({
  states: [['q0', 'q1', 'q2']],
  accept: ['q2'],
  start: 'q0',
  transitions: [
    { type: 'self-arc', state: 'q0', label: 'a,b', position: 'top' },
    { type: 'straight', from: 'q0', to: 'q1', label: 'a' },
    { type: 'straight', from: 'q1', to: 'q2', label: 'b' },
  ],
}, null, 2);

// "ab" alone: any other word of a's and b's leaves no state.
const onlyAb = JSON.stringify({
  states: [['u', 'v', 'w']],
  accept: ['w'],
  start: 'u',
  transitions: [
    { type: 'straight', from: 'u', to: 'v', label: 'a' },
    { type: 'straight', from: 'v', to: 'w', label: 'b' },
  ],
});

const notSymbol = (part) => `\`${part}\` is not a symbol of this machine`;

export const runs = [
  { name: 'divisible by 3 (binary)', text: example('divisible_by_3.json'),
    words: [
      { word: '', verdict: 'accepted', states: ['r0'], steps: 0 },
      { word: '1', verdict: 'rejected', states: ['r1'], steps: 1 },
      { word: '110', verdict: 'accepted', states: ['r0'], steps: 3 },
      { word: '101', verdict: 'rejected', states: ['r2'], steps: 3 },
      { word: '0, 1,1', verdict: 'accepted', states: ['r0'], steps: 3 },
      { word: '12', error: notSymbol('2') },
    ] },
  { name: 'turnstile (symbols of several letters)', text: example('turnstile.json'),
    words: [
      { word: 'coin', verdict: 'rejected', states: ['open'], steps: 1 },
      { word: 'coin,', verdict: 'rejected', states: ['open'], steps: 1 },
      { word: 'coinpush', verdict: 'accepted', states: ['locked'], steps: 2 },
      { word: ' push , coin  coin ', verdict: 'rejected', states: ['open'], steps: 3 },
      { word: 'coin x', error: notSymbol('x') },
    ] },
  { name: 'nondeterministic, with silent transitions', text: nondeterministic,
    words: [
      { word: 'ε', verdict: 'accepted', states: ['s', 'p', 'x'], steps: 0 },
      { word: 'aa', verdict: 'accepted', states: ['p', 'q', 'x'], steps: 2 },
      { word: 'ab', verdict: 'accepted', states: ['p', 'r'], steps: 2 },
      { word: 'b', verdict: 'rejected', states: ['p'], steps: 1 },
      { word: 'b a b', verdict: 'accepted', states: ['p', 'r'], steps: 3 },
      { word: 'abca', error: notSymbol('ca') },
    ] },
  { name: 'a loop on a,b', text: endsInAb,
    words: [
      { word: 'aab', verdict: 'accepted', states: ['q0', 'q2'], steps: 3 },
      { word: 'aba', verdict: 'rejected', states: ['q0', 'q1'], steps: 3 },
      { word: 'λ', verdict: 'rejected', states: ['q0'], steps: 0 },
    ] },
  { name: '"ab" alone', text: onlyAb,
    words: [
      { word: 'ab', verdict: 'accepted', states: ['w'], steps: 2 },
      { word: 'aab', verdict: 'stuck', states: [], steps: 2 },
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
