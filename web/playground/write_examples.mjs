// Writes examples.js for the playground: every machine in examples/, by file name, as the text
// of its file.
//
//   node write_examples.mjs OUTPUT EXAMPLE.json...

import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

const [output, ...inputs] = process.argv.slice(2);
const examples = Object.fromEntries(inputs.map((path) => [basename(path), readFileSync(path, 'utf8')])
  .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
writeFileSync(output, '// Written by the build from examples/: each machine by its file name.\n' +
                      `export const examples = ${JSON.stringify(examples, null, 2)};\n`);
