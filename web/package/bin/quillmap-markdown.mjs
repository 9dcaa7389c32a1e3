#!/usr/bin/env node
// quillmap-markdown: replaces each quillmap block of a Markdown document with its diagram,
// inline or as files of their own, and passes everything else through as it is.

import { randomBytes } from 'node:crypto';
import {
  accessSync, closeSync, constants as fsConstants, fchmodSync, fchownSync, fstatSync, fsyncSync,
  ftruncateSync, lstatSync, mkdirSync, openSync, readFileSync, realpathSync, renameSync, statSync,
  unlinkSync, writeSync,
} from 'node:fs';
import { basename, dirname, join, relative, resolve, sep } from 'node:path';
import { isatty } from 'node:tty';
import { parseArgs } from 'node:util';

import {
  blockFailure, blockWarning, describedSvg, errorBoxHtml, failureText, figureHtml, figureId,
  findQuillmapBlocks, fitFault, folderNameFault, isDeviceName, isFileName, linkPath, placeInPage,
  shownText, standaloneFault, textAlternative,
} from '../markdown.js';
import { createQuillmap } from '../quillmap.js';
import { systemText } from './system_text.mjs';

const HELP = `Usage: quillmap-markdown [--files DIR] [--output FILE] [--keep-going] [INPUT.md]

Reads INPUT.md (standard input when it is absent or "-") and writes it to standard output with
every fenced code block whose info string starts with the word quillmap replaced by the
diagram of the machine it holds. Everything else passes through byte for byte. Blocks inside
block quotes and list items are left as they are.

  (default)       each block becomes <figure class="quillmap"><svg ...></svg></figure>; the
                  figure's style sheet applies only inside it (under its id, quillmap-N-HASH
                  for the Nth block), and it is named and described for screen readers
  --files DIR     each diagram is written to DIR/PAGE/NAME.svg as a standalone SVG file, and
                  the block becomes the image link ![TITLE](DIR/PAGE/NAME.svg); PAGE is the
                  input's file name without its extension (a page of the same name from
                  elsewhere is refused: DIR/PAGE/.quillmap-page names the page whose
                  figures it holds), NAME the block's name= attribute
                  (\`\`\`quillmap name=door), or quillmap-N for the Nth block; the
                  page must be a file (INPUT.md), and each file is replaced whole
  -o, --output FILE
                  the page is written to FILE instead of standard output, replacing it whole
                  and only when it is written at all: a block that does not draw leaves FILE
                  as it was (unless --keep-going)
  --keep-going    a block that does not draw becomes a visible error box
                  (<pre class="quillmap-error">) holding its message, and the rest goes on
  -h, --help      prints this help

Each figure's name for screen readers (and TITLE, the image link's text) is the machine's
summary, "State machine with 2 states; start: locked; accepting: locked", or the block's
title="..." attribute (\`\`\`quillmap title="The door"); its description tells every
transition as a sentence, "locked goes to open on coin." Each figure's view box is widened to
everything drawn, so that nothing is cut off; the attribute fit=false (\`\`\`quillmap
fit=false) keeps the program's document as it is (fit and fit=true ask for the default).
An inline figure is sized so that a state's name is as large as the page's text, and never
wider than its column.

A block that does not draw is reported on standard error as
  FILE:LINE:COLUMN: MESSAGE
FILE being the input's name (<stdin> for standard input), LINE and COLUMN the place in the page
of the token at fault, counted as an editor counts them (a line ends at LF, CRLF or CR alone; a
column is a character, a tab one), and MESSAGE the program's own without its "at line L column
C", naming for an unknown state the member it stands in ("in \`from\` of transition 2"). A
failure with no place in the block is told at the line of its opening fence,
  FILE:LINE: MESSAGE
Without --keep-going nothing is written then (an --output FILE stays as it was); with it the
page and files are still written.
What would look wrong in a drawn diagram is reported there too, without changing the status:
  FILE:LINE: warning: MESSAGE [KIND]
Exit status: 0 when every block drew, 1 when one did not, 2 for a wrong command line or an
input or output that cannot be read or written.
`;

// A failure that ends the run before the page is out: its status and the lines that tell it.
class Stop extends Error {
  constructor(status, ...lines) {
    super(lines.join('\n'));
    this.status = status;
    this.lines = lines;
  }
}

// Lines on standard error, each with its control characters written out.
function report(...lines) {
  process.stderr.write(lines.map((line) => `${shownText(line)}\n`).join(''));
}

// A wait of a few milliseconds, for a non-blocking output that has no room yet.
const pause = new Int32Array(new SharedArrayBuffer(4));
function waitForRoom(waited) {
  Atomics.wait(pause, 0, 0, Math.min(1 + waited, 50));
}

