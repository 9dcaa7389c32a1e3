// Where quillmap-markdown's page and figures go: a page or figure that cannot be written whole
// is a failure that says so, an old figure stays until its new one is whole, a link in the
// figure's place is replaced rather than written through, pages sharing a folder of figures
// keep to folders of their own, and every link reads back as the path it names.

import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import {
  chmodSync, closeSync, constants as fsConstants, existsSync, linkSync, lstatSync, mkdirSync,
  openSync, readFileSync, readSync, readdirSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

import { loadQuillmap, packageDir, scratchDir, sourceDir } from './support.mjs';

const command = join(packageDir, 'bin', 'quillmap-markdown.mjs');
const quillmap = await loadQuillmap();
const { describedSvg, folderNameFault, isDeviceName, textAlternative } =
  await import(pathToFileURL(join(packageDir, 'markdown.js')).href);

const machine = (name) => readFileSync(join(sourceDir, 'examples', `${name}.json`), 'utf8');
// The file that --files writes for a block named `id` drawing the example `name`, and the
// text of its image link. A fence that says nothing of fit draws the whole picture.
const drawing = (name, id) => {
  const { svg, map } = quillmap.inspect(machine(name), { fit: true });
  return describedSvg(quillmap.standalone(svg), map, { id });
};
const alt = (name) => textAlternative(quillmap.inspect(machine(name)).map).name;
const pageOf = (example, info = '') => `# Page\n\n\`\`\`quillmap${info}\n${machine(example)}\`\`\`\n`;

// A fresh folder holding page.md, a page of one turnstile named door.
function setUp() {
  const work = scratchDir();
  writeFileSync(join(work, 'page.md'), pageOf('turnstile', ' name=door'));
  return work;
}

// A run whose standard output is `stdout` (a descriptor, or 'pipe'), under a file-size limit of
// `limit` bytes when one is given.
function run(work, args, { stdout = 'pipe', limit } = {}) {
  const [file, prefix] = limit === undefined ? [process.execPath, []]
    : ['prlimit', [`--fsize=${limit}`, '--', process.execPath]];
  const result = spawnSync(file, [...prefix, command, ...args], { cwd: work, stdio: ['ignore', stdout, 'pipe'] });
  if (result.error) throw result.error;
  return { status: result.status, signal: result.signal, stdout: result.stdout, stderr: result.stderr.toString() };
}

// A run whose standard output is a pipe that its reader has already closed.
function runIntoClosedPipe(work, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [command, ...args], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
    child.stdout.destroy();
    let stderr = '';
    child.stderr.on('data', (data) => { stderr += data; });
    child.on('error', reject);
    child.on('close', (status, signal) => resolve({ status, signal, stderr }));
  });
}

const hasPrlimit = spawnSync('prlimit', ['--version']).error === undefined;
const noPrlimit = !hasPrlimit && process.env.CI !== 'true' && 'no prlimit (apt-get install util-linux)';

test('a page that cannot be written whole is a failure that says why', async (t) => {
  const cases = [
    { name: 'a full device', stdout: () => openSync('/dev/full', 'w'),
      message: 'Failed to write to standard output: No space left on device (os error 28)' },
    { name: 'a file past the size limit', stdout: (work) => openSync(join(work, 'out.md'), 'w'), limit: 1000,
      message: 'Failed to write to standard output: File too large (os error 27)' },
    { name: 'a pipe whose reader has gone', closedPipe: true,
      message: 'Failed to write to standard output: Broken pipe (os error 32)' },
  ];
  for (const { name, stdout, limit, closedPipe, message } of cases) {
    await t.test(name, { skip: limit !== undefined && noPrlimit }, async () => {
      const work = setUp();
      let result;
      if (closedPipe) {
        result = await runIntoClosedPipe(work, ['page.md']);
      } else {
        const fd = stdout(work);
        result = run(work, ['page.md'], { stdout: fd, limit });
        closeSync(fd);
      }
      assert.equal(result.stderr, `${message}\n`);
      assert.equal(result.status, 2);
    });
  }
});

