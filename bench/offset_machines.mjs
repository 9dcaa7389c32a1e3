#!/usr/bin/env node
// Writes the machines of two states at every grid offset from -12 to 12 (rows and columns,
// every pair but the state onto itself) into a folder, one file each: a straight arrow from
// the first state to the second and an arc each way, so every direction a transition can
// take on the grid is drawn with its label's position and rotation. These are the machines
// on which C runtimes' sine, cosine and arc tangent used to show in the document's digits.
//
//   bench/offset_machines.mjs FOLDER

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [folder] = process.argv.slice(2);
if (!folder) {
  console.error('usage: bench/offset_machines.mjs FOLDER');
  process.exit(2);
}
mkdirSync(folder, { recursive: true });

const reach = 12;
let written = 0;
for (let rows = -reach; rows <= reach; rows++) {
  for (let columns = -reach; columns <= reach; columns++) {
    if (rows === 0 && columns === 0) continue;
    // "a" sits where the offset to "b" stays inside the grid.
    const a = [Math.max(0, -rows), Math.max(0, -columns)];
    const b = [a[0] + rows, a[1] + columns];
    const height = Math.max(a[0], b[0]) + 1;
    const grid = Array.from({ length: height }, () => []);
    for (const [name, [row, column]] of [['a', a], ['b', b]]) {
      while (grid[row].length < column) grid[row].push(null);
      grid[row][column] = name;
    }
    const machine = {
      states: grid,
      accept: ['b'],
      start: 'a',
      transitions: [
        { type: 'straight', from: 'a', to: 'b', label: 'ab' },
        { type: 'arc', from: 'a', to: 'b', label: 'over', sweep: 'clockwise' },
        { type: 'arc', from: 'b', to: 'a', label: 'back', sweep: 'anti-clockwise' },
      ],
    };
    const name = `offset_${rows}_${columns}.json`;
    writeFileSync(join(folder, name), `${JSON.stringify(machine)}\n`);
    written++;
  }
}
console.log(`${written} machines in ${folder}`);