// Writes every byte of `bytes` to `fd`, or throws. A non-blocking output is waited on, not
// given up on; a write that takes no bytes is a failure of its own.
function writeAll(fd, bytes) {
  let waited = 0;
  for (let at = 0; at < bytes.length;) {
    let written;
    try {
      written = writeSync(fd, bytes, at, bytes.length - at);
    } catch (error) {
      if (error.code !== 'EAGAIN' && error.code !== 'EINTR') throw error;
      waitForRoom(waited++);
      continue;
    }
    if (written === 0) throw Object.assign(new Error('failed to write whole buffer'), { errno: undefined });
    at += written;
    waited = 0;
  }
}

// The page on standard output. A terminal gets it through the process's own stream, which
// knows the Windows console; anything else is written here, so that a full disk or a closed
// reader is a failure, with every byte accounted for.
async function writePage(bytes) {
  const fail = (error) => new Stop(2, `Failed to write to standard output: ${systemText(error)}`);
  if (isatty(1)) {
    return new Promise((resolve, reject) => {
      process.stdout.on('error', () => {});
      process.stdout.write(bytes, (error) => (error ? reject(fail(error)) : resolve()));
    });
  }
  try {
    writeAll(1, bytes);
  } catch (error) {
    throw fail(error);
  }
}

function quietly(step) {
  try {
    step();
  } catch {
    // Dropped, as the caller asks.
  }
}

// Writes a figure file, or the page that --output names, as the program writes its output:
// whole or not at all. The bytes go to a new file beside it, which is then renamed over it, so
// a full disk leaves an old file as it was, and a symbolic link in its place is replaced by the
// file, never written through. The new file is flushed before the rename, since some file
// systems tell of a failed write only then. `keptMode` is the permissions it is given in place
// of the usual ones.
function writeFigure(path, text, keptMode = undefined, keptOwner = undefined, named = path) {
  const temporary = join(dirname(path), `.${basename(path)}.${randomBytes(6).toString('hex')}.tmp`);
  let fd;
  try {
    fd = openSync(temporary, 'wx', 0o666);
  } catch (error) {
    throw new Stop(2, `Failed to open output file ${named}: ${systemText(error)}`);
  }
  try {
    if (keptOwner !== undefined) {
      // Only root may give a file away; anyone else keeps the page as their own.
      quietly(() => fchownSync(fd, keptOwner.uid, keptOwner.gid));
    }
    if (keptMode !== undefined) fchmodSync(fd, keptMode);
    writeAll(fd, typeof text === 'string' ? Buffer.from(text, 'utf8') : text);
    fsyncSync(fd);
    closeSync(fd);
    fd = undefined;
    renameSync(temporary, path);
  } catch (error) {
    // The failure to tell is this first one; the clearing up may fail as it likes.
    if (fd !== undefined) quietly(() => closeSync(fd));
    quietly(() => unlinkSync(temporary));
    throw new Stop(2, `Failed to write output file ${named}: ${systemText(error)}`);
  }
}

// Writes the page that --output names as the program writes its -o file and as the shell's `>`
// would: a symbolic link is followed to what it names, and what is there decides. A regular
// file we may write is replaced whole through a new file beside it (see writeFigure), keeping
// its mode and, where the system lets us, its owner; one with other names (hard links) is
// written in place, so that every name sees the new page. A read-only file is refused, as the
// shell refuses it. Anything else, a device, a FIFO or a terminal, is opened and written in
// place: it is never replaced by a file.
function writeOutput(path, bytes) {
  let target;
  try {
    target = statSync(path);
  } catch (error) {
    if (error.code !== 'ENOENT') throw new Stop(2, `Failed to open output file ${path}: ${systemText(error)}`);
    // Nothing there, or a link to nothing: a new file, through the link if there is one.
    let link = false;
    try {
      link = lstatSync(path).isSymbolicLink();
    } catch {
      // No link either.
    }
    if (!link) {
      writeFigure(path, bytes);
      return;
    }
    writeInPlace(path, bytes);
    return;
  }
  if (!target.isFile() || target.nlink > 1) {
    writeInPlace(path, bytes);
    return;
  }
  try {
    accessSync(path, fsConstants.W_OK);
  } catch (error) {
    throw new Stop(2, `Failed to open output file ${path}: ${systemText(error)}`);
  }
  writeFigure(realpathSync(path), bytes, target.mode & 0o7777, { uid: target.uid, gid: target.gid }, path);
}

