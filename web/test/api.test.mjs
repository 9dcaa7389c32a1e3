// The package's surface: what package.json promises, the one instance, strings read as UTF-8,
// the standalone document, and the README's script.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { loadQuillmap, packageDir, program, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const examplePath = join(sourceDir, 'examples', 'turnstile.json');

test('the package folder holds what package.json names, and the object has the API', async () => {
  const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
  assert.equal(manifest.name, 'quillmap');
  assert.equal(manifest.version, '0.1.0');
  assert.equal(manifest.type, 'module');
  for (const file of [...manifest.files, manifest.exports['.'].default, manifest.exports['.'].types]) {
    assert.ok(existsSync(join(packageDir, file)), `${file} is in the package`);
  }
  assert.deepEqual(Object.keys(quillmap), ['version', 'render', 'standalone']);
  assert.equal(quillmap.version, manifest.version);
  assert.ok(Object.isFrozen(quillmap));
  assert.equal(await loadQuillmap(), quillmap, 'one instance, loaded once');
});

test('the loader takes no path that only Node.js has', () => {
  // A page has neither require nor __dirname nor process; the package's own module reaches
  // for node: modules only when it was loaded from a file.
  for (const file of ['quillmap_module.js', 'quillmap.js']) {
    const text = readFileSync(join(packageDir, file), 'utf8');
    assert.doesNotMatch(text, /\brequire\(|__dirname|__filename|\bprocess\./, file);
    assert.doesNotMatch(text, /^\s*import\s[^;]*from\s*['"]node:/m, file);
  }
});

test('a string is read as its UTF-8 bytes', () => {
  const machine = (name) => `{"states":[["${name}"]],"accept":[],"start":"${name}","transitions":[]}`;
  // ASCII, text whose UTF-8 is longer than the string, and a lone surrogate, which UTF-8 can
  // only give as U+FFFD.
  for (const name of ['a', 'état', '\u{1f600}'.repeat(5000), 'x\ud800y']) {
    const text = machine(name);
    const fromString = quillmap.render(text);
    assert.ok(fromString.svg, `${name.slice(0, 8)} renders`);
    assert.deepEqual(fromString, quillmap.render(new TextEncoder().encode(text)));
  }
  assert.ok(quillmap.render(machine('x\ud800y')).svg.includes('x\ufffdy'));
});

test('render takes only a string or a Uint8Array', () => {
  for (const input of [undefined, null, 42, {}, [123], new ArrayBuffer(2), new Uint16Array(2)]) {
    assert.throws(() => quillmap.render(input), TypeError);
  }
});

test('standalone puts the SVG namespace on the root, once', () => {
  const { svg } = quillmap.render(readFileSync(examplePath));
  const standalone = quillmap.standalone(svg);
  assert.equal(standalone, svg.replace(/^<svg /, '<svg xmlns="http://www.w3.org/2000/svg" '));
  assert.equal(quillmap.standalone(standalone), standalone);
  for (const notADocument of ['', '<svgx>', '<div><svg>', 42]) {
    assert.throws(() => quillmap.standalone(notADocument), TypeError);
  }
});

test('the README\'s script prints the document the program prints', () => {
  const readme = readFileSync(join(sourceDir, 'README.md'), 'utf8');
  const script = /```sh\n(node [^`]*build\/wasm\/package\/quillmap\.js[^`]*)```/.exec(readme);
  assert.ok(script, 'the README shows a node script that loads build/wasm/package/');
  // The package may have been built elsewhere than build/wasm of the source tree.
  const command = script[1].replace('./build/wasm/package/', `${packageDir}/`);
  const run = spawnSync('sh', ['-c', command], { cwd: sourceDir });
  assert.equal(run.stderr.toString(), '');
  const native = spawnSync(program, ['--input', 'examples/turnstile.json'], { cwd: sourceDir });
  assert.equal(native.status, 0);
  assert.ok(run.stdout.equals(native.stdout), 'the same bytes on standard output');
});
