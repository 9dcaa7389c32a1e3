// bin/quillmap-check.mjs says what the native quillmap-check says, to the byte and the status.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  chmodSync, lstatSync, mkdirSync, readdirSync, readFileSync, statSync, symlinkSync, truncateSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { examples, faulty } from './inspected_machines.mjs';
import { packageDir, scratchDir, sourceDir } from './support.mjs';

const native = process.env.QUILLMAP_CHECK;
assert.ok(native, 'QUILLMAP_CHECK is not set: run the tests through ctest --preset wasm');
const command = join(packageDir, 'bin', 'quillmap-check.mjs');
const work = scratchDir();

const write = (name, text) => {
  writeFileSync(join(work, name), text);
  return name;
};
const run = (executable, args, cwd = work) => {
  const result = executable === native
    ? spawnSync(native, args, { cwd })
    : spawnSync(process.execPath, [command, ...args], { cwd });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout.toString(), stderr: result.stderr.toString() };
};

test('the package\'s checker and the native one give the same lines and status', () => {
  const machines = [...examples, ...faulty].map(({ name, text }, i) => write(`m${i}.json`, text));
  const bad = [
    write('stray.json', '{"states": [["é"]],\n "start": "a", x}\n'),
    write('comma.json', '{"states": [["ü"]], "accept": [], "start": "ü",\n "transitions": [],\n}\n'),
    write('unknown.json', '{"states": [["\u{1f600}"]], "accept": [], "start": "x", "transitions": []}'),
    write('wrong type.json', '{"states": [["a"]], "accept": [7], "start": "a", "transitions": []}'),
    write('bad utf8.json', Buffer.from([0x7b, 0x22, 0xff, 0x22, 0x3a, 0x31, 0x7d])),
    write('empty.json', ''),
    // Placed as an editor counts: every kind of line end, tabs and characters of several bytes.
    write('cr.json', '{"states": [["a"]],\r"accept": [],\r"start": 5}'),
    write('crlf.json', '{"states": [["é"]],\r\n"accept": [],\r\n\t"start": 5}'),
    write('lf in string.json', '{"start": "a\nb"}'),
    write('twice.json', '{"start": "a",\n "start": "b"}'),
    write('loop.json', '{"states": [["a"]], "accept": [], "start": "a", "transitions": '
      + '[["straight", "a", "a", "x"],\n ["self-arc", "q", "y", "top"]]}'),
    write('\u202etxt.json', '{}'),
    '.',
  ];
  const cases = [
    machines,
    ['--strict', ...machines],
    [...bad, machines[0], 'missing.json'],
    ['--strict', bad[0], '--', '--strict'],
    ['-'],
    ['--strict'],
    [],
    ['--stric', machines[0]],
    ['-x'],
    ['--version'],
    ['--help'],
  ];
  for (const args of cases) {
    const expected = run(native, args);
    assert.deepEqual(run(command, args), expected, args.join(' '));
  }
});

// Run through the shell, to give the checkers a standard output that fails and a memory limit.
const runShell = (executable, script, args) => {
  const argv = executable === native ? [native] : [process.execPath, command];
  const result = spawnSync('sh', ['-c', `${script.prefix ?? ''}exec "$@" ${script.redirect ?? ''}`, 'sh', ...argv, ...args], { cwd: work });
  if (result.error) throw result.error;
  return { status: result.status, stdout: result.stdout.toString(), stderr: result.stderr.toString() };
};

test('both checkers fail alike when their findings cannot be written', () => {
  const file = write('fault.json', '{"start": 5}');
  const expected = runShell(native, { redirect: '>/dev/full' }, [file]);
  assert.deepEqual(expected, {
    status: 1, stdout: '', stderr: 'Failed to write to standard output: No space left on device (os error 28)\n',
  });
  assert.deepEqual(runShell(command, { redirect: '>/dev/full' }, [file]), expected);
  // A closed standard output: Node.js opens /dev/null in its place before any script runs, so
  // only the native checker can tell.
  assert.deepEqual(runShell(native, { redirect: '>&-' }, [file]), {
    status: 1, stdout: '', stderr: 'Failed to write to standard output: Bad file descriptor (os error 9)\n',
  });
});

test('both checkers report a file too big to hold and go on', () => {
  const huge = join(work, 'huge.json');
  writeFileSync(huge, '');
  truncateSync(huge, 3 * 2 ** 30);
  const args = [write('first.json', '{"start": 5}'), 'huge.json', write('last.json', '{"start": 6}')];
  // The native checker could hold three gigabytes of address space; a limit makes it run out.
  const expected = runShell(native, { prefix: 'ulimit -v 1000000; ' }, args);
  assert.equal(expected.stdout.split('\n')[1], 'huge.json: error: Out of memory');
  assert.deepEqual(runShell(command, {}, args), expected);
});

test('with --fix both write the same bytes, keep the same modes and say the same', () => {
  // Each checker fixes a folder of its own holding the same files.
  const folders = [native, command].map((_, i) => join(work, `fix${i}`));
  for (const folder of folders) {
    mkdirSync(folder);
    const put = (name, text) => writeFileSync(join(folder, name), text);
    for (const [i, { text }] of [...examples, ...faulty].entries()) put(`m${i}.json`, text);
    for (const name of ['clipped', 'label-overlap', 'overlapping-transitions', 'through-state']) {
      put(`${name}.json`, readFileSync(join(sourceDir, 'docs/warnings', `${name}.json`)));
    }
    put('row.json', '{"states":[["é","b"]],"accept":[],"start":"é","transitions":[["arc","b","é","x","anti-clockwise"]]}');
    chmodSync(join(folder, 'row.json'), 0o640);
    symlinkSync('clipped.json', join(folder, 'link.json'));
    mkdirSync(join(folder, 'folder.json'));
  }
  const names = readdirSync(folders[0]).sort();
  const args = ['--fix', 'link.json', 'missing.json', ...names.filter((n) => n !== 'link.json')];
  const [expected, actual] = folders.map((folder, i) => run([native, command][i], args, folder));
  assert.deepEqual(actual, expected);
  // The link's target is fixed through it, and then has nothing left to fix.
  assert.match(expected.stdout, /^link\.json:7:5: fixed: Take the other sweep \[clipped\]\n/);
  assert.match(expected.stdout, /\nfolder\.json: error: Failed to write fixed file: not a regular file\n/);
  for (const name of names) {
    const [a, b] = folders.map((folder) => join(folder, name));
    assert.equal(lstatSync(b).isSymbolicLink(), lstatSync(a).isSymbolicLink(), name);
    assert.equal(statSync(b).mode, statSync(a).mode, name);
    if (statSync(a).isFile()) assert.deepEqual(readFileSync(b), readFileSync(a), name);
  }
  assert.deepEqual(readdirSync(folders[1]).sort(), names);
});
