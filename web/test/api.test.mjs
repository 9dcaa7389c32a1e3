// The package's surface: what package.json promises, the one instance, strings read as WTF-8,
// the standalone document, and the script of docs/javascript.md.

import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import {
  loadQuillmap, packageDir, program, runProgram, scratchDir, sourceDir,
} from './support.mjs';

const quillmap = await loadQuillmap();
const examplePath = join(sourceDir, 'examples', 'turnstile.json');

test('the package folder holds what package.json names, and the object has the API', async () => {
  const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
  assert.equal(manifest.name, 'quillmap');
  // The manifest, the C++ header and the module name one version.
  const header = readFileSync(join(sourceDir, 'include', 'quillmap', 'quillmap.hpp'), 'utf8');
  const headerVersion = /^inline constexpr std::string_view version = "([^"]*)";$/m.exec(header);
  assert.ok(headerVersion, 'the header holds its version line');
  assert.equal(manifest.version, headerVersion[1]);
  assert.equal(manifest.type, 'module');
  const entries = Object.values(manifest.exports).flatMap((entry) => [entry.default, entry.types]);
  for (const file of [...manifest.files, ...entries]) {
    assert.ok(existsSync(join(packageDir, file)), `${file} is in the package`);
  }
  assert.deepEqual(Object.keys(quillmap),
    ['version', 'render', 'inspect', 'run', 'fix', 'edit', 'standalone', 'tikz']);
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

// A machine of one state, as a string or (given bytes for the name) as bytes.
const oneState = (name) => `{"states":[["${name}"]],"accept":[],"start":"${name}","transitions":[]}`;
const oneStateBytes = (name) => Buffer.concat([
  Buffer.from('{"states":[["'), name, Buffer.from('"]],"accept":[],"start":"'), name,
  Buffer.from('","transitions":[]}')]);

test('a string is read as its UTF-8 bytes', () => {
  // ASCII; text whose UTF-8 is longer than the string; and a pair that straddles the 64 Ki-unit
  // slices a string is measured in.
  const straddling = 'é' + 'a'.repeat((1 << 16) - '{"states":[["'.length - 2) + '\u{1f600}';
  for (const name of ['a', 'état', '\u{1f600}'.repeat(5000), straddling]) {
    const text = oneState(name);
    const fromString = quillmap.render(text);
    assert.ok(fromString.svg, `${name.slice(0, 8)} renders`);
    assert.deepEqual(fromString, quillmap.render(new TextEncoder().encode(text)));
  }
});

test('a lone surrogate is read as the bytes it stands for, and refused as the program refuses them', () => {
  const work = scratchDir();
  const cases = [
    { name: 'x\ud800y', bytes: [0x78, 0xed, 0xa0, 0x80, 0x79] },
    { name: '\udfff', bytes: [0xed, 0xbf, 0xbf] },
    { name: '\udc00\ud800', bytes: [0xed, 0xb0, 0x80, 0xed, 0xa0, 0x80] },
    { name: '\u00e9\ud83d', bytes: [0xc3, 0xa9, 0xed, 0xa0, 0xbd] },
    { name: '\u{1f600}\ude00', bytes: [0xf0, 0x9f, 0x98, 0x80, 0xed, 0xb8, 0x80] },
    { name: '\u20ac'.repeat(70000) + '\udbff',
      bytes: [...Buffer.from('\u20ac'.repeat(70000)), 0xed, 0xaf, 0xbf] },
  ];
  for (const [i, { name, bytes }] of cases.entries()) {
    const path = join(work, `lone-${i}.json`);
    writeFileSync(path, oneStateBytes(Buffer.from(bytes)));
    const native = runProgram(path, work);
    assert.equal(native.status, 1);
    const fromString = quillmap.render(oneState(name));
    assert.equal(`${fromString.error?.message}\n`, native.stderr.toString(), `case ${i}`);
    assert.deepEqual(fromString, quillmap.render(readFileSync(path)), `case ${i}`);
  }
});

test('render takes only a string or a Uint8Array', () => {
  for (const input of [undefined, null, 42, {}, [123], new ArrayBuffer(2), new Uint16Array(2)]) {
    assert.throws(() => quillmap.render(input), TypeError);
  }
});

test('standalone puts the SVG namespace on the root and the face in the style sheet, once', () => {
  const { svg } = quillmap.render(readFileSync(examplePath));
  const standalone = quillmap.standalone(svg);
  assert.equal(standalone, svg.replace(/^<svg /, '<svg xmlns="http://www.w3.org/2000/svg" ')
    .replace('<style>', '<style>text{font-family:"Times New Roman", "Liberation Serif", Tinos, Times, serif}'));
  assert.equal(quillmap.standalone(standalone), standalone);
  for (const notADocument of ['', '<svgx>', '<div><svg>', 42]) {
    assert.throws(() => quillmap.standalone(notADocument), TypeError);
  }
});

test('the script of docs/javascript.md prints the document the program prints', () => {
  const readme = readFileSync(join(sourceDir, 'docs', 'javascript.md'), 'utf8');
  const script = /```sh\n(node [^`]*build\/wasm\/package\/quillmap\.js[^`]*)```/.exec(readme);
  assert.ok(script, 'docs/javascript.md shows a node script that loads build/wasm/package/');
  // The package may have been built elsewhere than build/wasm of the source tree.
  const command = script[1].replace('./build/wasm/package/', `${packageDir}/`);
  const run = spawnSync('sh', ['-c', command], { cwd: sourceDir });
  assert.equal(run.stderr.toString(), '');
  const native = spawnSync(program, ['--input', 'examples/turnstile.json'], { cwd: sourceDir });
  assert.equal(native.status, 0);
  assert.ok(run.stdout.equals(native.stdout), 'the same bytes on standard output');
});

test('quillmap-export --format svg writes the standalone file of render, fitted with --fit', () => {
  const exporter = process.env.QUILLMAP_EXPORT;
  const work = scratchDir();
  for (const name of ['turnstile.json', 'worker.json', 'traffic_light.json']) {
    const input = join(sourceDir, 'examples', name);
    const text = readFileSync(input, 'utf8');
    for (const fit of [false, true]) {
      const output = join(work, `${name}-${fit}.svg`);
      const run = spawnSync(exporter, ['--format', 'svg', ...(fit ? ['--fit'] : []), '--input', input,
                                       '--output', output]);
      assert.equal(run.status, 0, run.stderr.toString());
      assert.equal(readFileSync(output, 'utf8'), quillmap.standalone(quillmap.render(text, { fit }).svg));
    }
  }
});
