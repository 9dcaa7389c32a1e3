#!/usr/bin/env node
// Writes the two-state machines that put the trigonometry on every direction of a small grid:
// states "a" and "b" with b at (dx, dy) cells from a, for |dx| and |dy| from 0 to 12 in each of
// the four sign quadrants (672 machines: the axes are met from both sides), each with a
// straight arrow a to b and arcs of both sweeps, a to b and b to a. For comparing documents
// across builds and platforms (bench/same_outputs, the WebAssembly and Windows checks).
//
//   node bench/offset_machines.mjs DIR      # writes DIR/offset_<sx><|dx|>_<sy><|dy|>.json
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node bench/offset_machines.mjs DIR');
  process.exit(2);
}
mkdirSync(dir, { recursive: true });

let count = 0;
for (const sx of [1, -1]) {
  for (const sy of [1, -1]) {
    for (let ax = 0; ax <= 12; ++ax) {
      for (let ay = 0; ay <= 12; ++ay) {
        if (ax === 0 && ay === 0) continue;
        const dx = sx * ax;
        const dy = sy * ay;
        // a sits where both offsets stay inside the grid; every other cell is empty.
        const ax0 = dx < 0 ? -dx : 0;
        const ay0 = dy < 0 ? -dy : 0;
        const rows = Array.from({ length: Math.abs(dy) + 1 }, () =>
          Array.from({ length: Math.abs(dx) + 1 }, () => null));
        rows[ay0][ax0] = 'a';
        rows[ay0 + dy][ax0 + dx] = 'b';
        const machine = {
          states: rows,
          accept: ['b'],
          start: 'a',
          transitions: [
            { type: 'straight', from: 'a', to: 'b', label: 's' },
            { type: 'arc', from: 'a', to: 'b', label: 'c', sweep: 'clockwise' },
            { type: 'arc', from: 'b', to: 'a', label: 'n', sweep: 'anti-clockwise' },
          ],
        };
        const name = `offset_${sx > 0 ? 'p' : 'm'}${ax}_${sy > 0 ? 'p' : 'm'}${ay}.json`;
        writeFileSync(join(dir, name), `${JSON.stringify(machine)}\n`);
        ++count;
      }
    }
  }
}
console.log(`${count} machines in ${dir}`);
