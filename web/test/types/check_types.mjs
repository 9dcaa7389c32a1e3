#!/usr/bin/env node
// Type-checks the package's .d.ts files as a user's TypeScript meets them: usage.mts, copied
// into a folder of the build where `quillmap` is the built package (its package.json's exports
// map, its .d.ts files) and markdown-it's types are this folder's, compiled with
// `tsc --strict --noEmit`, the library files included.
//
//   node web/test/types/check_types.mjs PACKAGE-DIR WORK-DIR
//
// Without TypeScript (npm ci --prefix web/test/types) it reports itself skipped, status 77,
// unless CI=true, where it fails.
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [packageDir, workDir] = process.argv.slice(2).map((path) => resolve(path));
if (!packageDir || !workDir) {
  console.error('usage: check_types.mjs PACKAGE-DIR WORK-DIR');
  process.exit(2);
}

const modules = join(here, 'node_modules');
const tsc = join(modules, 'typescript', 'bin', 'tsc');
if (!existsSync(tsc) || !existsSync(join(modules, '@types', 'markdown-it'))) {
  const lack = 'no TypeScript: npm ci --prefix web/test/types';
  if (process.env.CI === 'true') {
    console.error(`${lack} (CI=true: the types must be checked)`);
    process.exit(1);
  }
  console.log(`skipped: ${lack}`);
  process.exit(77);
}

// A folder of its own each run, so that nothing of an earlier package is resolved.
rmSync(workDir, { recursive: true, force: true });
mkdirSync(join(workDir, 'node_modules'), { recursive: true });
symlinkSync(packageDir, join(workDir, 'node_modules', 'quillmap'), 'dir');
symlinkSync(join(modules, '@types'), join(workDir, 'node_modules', '@types'), 'dir');
copyFileSync(join(here, 'usage.mts'), join(workDir, 'usage.mts'));
writeFileSync(join(workDir, 'tsconfig.json'), `${JSON.stringify({
  compilerOptions: {
    target: 'es2022',
    module: 'nodenext',
    moduleResolution: 'nodenext',
    lib: ['es2022'],
    types: [],
    skipLibCheck: false,
  },
  files: ['usage.mts'],
}, null, 2)}\n`);

const run = spawnSync(process.execPath,
  [tsc, '--project', join(workDir, 'tsconfig.json'), '--strict', '--noEmit', '--pretty', 'false'],
  { cwd: workDir, encoding: 'utf8' });
process.stdout.write(run.stdout);
process.stderr.write(run.stderr);
if (run.status !== 0) {
  console.error(`tsc found faults in the package's types (status ${run.status ?? run.signal})`);
  process.exit(1);
}
console.log('the package\'s types check');
