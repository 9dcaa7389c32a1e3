#!/usr/bin/env node
// quillmap-check: reads each named machine, draws it and reports its failure or its warnings, a
// line per finding on standard output, as the native quillmap-check does.

import { readFileSync } from 'node:fs';
import { getSystemErrorMap } from 'node:util';

import { shownText } from '../markdown.js';
import { createQuillmap } from '../quillmap.js';

const USAGE = 'Usage: quillmap-check [--strict] FILE...\n';
const HELP = `Checks state machine specification files for failures and for what would look wrong in their drawings

${USAGE}
Arguments:
  FILE...        The specification files to check

Options:
      --strict   Exit with status 1 when any warning was given
  -h, --help     Print help
  -V, --version  Print version

Each finding is one line on standard output:
  FILE:LINE:COLUMN: error: MESSAGE
  FILE:LINE:COLUMN: warning: MESSAGE [KIND]
A finding with no place in the file is "FILE: error: MESSAGE".
`;

// The system's description of a failed call and its code, as the program gives them:
// "No such file or directory (os error 2)". Windows' codes are not the system's own in
// Node.js, so there the description stands alone.
function systemText(error) {
  const described = typeof error.errno === 'number' ? getSystemErrorMap().get(error.errno) : undefined;
  if (described === undefined) return error.message;
  const text = described[1].charAt(0).toUpperCase() + described[1].slice(1);
  return process.platform === 'win32' ? text : `${text} (os error ${-error.errno})`;
}

function usageError(first) {
  process.stderr.write(`${first}\n\n${USAGE}\nFor more information, try '--help'.\n`);
  return 2;
}

// "FILE:LINE:COLUMN: " at a span or the reader's place, or "FILE: " without one.
function place(file, span, line = null, column = null) {
  const at = span ?? (line === null ? null : { line, column: column ?? 0 });
  return at === null ? `${shownText(file)}: ` : `${shownText(file)}:${at.line}:${at.column}: `;
}

// The lines of one file's findings, and whether it failed or warned.
function checkFile(quillmap, file) {
  let bytes;
  try {
    bytes = readFileSync(file);
  } catch (error) {
    const message = error.syscall === 'open'
      ? `Failed to open input file: ${systemText(error)}`
      : `Malformed machine specification: ${systemText(error)}`;
    return { text: `${place(file, null)}error: ${shownText(message)}\n`, failed: true };
  }
  const result = quillmap.inspect(bytes);
  if (result.error) {
    const { span, line, column, message } = result.error;
    return { text: `${place(file, span, line, column)}error: ${shownText(message)}\n`, failed: true };
  }
  const text = result.warnings.map(({ kind, message, span }) =>
    `${place(file, span)}warning: ${shownText(message)} [${kind}]\n`).join('');
  return { text, warned: result.warnings.length > 0 };
}

async function main(args) {
  let strict = false;
  let operandsOnly = false;
  const files = [];
  for (const argument of args) {
    if (operandsOnly || argument === '-' || !argument.startsWith('-')) {
      files.push(argument);
    } else if (argument === '--') {
      operandsOnly = true;
    } else if (argument === '--strict') {
      strict = true;
    } else if (argument === '-h' || argument === '--help') {
      process.stdout.write(HELP);
      return 0;
    } else if (argument === '-V' || argument === '--version') {
      const quillmap = await createQuillmap();
      process.stdout.write(`quillmap-check ${quillmap.version}\n`);
      return 0;
    } else {
      return usageError(`error: unexpected argument '${shownText(argument)}'`);
    }
  }
  if (files.length === 0) return usageError('error: no FILE to check was given');

  const quillmap = await createQuillmap();
  let failed = false;
  let warned = false;
  for (const file of files) {
    const outcome = checkFile(quillmap, file);
    if (outcome.text !== '') process.stdout.write(outcome.text);
    failed ||= outcome.failed === true;
    warned ||= outcome.warned === true;
  }
  return failed || (strict && warned) ? 1 : 0;
}

// A reader that has gone does not change the status.
process.stdout.on('error', () => {});
process.stderr.on('error', () => {});
process.exitCode = await main(process.argv.slice(2));
