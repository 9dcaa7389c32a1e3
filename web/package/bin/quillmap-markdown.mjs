#!/usr/bin/env node
// quillmap-markdown: replaces each quillmap block of a Markdown document with its diagram,
// inline or as files of their own, and passes everything else through as it is.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { parseArgs } from 'node:util';

import {
  blockFailure, errorBoxHtml, figureHtml, findQuillmapBlocks, isFileName, placedMessage,
} from '../markdown.js';
import { createQuillmap } from '../quillmap.js';

const HELP = `Usage: quillmap-markdown [--files DIR] [--keep-going] [INPUT.md]

Reads INPUT.md (standard input when it is absent or "-") and writes it to standard output with
every fenced code block whose info string starts with the word quillmap replaced by the
diagram of the machine it holds. Everything else passes through byte for byte. Blocks inside
block quotes and list items are left as they are.

  (default)       each block becomes <figure class="quillmap"><svg ...></svg></figure>
  --files DIR     each diagram is written to DIR/NAME.svg as a standalone SVG file, and the
                  block becomes the image link ![NAME](DIR/NAME.svg); NAME is the block's
                  name= attribute (\`\`\`quillmap name=door), or quillmap-N for the Nth block
  --keep-going    a block that does not draw becomes a visible error box
                  (<pre class="quillmap-error">) holding its message, and the rest goes on
  -h, --help      prints this help

A block that does not draw is reported on standard error as
  FILE:LINE: MESSAGE
FILE being the input's name (<stdin> for standard input), LINE the line of the block's opening
fence, and MESSAGE the program's own, its "at line L column C" counted in the Markdown file.
Without --keep-going nothing is written then; with it the page and files are still written.
Exit status: 0 when every block drew, 1 when one did not, 2 for a wrong command line or an
input or output that cannot be read or written.
`;

function fail(status, message) {
  process.stderr.write(`quillmap-markdown: ${message}\n`);
  process.exit(status);
}

let options;
try {
  options = parseArgs({
    allowPositionals: true,
    options: {
      files: { type: 'string' },
      'keep-going': { type: 'boolean' },
      help: { type: 'boolean', short: 'h' },
    },
  });
} catch (error) {
  fail(2, `${error.message}\nTry 'quillmap-markdown --help'.`);
}
if (options.values.help) {
  process.stdout.write(HELP);
  process.exit(0);
}
if (options.positionals.length > 1) fail(2, 'one input at most');
const inputPath = options.positionals[0] ?? '-';
const fromStdin = inputPath === '-';
const inputName = fromStdin ? '<stdin>' : inputPath;
const filesDir = options.values.files;
const keepGoing = options.values['keep-going'] === true;

let input;
try {
  input = readFileSync(fromStdin ? 0 : inputPath);
} catch (error) {
  fail(2, `cannot read ${inputName}: ${error.message}`);
}
// One character a byte, so that what is not replaced is written back as it came.
const text = input.toString('latin1');
const blocks = findQuillmapBlocks(text);

const quillmap = blocks.length > 0 ? await createQuillmap() : null;
const failures = [];
const files = [];
const taken = new Set();
const pieces = [];
let at = 0;
blocks.forEach((block, index) => {
  pieces.push(input.subarray(at, block.start));
  at = block.end;
  let html = null;
  let failure = null;
  const name = block.name ?? `quillmap-${index + 1}`;
  if (filesDir !== undefined && !isFileName(name)) {
    failure = `the block's name "${name}" is not a file name (letters, digits, '.', '_', '-')`;
  } else if (filesDir !== undefined && taken.has(name)) {
    failure = `the block's name "${name}" is taken by an earlier block`;
  } else {
    const result = quillmap.render(Buffer.from(block.content, 'latin1'));
    if (result.error) {
      failure = placedMessage(result.error, block.line, block.removed);
    } else if (filesDir !== undefined) {
      taken.add(name);
      files.push({ path: join(filesDir, `${name}.svg`), svg: quillmap.standalone(result.svg) });
      html = `![${name}](${filesDir.replace(/\/+$/, '')}/${name}.svg)`;
    } else {
      html = figureHtml(result.svg);
    }
  }
  if (failure !== null) {
    const report = blockFailure(inputName, block.line, failure);
    failures.push(report);
    html = errorBoxHtml(report);
  }
  // The replacement keeps the fence's indent and line end, and a blank line after it ends
  // the HTML or paragraph it makes before the text that follows.
  const blankAfter = block.followedByText ? block.eol : '';
  pieces.push(Buffer.from(`${block.indent}${html}${block.eol}${blankAfter}`, 'utf8'));
});
pieces.push(input.subarray(at));

for (const report of failures) process.stderr.write(`${report}\n`);
if (failures.length > 0 && !keepGoing) process.exit(1);

try {
  if (files.length > 0) mkdirSync(filesDir, { recursive: true });
  for (const file of files) writeFileSync(file.path, file.svg);
} catch (error) {
  fail(2, `cannot write ${error.path ?? filesDir}: ${error.message}`);
}
process.stdout.write(Buffer.concat(pieces), () => process.exit(failures.length > 0 ? 1 : 0));