// A page larger than a pipe holds, into a non-blocking pipe read in small pieces: the command
// meets a full pipe and must wait for room rather than give up.
test('a non-blocking standard output is waited on, and the page arrives whole', async () => {
  const work = scratchDir();
  const text = Array.from({ length: 100 }, (_, i) => pageOf('turnstile', ` name=m${i}`)).join('\n');
  writeFileSync(join(work, 'big.md'), text);
  const fifo = join(work, 'fifo');
  assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
  const { O_RDONLY, O_WRONLY, O_NONBLOCK } = fsConstants;
  const opening = openSync(fifo, O_RDONLY | O_NONBLOCK);
  const writer = openSync(fifo, O_WRONLY | O_NONBLOCK);
  const reader = openSync(fifo, O_RDONLY);
  closeSync(opening);
  // Node.js makes a child's standard streams blocking, so the pipe goes in as descriptor 3,
  // and the shell makes it standard output as it is.
  const child = spawn('sh', ['-c', 'exec "$0" "$@" >&3 3>&-', process.execPath, command, 'big.md'],
    { cwd: work, stdio: ['ignore', 'ignore', 'pipe', writer] });
  closeSync(writer);
  let stderr = '';
  child.stderr.on('data', (data) => { stderr += data; });
  const ended = new Promise((resolve) => child.on('close', resolve));
  const pieces = [];
  const piece = Buffer.alloc(512);
  for (let got; (got = readSync(reader, piece)) > 0;) pieces.push(Buffer.from(piece.subarray(0, got)));
  closeSync(reader);
  assert.equal(await ended, 0, stderr);
  const page = run(work, ['big.md']).stdout;
  assert.ok(page.length > 65536);
  assert.deepEqual(Buffer.concat(pieces), page);
});

test('a figure that cannot be written whole leaves the old one, and no page', { skip: noPrlimit }, () => {
  const work = setUp();
  const folder = join(work, 'figures', 'page');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'door.svg'), 'the old drawing');
  const result = run(work, ['--files', 'figures', 'page.md'], { limit: 1000 });
  assert.equal(result.stderr, 'Failed to write output file figures/page/door.svg: File too large (os error 27)\n');
  assert.equal(result.status, 2);
  assert.equal(result.stdout.length, 0);
  assert.deepEqual(readdirSync(folder).sort(), ['.quillmap-page', 'door.svg']);
  assert.equal(readFileSync(join(folder, 'door.svg'), 'utf8'), 'the old drawing');
});

test('a symbolic link in a figure\'s place is replaced by the figure, not written through', () => {
  const work = setUp();
  const folder = join(work, 'figures', 'page');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(work, 'elsewhere.txt'), 'not a figure');
  symlinkSync(join(work, 'elsewhere.txt'), join(folder, 'door.svg'));
  const result = run(work, ['--files', 'figures', 'page.md']);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(readFileSync(join(work, 'elsewhere.txt'), 'utf8'), 'not a figure');
  assert.equal(lstatSync(join(folder, 'door.svg')).isFile(), true);
  assert.equal(readFileSync(join(folder, 'door.svg'), 'utf8'), drawing('turnstile', 'door'));
});

test('pages sharing a folder of figures each write to a folder of their own', () => {
  const work = scratchDir();
  writeFileSync(join(work, 'one.md'), pageOf('turnstile'));
  writeFileSync(join(work, 'two.md'), pageOf('traffic_light'));
  for (const [page, example] of [['one', 'turnstile'], ['two', 'traffic_light']]) {
    const result = run(work, ['--files', 'img', `${page}.md`]);
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout.toString(), `# Page\n\n![${alt(example)}](img/${page}/quillmap-1.svg)\n`);
  }
  assert.equal(readFileSync(join(work, 'img', 'one', 'quillmap-1.svg'), 'utf8'), drawing('turnstile', 'quillmap-1'));
  assert.equal(readFileSync(join(work, 'img', 'two', 'quillmap-1.svg'), 'utf8'), drawing('traffic_light', 'quillmap-1'));
});

