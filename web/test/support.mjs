// What the package's tests share: where the package, the native program and the generator
// are (CTest hands them over in the environment), the package itself, and runs of the program.

import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through ctest --preset wasm`);
  return value;
}

export const packageDir = required('QUILLMAP_PACKAGE');
export const program = required('QUILLMAP_PROGRAM');
export const generator = required('QUILLMAP_GENERATE');
export const sourceDir = required('QUILLMAP_SOURCE_DIR');

export async function loadQuillmap() {
  const { createQuillmap } = await import(pathToFileURL(join(packageDir, 'quillmap.js')).href);
  return createQuillmap();
}

// The module under the package, for looking at its memory.
export function moduleOf(quillmap) {
  return quillmap[Symbol.for('quillmap.module')];
}

// A folder of its own for the calling test file, removed when the process ends.
export function scratchDir() {
  const dir = mkdtempSync(join(tmpdir(), 'quillmap-wasm-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// One run of the program writing its document to a file: status, standard error and the
// file's bytes (null when it wrote none).
export function runProgram(inputPath, work) {
  const output = join(work, 'program.svg');
  rmSync(output, { force: true });
  const run = spawnSync(program, ['--input', inputPath, '--output', output], { cwd: work });
  if (run.error) throw run.error;
  return {
    status: run.status,
    stderr: run.stderr,
    document: existsSync(output) ? readFileSync(output) : null,
  };
}

// The generator's machine of `states` states for `seed`, as a file in `work`.
export function generatedMachine(states, seed, work) {
  const path = join(work, `generated-${states}-${seed}.json`);
  if (!existsSync(path)) {
    const run = spawnSync(generator, [String(states), String(seed), path, join(work, 'graph.dot')]);
    if (run.error || run.status !== 0) {
      throw new Error(`${generator} failed: ${run.error ?? run.stderr}`);
    }
  }
  return path;
}

// Every file under `dir` (which may be missing), whose name passes `keep`.
export function filesUnder(dir, keep = () => true) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return filesUnder(path, keep);
    return keep(name) ? [path] : [];
  });
}
