// The warnings' fixes as the package hands them to the page: the library's own (their exact texts
// are held in tests/fixes_test.cpp), with their edits counted in UTF-16 units for a string and
// in bytes for bytes, each curing its warning; and fix, which makes them as quillmap-check --fix
// does.

import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { loadQuillmap, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();

// The edits made as the page makes them: sorted, none overlapping, on a string or on bytes.
function applied(text, edits) {
  const sorted = [...edits].sort((a, b) => a.begin - b.begin);
  if (typeof text !== 'string') {
    const encoder = new TextEncoder();
    const parts = [];
    let at = 0;
    for (const { begin, end, text: put } of sorted) {
      parts.push(text.subarray(at, begin), encoder.encode(put));
      at = end;
    }
    parts.push(text.subarray(at));
    return Buffer.concat(parts);
  }
  let out = '';
  let at = 0;
  for (const { begin, end, text: put } of sorted) {
    assert.ok(begin >= at, 'edits overlap');
    out += text.slice(at, begin) + put;
    at = end;
  }
  return out + text.slice(at);
}

const about = ({ kind, transitions, states }, map) =>
  JSON.stringify([kind, transitions, states.map((s) => map.states[s].name).sort()]);

const docs = readdirSync(join(sourceDir, 'docs/warnings')).filter((name) => name.endsWith('.json'))
  .map((name) => ({ name, text: readFileSync(join(sourceDir, 'docs/warnings', name), 'utf8') }));

// Names of two and four bytes before the arc that is cut off, and one after it.
const wide = '{"states": [["é", null, "😀"], [null, "ü"]], "accept": [], "start": "é", "transitions": [\n'
  + '  {"type": "arc", "from": "😀", "to": "é", "label": "ß", "sweep": "anti-clockwise"},\n'
  + '  ["straight", "😀", "ü", "ñ"]\n]}';

test('a fix counts UTF-16 units in a string and bytes in bytes, and makes the same text', () => {
  const fixedText = wide.replace('"anti-clockwise"', '"clockwise"');
  const fromString = quillmap.inspect(wide).warnings.find((w) => w.kind === 'clipped');
  assert.equal(fromString.fixes[0].title, 'Take the other sweep');
  assert.equal(applied(wide, fromString.fixes[0].edits), fixedText);
  const bytes = new TextEncoder().encode(wide);
  const fromBytes = quillmap.inspect(bytes).warnings.find((w) => w.kind === 'clipped');
  assert.equal(Buffer.from(applied(bytes, fromBytes.fixes[0].edits)).toString(), fixedText);
  assert.notDeepEqual(fromBytes.fixes[0].edits, fromString.fixes[0].edits);
});

test('every fix of the docs\' machines cures its warning and brings no other', () => {
  let fixes = 0;
  for (const { name, text } of docs) {
    const before = quillmap.inspect(text);
    const had = new Set(before.warnings.map((w) => about(w, before.map)));
    for (const warning of before.warnings) {
      for (const fix of warning.fixes) {
        ++fixes;
        const after = quillmap.inspect(applied(text, fix.edits));
        const now = after.warnings.map((w) => about(w, after.map));
        assert.ok(!now.includes(about(warning, before.map)), `${name}: ${fix.title}`);
        assert.deepEqual(now.filter((w) => !had.has(w)), [], `${name}: ${fix.title}`);
      }
    }
  }
  assert.ok(fixes >= 3, `${fixes} fixes`);
});

test('fix makes each first fix and says which, for a string and for bytes', () => {
  const text = docs.find(({ name }) => name === 'clipped.json').text;
  const expected = text.replace('"anti-clockwise"', '"clockwise"');
  const fixed = quillmap.fix(text);
  assert.equal(fixed.text, expected);
  assert.deepEqual(fixed.fixed, [{ kind: 'clipped', message: quillmap.inspect(text).warnings[0].message,
                                   title: 'Take the other sweep', line: 7, column: 5 }]);
  assert.equal(fixed.svg, quillmap.render(expected).svg);
  assert.deepEqual(fixed.warnings, quillmap.inspect(expected).warnings);
  const fromBytes = quillmap.fix(new TextEncoder().encode(wide));
  assert.ok(fromBytes.text instanceof Uint8Array);
  assert.equal(Buffer.from(fromBytes.text).toString(), quillmap.fix(wide).text);
  // The spans of the fixed machine's inspection count units of the fixed text.
  const { text: fixedWide, warnings, map } = quillmap.fix(wide);
  for (const span of [...warnings.map((w) => w.span), ...map.transitions.map((t) => t.span)]) {
    if (span !== null) assert.equal(fixedWide.slice(span.begin, span.begin + 1).length, 1);
  }
  assert.deepEqual(quillmap.fix('{').error.kind, 'specification');
  assert.throws(() => quillmap.fix(7), TypeError);
});
