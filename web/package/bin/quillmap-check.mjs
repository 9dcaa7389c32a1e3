#!/usr/bin/env node
// quillmap-check: reads each named machine, draws it and reports its failure or its warnings, a
// line per finding on standard output, as the native quillmap-check does; with --fix, makes the
// warnings' fixes and writes the file back first.

import { randomBytes } from 'node:crypto';
import {
  closeSync, constants, fchmodSync, openSync, readFileSync, realpathSync, renameSync, statSync,
  unlinkSync, writeSync,
} from 'node:fs';
import { basename, dirname, join } from 'node:path';

import { shownText } from '../markdown.js';
import { systemText } from './system_text.mjs';
import { createQuillmap } from '../quillmap.js';

const USAGE = 'Usage: quillmap-check [--strict] [--fix] FILE...\n';
const HELP = `Checks state machine specification files for failures and for what would look wrong in their drawings

${USAGE}
Arguments:
  FILE...        The specification files to check

Options:
      --strict   Exit with status 1 when any warning was given
      --fix      Make the fixes of the warnings in each file, and say what was fixed
  -h, --help     Print help
  -V, --version  Print version

Each finding is one line on standard output:
  FILE:LINE:COLUMN: error: MESSAGE
  FILE:LINE:COLUMN: warning: MESSAGE [KIND]
A finding with no place in the file is "FILE: error: MESSAGE".

With --fix, each warning's first fix is made, and again while fixes remain; each fix
made is a line before the findings that remain, placed where its warning was:
  FILE:LINE:COLUMN: fixed: TITLE [KIND]
The file is written only when it changed, through a new file beside it that takes its
place; a file that is not a regular file, or may not be written, is refused.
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

const failedFile = (file, message) => ({ text: `${place(file, null)}error: ${terminalText(message)}\n`, failed: true });

// Puts `bytes` in place of the content of the regular file at `path`, as the native checker
// does: a link is followed to its target, a file that may not be written (opened for writing,
// as a shell's redirection opens it) is refused, and the bytes go to a new file beside the
// target, which takes its mode and then, by a rename, its place.
function replaceFileContent(path, bytes) {
  const target = realpathSync(path);
  const { mode } = statSync(target);
  closeSync(openSync(target, constants.O_WRONLY));
  let temporary;
  let fd;
  for (;;) {
    temporary = join(dirname(target), `.${basename(target)}.${randomBytes(6).toString('hex')}`);
    try {
      fd = openSync(temporary, constants.O_WRONLY | constants.O_CREAT | constants.O_EXCL, 0o600);
      break;
    } catch (error) {
      if (error.code !== 'EEXIST') throw error;
    }
  }
  try {
    for (let at = 0; at < bytes.length;) at += writeSync(fd, bytes, at, bytes.length - at);
    fchmodSync(fd, mode & 0o7777);
    closeSync(fd);
    fd = null;
    renameSync(temporary, target);
  } catch (error) {
    if (fd !== null) closeSync(fd);
    unlinkSync(temporary);
    throw error;
  }
}

const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// The lines of one file's findings, and whether it failed or warned; with `fix`, its fixes
// made and written back first.
function checkFile(quillmap, file, fix) {
  if (fix) {
    let regular = true;
    try {
      regular = statSync(file).isFile();
    } catch {
      // Reading it says what is wrong.
    }
    if (!regular) return failedFile(file, 'Failed to write fixed file: not a regular file');
  }
  let bytes;
  try {
    bytes = readFileSync(file);
  } catch (error) {
    // A file too big for one buffer is out of memory here, as it is for the native checker.
    if (error.code === 'ERR_FS_FILE_TOO_LARGE' || error instanceof RangeError) {
      return failedFile(file, 'Out of memory');
    }
    return failedFile(file, error.syscall === 'open'
      ? `Failed to open input file: ${systemText(error)}`
      : `Malformed machine specification: ${systemText(error)}`);
  }
  const result = fix ? quillmap.fix(bytes) : quillmap.inspect(bytes);
  if (result.error) {
    const { span, line, column } = result.error;
    return { text: `${place(file, span, line, column)}error: ${failureText(result.error)}\n`, failed: true };
  }
  let text = '';
  if (fix) {
    if (!sameBytes(result.text, bytes)) {
      try {
        replaceFileContent(file, result.text);
      } catch (error) {
        return failedFile(file, `Failed to write fixed file: ${systemText(error)}`);
      }
    }
    text = result.fixed.map(({ kind, title, line, column }) =>
      `${place(file, null, line, column)}fixed: ${terminalText(title)} [${kind}]\n`).join('');
  }
  text += result.warnings.map(({ kind, message, span }) =>
    `${place(file, span)}warning: ${terminalText(message)} [${kind}]\n`).join('');
  return { text, warned: result.warnings.length > 0 };
}

async function main(args) {
  let strict = false;
  let fix = false;
  let operandsOnly = false;
  const files = [];
  for (const argument of args) {
    if (operandsOnly || argument === '-' || !argument.startsWith('-')) {
      files.push(argument);
    } else if (argument === '--') {
      operandsOnly = true;
    } else if (argument === '--strict') {
      strict = true;
    } else if (argument === '--fix') {
      fix = true;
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
    const outcome = checkFile(quillmap, file, fix);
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