test('a page of the same name from elsewhere is refused its namesake\'s folder of figures', () => {
  const work = scratchDir();
  for (const dir of ['a', 'b']) mkdirSync(join(work, dir));
  writeFileSync(join(work, 'a', 'index.md'), pageOf('turnstile'));
  writeFileSync(join(work, 'b', 'index.md'), pageOf('traffic_light'));
  writeFileSync(join(work, 'a', 'index.txt'), pageOf('worker'));
  assert.equal(run(work, ['--files', 'img', 'a/index.md']).status, 0);
  // The same page again, also as another path to it, keeps its folder.
  assert.equal(run(join(work, 'a'), ['--files', '../img', 'index.md']).status, 0);
  for (const page of ['b/index.md', 'a/index.txt']) {
    const result = run(work, ['--files', 'img', page]);
    assert.equal(result.status, 2);
    assert.equal(result.stdout.toString(), '');
    assert.equal(result.stderr, 'quillmap-markdown: the folder of figures "img/index" is the page ' +
      '"a/index.md"\'s; give this page another --files folder, or remove .quillmap-page there\n');
  }
  assert.deepEqual(readdirSync(join(work, 'img', 'index')).sort(), ['.quillmap-page', 'quillmap-1.svg']);
  assert.equal(readFileSync(join(work, 'img', 'index', '.quillmap-page'), 'utf8'), '../../a/index.md\n');
  assert.equal(readFileSync(join(work, 'img', 'index', 'quillmap-1.svg'), 'utf8'), drawing('turnstile', 'quillmap-1'));
});

let MarkdownIt = null;
try {
  MarkdownIt = createRequire(join(sourceDir, 'web', 'test', 'markdown', 'package.json'))('markdown-it');
} catch {
  assert.notEqual(process.env.CI, 'true', 'CI=true, and no markdown-it: npm ci --prefix web/test/markdown');
}

test('a link to a figure is percent-encoded, and Markdown reads it as an image of that file', () => {
  const work = scratchDir();
  const dir = 'my figs (1)&#ü';
  writeFileSync(join(work, 'my page.md'), pageOf('turnstile', ' name=door'));
  const result = run(work, ['--files', `${dir}//`, 'my page.md']);
  assert.equal(result.status, 0, result.stderr);
  const link = 'my%20figs%20%281%29%26%23%C3%BC/my%20page/door.svg';
  assert.equal(result.stdout.toString(), `# Page\n\n![${alt('turnstile')}](${link})\n`);
  assert.equal(existsSync(join(work, dir, 'my page', 'door.svg')), true);
  if (MarkdownIt === null) return;
  assert.match(new MarkdownIt().render(result.stdout.toString()), new RegExp(`<img src="${link}" alt="${alt('turnstile')}">`));
});

test('Windows device names name no file and no folder, in any case and with any extension', () => {
  const devices = ['CON', 'prn', 'Aux', 'nul', 'NUL.svg', 'nul.tar.gz', 'com0', 'COM9', 'lpt1', 'LPT9.txt',
    'COM\u00b9', 'lpt\u00b2.svg', 'LPT\u00b3', 'nul .svg'];
  const names = ['console', 'nully', 'auxiliary', 'com10', 'lpt', 'COM', 'con-1', 'a.nul', 'lpt\u2074'];
  assert.deepEqual(devices.filter((name) => !isDeviceName(name)), []);
  assert.deepEqual(names.filter((name) => isDeviceName(name)), []);

  const work = scratchDir();
  for (const page of ['con.md', 'Lpt\u00b9.markdown']) {
    writeFileSync(join(work, page), pageOf('turnstile', ' name=door'));
    const result = run(work, ['--files', 'img', page]);
    assert.equal(result.status, 2);
    const folder = page.slice(0, page.indexOf('.'));
    assert.equal(result.stderr, `quillmap-markdown: the page "${page}" cannot name its folder of figures: ` +
      `"${folder}" ${folderNameFault(folder)}\n`);
    assert.equal(folderNameFault(folder), 'is the name of a device on Windows');
  }
  assert.equal(existsSync(join(work, 'img')), false);
});

