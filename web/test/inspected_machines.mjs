// The machines the inspection tests draw: the examples, which are meant to give no warning, and
// small machines each made to show one fault a person sees in the picture.

import { readFileSync } from 'node:fs';
import { basename, join } from 'node:path';

import { filesUnder, sourceDir } from './support.mjs';

export const examples = filesUnder(join(sourceDir, 'examples'), (name) => name.endsWith('.json'))
  .map((path) => ({ name: basename(path, '.json'), text: readFileSync(path, 'utf8') }));

const machine = (states, start, transitions, accept = []) =>
  JSON.stringify({ states, accept, start, transitions }, null, 1);

export const faulty = [
  { name: 'long name', text: machine([['red+amber+green', 'b']], 'b', []) },
  { name: 'long self-loop label',
    text: machine([['a']], 'a', [
      { type: 'self-arc', state: 'a', label: 'pedestrian button pressed', position: 'top' }]) },
  { name: 'both ways straight',
    text: machine([['a', 'b']], 'a', [
      { type: 'straight', from: 'a', to: 'b', label: 'x' },
      { type: 'straight', from: 'b', to: 'a', label: 'y' }]) },
  { name: 'through a state',
    text: machine([['a', 'b', 'c']], 'a', [{ type: 'straight', from: 'a', to: 'c', label: 'x' }]) },
  { name: 'arc out of the bottom row',
    text: machine([['a', 'b']], 'a', [
      { type: 'arc', from: 'a', to: 'b', label: 'down', sweep: 'anti-clockwise' }]) },
  { name: 'unreachable', text: machine([['a'], ['b']], 'a', []) },
  { name: 'names beyond ASCII',
    text: machine([['état', '\u{1f600}']], 'état', [
      { type: 'arc', from: 'état', to: '\u{1f600}', label: 'é→', sweep: 'clockwise' },
      { type: 'self-arc', state: '\u{1f600}', label: 'ü', position: 'bottom' }], ['\u{1f600}']) },
  // Words the picture leaves out, after text beyond ASCII: the spans count what lies before them.
  { name: 'unknown accepting name and members',
    text: JSON.stringify({ états: 1, states: [['é', 'b']], accept: ['ü', 'b'], start: 'é',
      transitions: [{ type: 'straight', from: 'é', to: 'b', label: 'ß', sweep: 'clockwise' },
        { type: 'self-arc', state: 'b', label: 'x', position: 'top', positon: 'bottom' }] }, null, 1) },
];
