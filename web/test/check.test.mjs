// bin/quillmap-check.mjs says what the native quillmap-check says, to the byte and the status.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { examples, faulty } from './inspected_machines.mjs';
import { packageDir, scratchDir } from './support.mjs';

const native = process.env.QUILLMAP_CHECK;
assert.ok(native, 'QUILLMAP_CHECK is not set: run the tests through ctest --preset wasm');
const command = join(packageDir, 'bin', 'quillmap-check.mjs');
const work = scratchDir();

const write = (name, text) => {
  writeFileSync(join(work, name), text);
  return name;
};
const run = (executable, args) => {
  const result = executable === native
    ? spawnSync(native, args, { cwd: work })
    : spawnSync(process.execPath, [command, ...args], { cwd: work });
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