test('--files needs the page as a file, to name its folder', () => {
  const work = setUp();
  const result = spawnSync(process.execPath, [command, '--files', 'img'], { cwd: work, input: pageOf('turnstile') });
  assert.equal(result.status, 2);
  assert.match(result.stderr.toString(), /^quillmap-markdown: --files .* needs INPUT\.md, not standard input\n$/);
});

// --output: the page goes to the file whole, and only when it is written at all; a page that
// is not written leaves the old file as it was, with nothing of the new one beside it.
test('--output writes the page whole, and a block that fails leaves the old page as it was', async (t) => {
  const brokenPage = `${pageOf('turnstile')}\n\`\`\`quillmap\n{"states": 3}\n\`\`\`\n`;
  const report = 'page.md:18:12: Malformed machine specification: invalid type: integer `3`, expected a sequence\n';
  const cases = [
    { name: 'every block drew', page: pageOf('turnstile'), args: [], status: 0, stderr: '', written: true },
    { name: 'a block failed', page: brokenPage, args: [], status: 1, stderr: report, written: false },
    { name: 'a block failed, with --keep-going', page: brokenPage, args: ['--keep-going'], status: 1,
      stderr: report, written: true },
    { name: 'the page does not fit under the file-size limit', page: pageOf('turnstile'), args: [], limit: 1000,
      status: 2, stderr: 'Failed to write output file out.md: File too large (os error 27)\n', written: false },
  ];
  for (const { name, page, args, limit, status, stderr, written } of cases) {
    await t.test(name, { skip: limit !== undefined && noPrlimit }, () => {
      const work = scratchDir();
      writeFileSync(join(work, 'page.md'), page);
      writeFileSync(join(work, 'out.md'), 'the old page', { mode: 0o640 });
      const result = run(work, [...args, '--output', 'out.md', 'page.md'], { limit });
      assert.equal(result.stderr, stderr);
      assert.equal(result.status, status);
      assert.equal(result.stdout.length, 0);
      const toStdout = run(work, [...args, 'page.md']).stdout.toString();
      assert.equal(readFileSync(join(work, 'out.md'), 'utf8'), written ? toStdout : 'the old page');
      assert.equal(lstatSync(join(work, 'out.md')).mode & 0o777, 0o640);
      assert.deepEqual(readdirSync(work).sort(), ['out.md', 'page.md']);
    });
  }
});

test('--output makes a new page, and with --files writes it after the figures it links', () => {
  const work = setUp();
  const result = run(work, ['--files', 'img', '-o', 'built/page.md', 'page.md']);
  assert.equal(result.status, 2);
  assert.equal(result.stderr, 'Failed to open output file built/page.md: No such file or directory (os error 2)\n');
  // The figures were written before the page failed; the page is what failed.
  assert.equal(existsSync(join(work, 'img', 'page', 'door.svg')), true);
  mkdirSync(join(work, 'built'));
  const again = run(work, ['--files', 'img', '--output', 'built/page.md', 'page.md']);
  assert.equal(again.status, 0, again.stderr);
  assert.equal(readFileSync(join(work, 'built', 'page.md'), 'utf8'), run(work, ['--files', 'img', 'page.md']).stdout.toString());
  assert.equal(run(work, ['--output', '', 'page.md']).stderr, 'quillmap-markdown: --output needs a file\n');
});