// Opens what is at `path` for writing and writes the bytes into it, from its start; a regular
// file is then cut to their length.
function writeInPlace(path, bytes) {
  let fd;
  try {
    fd = openSync(path, fsConstants.O_WRONLY | fsConstants.O_CREAT, 0o666);
  } catch (error) {
    throw new Stop(2, `Failed to open output file ${path}: ${systemText(error)}`);
  }
  try {
    writeAll(fd, bytes);
    if (fstatSync(fd).isFile()) ftruncateSync(fd, bytes.length);
    closeSync(fd);
    fd = undefined;
  } catch (error) {
    if (fd !== undefined) quietly(() => closeSync(fd));
    throw new Stop(2, `Failed to write output file ${path}: ${systemText(error)}`);
  }
}

// The file in a page's folder of figures that names the page, as a path from the folder.
const CLAIM = '.quillmap-page';

// Makes `folder` the page's own: the first page to write there names itself in it, and a
// page of the same name from elsewhere (docs/a/index.md after docs/b/index.md, or intro.txt
// after intro.md) is refused rather than left to replace the other's figures.
function claimFolder(folder, inputPath) {
  const claim = join(folder, CLAIM);
  const page = `${relative(resolve(folder), resolve(inputPath)).split(sep).join('/')}\n`;
  let held;
  try {
    held = readFileSync(claim, 'utf8');
  } catch (error) {
    if (error.code !== 'ENOENT') throw new Stop(2, `Failed to open input file ${claim}: ${systemText(error)}`);
    writeFigure(claim, page);
    return;
  }
  if (held === page) return;
  const owner = relative('.', resolve(folder, held.replace(/\n$/, '')));
  throw new Stop(2, `quillmap-markdown: the folder of figures "${shownText(folder, true)}" is the page ` +
    `"${shownText(owner, true)}"'s; give this page another --files folder, or remove ${CLAIM} there`);
}

function commandLine() {
  let options;
  try {
    options = parseArgs({
      allowPositionals: true,
      options: {
        files: { type: 'string' },
        output: { type: 'string', short: 'o' },
        'keep-going': { type: 'boolean' },
        help: { type: 'boolean', short: 'h' },
      },
    });
  } catch (error) {
    throw new Stop(2, `quillmap-markdown: ${error.message}`, "Try 'quillmap-markdown --help'.");
  }
  if (options.values.help) return { help: true };
  if (options.positionals.length > 1) throw new Stop(2, 'quillmap-markdown: one input at most');
  const inputPath = options.positionals[0] ?? '-';
  const fromStdin = inputPath === '-';
  const filesDir = options.values.files;
  // The files of a page go to a folder named after it, so that pages sharing DIR never write
  // each other's figures; a page read from standard input has no name to give.
  let pageFolder;
  if (filesDir !== undefined) {
    if (filesDir === '') throw new Stop(2, 'quillmap-markdown: --files needs a folder');
    if (fromStdin) {
      throw new Stop(2, 'quillmap-markdown: --files puts the figures in a folder named after ' +
        'the page, so it needs INPUT.md, not standard input');
    }
    const page = basename(inputPath);
    pageFolder = page.replace(/(?<=.)\.[^.]*$/, '');
    const fault = folderNameFault(pageFolder);
    if (fault !== null) {
      throw new Stop(2, `quillmap-markdown: the page "${shownText(page, true)}" cannot name ` +
        `its folder of figures: "${shownText(pageFolder, true)}" ${fault}`);
    }
  }
  const outputPath = options.values.output;
  if (outputPath === '') throw new Stop(2, 'quillmap-markdown: --output needs a file');
  return {
    inputPath, fromStdin, filesDir, pageFolder, outputPath,
    inputName: fromStdin ? '<stdin>' : inputPath,
    keepGoing: options.values['keep-going'] === true,
  };
}

// The parts of the folder's path, as a link names them: an absolute path keeps its leading
// empty part, and no other part is empty (a link starting "//" would name another host).
function folderParts(dir) {
  const parts = dir.split(process.platform === 'win32' ? /[\\/]/ : '/');
  return parts.filter((part, index) => part !== '' || index === 0);
}

