#!/usr/bin/env node
// quillmap-check: reads each named machine, draws it and reports its failure or its warnings, a
// line per finding on standard output, as the native quillmap-check does; with --fix, makes the
// warnings' fixes and writes the file back first.

import {
  closeSync, constants, fchmodSync, openSync, readFileSync, realpathSync, renameSync, statSync,
  unlinkSync, writeSync,
} from 'node:fs';
import { randomBytes } from 'node:crypto';
import { basename, dirname, join } from 'node:path';
import { getSystemErrorMap } from 'node:util';

import { shownText } from '../markdown.js';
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

const failedFile = (file, message) => ({ text: `${place(file, null)}error: ${shownText(message)}\n`, failed: true });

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
    return failedFile(file, error.syscall === 'open'
      ? `Failed to open input file: ${systemText(error)}`
      : `Malformed machine specification: ${systemText(error)}`);
  }
  const result = fix ? quillmap.fix(bytes) : quillmap.inspect(bytes);
  if (result.error) {
    const { span, line, column, message } = result.error;
    return { text: `${place(file, span, line, column)}error: ${shownText(message)}\n`, failed: true };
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
      `${place(file, null, line, column)}fixed: ${shownText(title)} [${kind}]\n`).join('');
  }
  text += result.warnings.map(({ kind, message, span }) =>
    `${place(file, span)}warning: ${shownText(message)} [${kind}]\n`).join('');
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