// --output follows a symbolic link as the shell's `>` does, and what is at its end decides: a
// regular file we may write is replaced with its mode, owner and other names kept, a read-only
// one is refused, and a device, a FIFO or a terminal is written in place, never replaced.
test('--output never replaces a device, a FIFO, a link or a read-only page with a file', async () => {
  const work = setUp();
  const page = run(work, ['page.md']).stdout.toString();

  // A device: the page goes into it, and it stays the device.
  const full = run(work, ['--output', '/dev/full', 'page.md']);
  assert.equal(full.status, 2);
  assert.equal(full.stderr, 'Failed to write output file /dev/full: No space left on device (os error 28)\n');
  assert.ok(statSync('/dev/full').isCharacterDevice());
  assert.equal(run(work, ['--output', '/dev/null', 'page.md']).status, 0);
  assert.ok(statSync('/dev/null').isCharacterDevice());

  // A FIFO: its reader gets the page.
  const fifo = join(work, 'fifo');
  assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
  const reader = spawn('cat', [fifo], { stdio: ['ignore', 'pipe', 'ignore'] });
  let read = '';
  reader.stdout.on('data', (data) => { read += data; });
  const closed = new Promise((resolve) => reader.on('close', resolve));
  const intoFifo = await new Promise((resolve) => {
    const child = spawn(process.execPath, [command, '--output', 'fifo', 'page.md'], { cwd: work });
    child.on('close', resolve);
  });
  await closed;
  assert.equal(intoFifo, 0);
  assert.equal(read, page);
  assert.ok(lstatSync(fifo).isFIFO());

  // A link to the process's own standard output, a pipe: the page arrives there. (Node.js
  // gives a child a socket for 'pipe', which no path opens, so a shell's pipe stands between.)
  const viaLink = spawnSync('sh', ['-c', '"$0" "$1" --output /proc/self/fd/1 page.md | cat',
    process.execPath, command], { cwd: work });
  assert.equal(viaLink.status, 0, viaLink.stderr.toString());
  assert.equal(viaLink.stdout.toString(), page);

  // A link to a page: the page it names is replaced, the link stays a link.
  writeFileSync(join(work, 'target.md'), 'old');
  chmodSync(join(work, 'target.md'), 0o640);
  symlinkSync('target.md', join(work, 'link.md'));
  assert.equal(run(work, ['--output', 'link.md', 'page.md']).status, 0);
  assert.ok(lstatSync(join(work, 'link.md')).isSymbolicLink());
  assert.equal(readFileSync(join(work, 'target.md'), 'utf8'), page);
  assert.equal(statSync(join(work, 'target.md')).mode & 0o777, 0o640);

  // A page with another name: both names see the new page.
  writeFileSync(join(work, 'one.md'), 'old');
  linkSync(join(work, 'one.md'), join(work, 'two.md'));
  assert.equal(run(work, ['--output', 'one.md', 'page.md']).status, 0);
  assert.equal(readFileSync(join(work, 'two.md'), 'utf8'), page);
  assert.equal(statSync(join(work, 'one.md')).nlink, 2);

  // A read-only page is refused, as the shell refuses it; root may write anything.
  writeFileSync(join(work, 'kept.md'), 'old');
  chmodSync(join(work, 'kept.md'), 0o444);
  const readOnly = run(work, ['--output', 'kept.md', 'page.md']);
  if (process.getuid?.() === 0) {
    assert.equal(readOnly.status, 0);
    assert.equal(statSync(join(work, 'kept.md')).mode & 0o777, 0o444);
  } else {
    assert.equal(readOnly.status, 2);
    assert.equal(readOnly.stderr, 'Failed to open output file kept.md: Permission denied (os error 13)\n');
    assert.equal(readFileSync(join(work, 'kept.md'), 'utf8'), 'old');
  }

  // A folder is no page.
  mkdirSync(join(work, 'folder'));
  assert.equal(run(work, ['--output', 'folder', 'page.md']).stderr,
    'Failed to open output file folder: Is a directory (os error 21)\n');
});