// A text as an image link's text shows it: the characters that start emphasis, code, a link,
// HTML or an entity escaped, and on one line.
function markdownText(text) {
  return text.replace(/[\\`*_[\]<>&!~]/g, '\\$&').replace(/\s+/g, ' ');
}

// Why the block named `name` cannot be written as a file, or null when it can.
function fileNameFault(name, taken) {
  const shown = `the block's name "${shownText(name, true)}"`;
  if (!isFileName(name)) return `${shown} is not a file name (letters, digits, '.', '_', '-')`;
  if (isDeviceName(name)) return `${shown} is the name of a device on Windows`;
  if (taken.has(name.toLowerCase())) return `${shown} is taken by an earlier block`;
  return null;
}

async function main() {
  const command = commandLine();
  if (command.help) {
    // As the program does with its help: a reader that has gone does not change the status.
    await writePage(Buffer.from(HELP)).catch(() => {});
    return 0;
  }
  const { inputPath, fromStdin, inputName, filesDir, pageFolder, outputPath, keepGoing } = command;

  let input;
  try {
    input = readFileSync(fromStdin ? 0 : inputPath);
  } catch (error) {
    const what = error.syscall === 'open' ? 'open' : 'read';
    throw new Stop(2, `Failed to ${what} input file ${inputName}: ${systemText(error)}`);
  }
  // One character a byte, so that what is not replaced is written back as it came.
  const text = input.toString('latin1');
  const blocks = findQuillmapBlocks(text);

  const quillmap = blocks.length > 0 ? await createQuillmap() : null;
  const failures = [];
  // Failures and warnings, in the order of the blocks.
  const reports = [];
  const files = [];
  // Names as a file system that ignores case sees them, so that no two blocks share a file.
  const taken = new Set();
  const pieces = [];
  let at = 0;
  blocks.forEach((block, index) => {
    pieces.push(input.subarray(at, block.start));
    at = block.end;
    let html = null;
    let failure = null;
    let place = null;
    let warnings = [];
    // The page is UTF-8; the finder saw its bytes one by one.
    const utf8 = (attribute) => (attribute === null ? null : Buffer.from(attribute, 'latin1').toString('utf8'));
    const name = block.name === null ? `quillmap-${index + 1}` : utf8(block.name);
    const title = utf8(block.title);
    if (block.badFit !== null) failure = fitFault(utf8(block.badFit));
    else if (filesDir !== undefined) failure = fileNameFault(name, taken);
    if (failure === null) {
      // Fitted unless the block says fit=false: a figure in a page shows the whole drawing.
      const result = quillmap.inspect(Buffer.from(block.content, 'latin1'), { fit: block.fit ?? true });
      warnings = result.warnings ?? [];
      const standalone = result.error || filesDir === undefined ? null : standaloneFault(result.svg);
      if (result.error) {
        failure = failureText(result.error);
        place = placeInPage(result.error, block.line, block.removed);
      } else if (standalone !== null) {
        failure = standalone;
      } else if (filesDir !== undefined) {
        taken.add(name.toLowerCase());
        const svg = describedSvg(quillmap.standalone(result.svg), result.map, { id: name, title });
        files.push({ path: join(filesDir, pageFolder, `${name}.svg`), svg });
        const alt = markdownText(textAlternative(result.map, title).name);
        html = `![${alt}](${linkPath([...folderParts(filesDir), pageFolder, `${name}.svg`])})`;
      } else {
        html = figureHtml(result.svg, result.map, { id: figureId(result.svg, index + 1), title });
      }
    }
    if (failure !== null) {
      const shown = blockFailure(inputName, block.line, failure, place);
      failures.push(shown);
      reports.push(shown);
      html = errorBoxHtml(shown);
    } else {
      // Only a block that is drawn has a picture for its warnings to be about.
      for (const warning of warnings) reports.push(blockWarning(inputName, block.line, warning));
    }
    // The replacement keeps the fence's indent and line end, and a blank line after it ends
    // the HTML or paragraph it makes before the text that follows.
    const blankAfter = block.followedByText ? block.eol : '';
    pieces.push(Buffer.from(`${block.indent}${html}${block.eol}${blankAfter}`, 'utf8'));
  });
  pieces.push(input.subarray(at));

  for (const shown of reports) report(shown);
  if (failures.length > 0 && !keepGoing) return 1;

  // The figures before the page, so that the page never links a file that is not there.
  if (files.length > 0) {
    const folder = join(filesDir, pageFolder);
    try {
      mkdirSync(folder, { recursive: true });
    } catch (error) {
      throw new Stop(2, `Failed to create output folder ${folder}: ${systemText(error)}`);
    }
    claimFolder(folder, inputPath);
  }
  for (const file of files) writeFigure(file.path, file.svg);
  if (outputPath === undefined) await writePage(Buffer.concat(pieces));
  else writeOutput(outputPath, Buffer.concat(pieces));
  return failures.length > 0 ? 1 : 0;
}

// A file-size limit is a failed write (EFBIG), as a full disk is, not the end of the process.
if (process.platform !== 'win32') process.on('SIGXFSZ', () => {});
process.stderr.on('error', () => {});
try {
  process.exitCode = await main();
} catch (error) {
  if (!(error instanceof Stop)) throw error;
  report(...error.lines);
  process.exitCode = error.status;
}
