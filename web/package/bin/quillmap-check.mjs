#!/usr/bin/env node
// quillmap-check: reads each named machine, draws it and reports its failure or its warnings and
// the tests of its file it fails, a line per finding on standard output, as the native
// quillmap-check does.

import { readFileSync, writeSync } from 'node:fs';

import { shownText } from '../markdown.js';
import { systemText } from './system_text.mjs';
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
  FILE:LINE:COLUMN: error: "WORD" is accepted, expected rejected [test]
A finding with no place in the file is "FILE: error: MESSAGE".
`;

// What reaches the terminal: control characters written out as in the program's messages, and
// the bidirectional embeddings, overrides and isolates too, which would reorder the line.
function terminalText(text) {
  return shownText(text).replace(/[\u202a-\u202e\u2066-\u2069]/g,
    (c) => `\\u{${c.charCodeAt(0).toString(16)}}`);
}

// Writes all of `text` to standard output, waiting out a non-blocking pipe; a failure is thrown.
function writeOut(text) {
  const bytes = Buffer.from(text);
  let written = 0;
  while (written < bytes.length) {
    try {
      written += writeSync(1, bytes, written, bytes.length - written);
    } catch (error) {
      if (error.code !== 'EAGAIN') throw error;
    }
  }
}

function usageError(first) {
  process.stderr.write(`${first}\n\n${USAGE}\nFor more information, try '--help'.\n`);
  return 2;
}

// "FILE:LINE:COLUMN: " at a span or the reader's place, or "FILE: " without one.
function place(file, span, line = null, column = null) {
  const at = span ?? (line === null ? null : { line, column: column ?? 0 });
  return at === null ? `${terminalText(file)}: ` : `${terminalText(file)}:${at.line}:${at.column}: `;
}

// One place per finding: the message without the reader's own, and for an unknown state the
// member that names it.
function failureText({ reason, where }) {
  return where === null ? terminalText(reason) : `${terminalText(reason)} ${where}`;
}

// The lines of one file's findings, and whether it failed or warned.
function checkFile(quillmap, file) {
  let bytes;
  try {
    bytes = readFileSync(file);
  } catch (error) {
    // A file too big for one buffer is out of memory here, as it is for the native checker.
    if (error.code === 'ERR_FS_FILE_TOO_LARGE' || error instanceof RangeError) {
      return { text: `${place(file, null)}error: Out of memory\n`, failed: true };
    }
    const message = error.syscall === 'open'
      ? `Failed to open input file: ${systemText(error)}`
      : `Malformed machine specification: ${systemText(error)}`;
    return { text: `${place(file, null)}error: ${terminalText(message)}\n`, failed: true };
  }
  const result = quillmap.inspect(bytes);
  if (result.error) {
    const { span, line, column } = result.error;
    return { text: `${place(file, span, line, column)}error: ${failureText(result.error)}\n`, failed: true };
  }
  const warnings = result.warnings.map(({ kind, message, span }) =>
    `${place(file, span)}warning: ${terminalText(message)} [${kind}]\n`).join('');
  // The tests' problems and the tests that did not pass, in the file's order.
  const failedTests = [...result.testProblems, ...result.tests.filter(({ passed }) => !passed)]
    .sort((a, b) => (a.span?.begin ?? 0) - (b.span?.begin ?? 0));
  const tests = failedTests.map(({ message, span }) =>
    `${place(file, span)}error: ${terminalText(message)} [test]\n`).join('');
  return { text: warnings + tests, warned: result.warnings.length > 0, failed: failedTests.length > 0 };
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
    failed ||= outcome.failed === true;
    warned ||= outcome.warned === true;
    // Findings that cannot be written are lost to whoever runs the check: that fails the run
    // as the program fails it, and no file after is checked.
    try {
      writeOut(outcome.text);
    } catch (error) {
      process.stderr.write(`Failed to write to standard output: ${systemText(error)}\n`);
      return 1;
    }
  }
  return failed || (strict && warned) ? 1 : 0;
}

// A reader that has gone does not change the status.
process.stdout.on('error', () => {});
process.stderr.on('error', () => {});
process.exitCode = await main(process.argv.slice(2));
