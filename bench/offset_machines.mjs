#!/usr/bin/env node
// The two-state machines that put the trigonometry on every direction of a small grid: states
// "a" and "b" with b at (dx, dy) cells from a, for |dx| and |dy| from 0 to 12 in each of the
// four sign quadrants (672 machines: the axes are met from both sides), each with a straight
// arrow a to b and arcs of both sweeps, a to b and b to a. For comparing documents across
// builds and platforms (bench/same_outputs, the WebAssembly package's tests).
//
//   node bench/offset_machines.mjs DIR      # writes DIR/offset_<p|m><|dx|>_<p|m><|dy|>.json
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

// Every machine as { name, text }, the text one line of JSON with a line feed.
export function offsetMachines() {
  const machines = [];
  for (const sx of [1, -1]) {
    for (const sy of [1, -1]) {
      for (let ax = 0; ax <= 12; ++ax) {
        for (let ay = 0; ay <= 12; ++ay) {
          if (ax === 0 && ay === 0) continue;
          const dx = sx * ax;
          const dy = sy * ay;
          // a sits where both offsets stay inside the grid; every other cell is empty.
          const column = dx < 0 ? -dx : 0;
          const row = dy < 0 ? -dy : 0;
          const rows = Array.from({ length: ay + 1 }, () =>
            Array.from({ length: ax + 1 }, () => null));
          rows[row][column] = 'a';
          rows[row + dy][column + dx] = 'b';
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
          machines.push({
            name: `offset_${sx > 0 ? 'p' : 'm'}${ax}_${sy > 0 ? 'p' : 'm'}${ay}.json`,
            text: `${JSON.stringify(machine)}\n`,
          });
        }
      }
    }
  }
  return machines;
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = process.argv[2];
  if (!dir) {
    console.error('usage: node bench/offset_machines.mjs DIR');
    process.exit(2);
  }
  mkdirSync(dir, { recursive: true });
  const machines = offsetMachines();
  for (const { name, text } of machines) writeFileSync(join(dir, name), text);
  console.log(`${machines.length} machines in ${dir}`);
}
