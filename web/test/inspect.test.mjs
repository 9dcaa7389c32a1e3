// inspect: the document render gives, with where everything is and what looks wrong; failures as
// render gives them plus their span; spans of a string counting its UTF-16 code units.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { examples, faulty } from './inspected_machines.mjs';
import { generatedMachine, loadQuillmap, runProgram, scratchDir } from './support.mjs';

const quillmap = await loadQuillmap();
const work = scratchDir();
const encoder = new TextEncoder();

// A string and its bytes, as files for the program too.
function bothForms(text, name) {
  const path = join(work, `${name.replace(/\W/g, '_')}.json`);
  writeFileSync(path, text);
  return { text, bytes: new Uint8Array(readFileSync(path)), path };
}

test('inspect draws the document the program writes, from a string and from bytes', () => {
  const generated = [1, 30, 400].map((states) => {
    const path = generatedMachine(states, 7, work);
    return { name: `generated ${states}`, text: readFileSync(path, 'utf8') };
  });
  for (const { name, text } of [...examples, ...faulty, ...generated]) {
    const { bytes, path } = bothForms(text, name);
    const native = runProgram(path, work);
    assert.equal(native.status, 0, name);
    for (const input of [text, bytes]) {
      const inspected = quillmap.inspect(input);
      assert.ok(Buffer.from(inspected.svg).equals(native.document), `${name}: the same document`);
      assert.deepEqual(Object.keys(inspected), ['svg', 'map', 'warnings', 'analysis', 'tests', 'testProblems'], name);
      assert.ok(Array.isArray(inspected.warnings), name);
    }
  }
});

test('the examples give no warning', () => {
  for (const { name, text } of examples) {
    assert.deepEqual(quillmap.inspect(text).warnings, [], name);
  }
});

// Bad inputs with non-ASCII text before the fault, so that a span counted in bytes would miss
// its token in the string.
const failures = [
  { input: '{"states": [["é"]], "accept": [], "start": "é", "transitions": [{"type": "loop"}]}',
    token: '"loop"' },
  { input: '{"states": [["ü", "b"]], "accept": [], "start": "ü",\n "transitions": [],\n}', token: ',' },
  { input: '{"states": [["\u{1f600}"]], "accept": [], "start": "x", "transitions": []}', token: '"x"' },
  { input: '{"states": [["\u{1f600}"]], "accept": [7], "start": "\u{1f600}", "transitions": []}',
    token: '7' },
  { input: '{"states": [["a"]], "accept": [], "start": "x\ud800", "transitions": []}', token: '\ud800' },
  { input: '{"states": [["é"]], x}', token: null },
];

test('every state stands at its cell of the map\'s grid', () => {
  for (const { name, text } of examples) {
    const { grid, states } = quillmap.inspect(text).map;
    assert.deepEqual(grid, { origin: { x: 192, y: 32 }, pitch: 160, radius: 40 }, name);
    for (const state of states) {
      assert.deepEqual(state.centre, { x: grid.origin.x + state.column * grid.pitch,
                                       y: grid.origin.y + state.row * grid.pitch }, name);
      assert.equal(state.radius, grid.radius, name);
    }
  }
});

test('a failure is render\'s failure with its span, the same from a string and from bytes', () => {
  for (const { input } of failures) {
    const bytes = encoder.encode(input);
    for (const given of [input, bytes]) {
      const { error } = quillmap.inspect(given);
      const { span, ...rest } = error;
      assert.deepEqual(rest, quillmap.render(given).error, input);
      assert.ok(span === null || ['begin', 'end', 'line', 'column'].every((key) => Number.isInteger(span[key])),
        input);
    }
  }
});

test('a failure\'s span selects its token in the string, and its bytes in the bytes', () => {
    for (const { input, token } of failures) {
      if (token === null) continue;
      const fromString = quillmap.inspect(input).error.span;
      assert.equal(input.slice(fromString.begin, fromString.end), token,
        `${input}: ${JSON.stringify(fromString)}`);
      // A lone surrogate has no UTF-8 of its own to compare with.
      if (input.includes('\ud800')) continue;
      const bytes = encoder.encode(input);
      const fromBytes = quillmap.inspect(bytes).error.span;
      assert.equal(Buffer.from(bytes.subarray(fromBytes.begin, fromBytes.end)).toString(),
        input.slice(fromString.begin, fromString.end), input);
      assert.deepEqual([fromBytes.line, fromBytes.column], [fromString.line, fromString.column]);
    }
  });

test('the map\'s spans select each name and transition in the string', () => {
    const { text } = faulty.find(({ name }) => name === 'names beyond ASCII');
    const machine = JSON.parse(text);
    const { map } = quillmap.inspect(text);
    const bytes = encoder.encode(text);
    const fromBytes = quillmap.inspect(bytes).map;
    const names = machine.states.flat();
    assert.deepEqual(map.states.map((state) => state.name), names);
    for (const [i, state] of map.states.entries()) {
      if (state.span === null) continue;
      assert.equal(text.slice(state.span.begin, state.span.end).replace(/^"|"$/g, ''), state.name);
      const byteSpan = fromBytes.states[i].span;
      assert.equal(Buffer.from(bytes.subarray(byteSpan.begin, byteSpan.end)).toString(),
        text.slice(state.span.begin, state.span.end));
    }
    for (const [i, transition] of map.transitions.entries()) {
      assert.equal(transition.index, i);
      assert.equal(transition.label, machine.transitions[i].label);
      if (transition.span === null) continue;
      assert.deepEqual(JSON.parse(text.slice(transition.span.begin, transition.span.end)),
        machine.transitions[i]);
    }
    assert.equal(map.start.state, machine.start);
    if (map.start.span !== null) {
      assert.equal(text.slice(map.start.span.begin, map.start.span.end).replace(/^"|"$/g, ''),
        machine.start);
    }
  });

// Names beyond ASCII before every span; a warning with a fix, tests and a test problem.
const decodedLater = JSON.stringify({
  states: [['é', 'ß', '\u{1f600}'], [null, 'ü']], accept: ['ß'], start: 'é',
  transitions: [{ type: 'straight', from: 'é', to: '\u{1f600}', label: 'x' },
    { type: 'straight', from: 'é', to: 'ß', label: 'ä' },
    { type: 'self-arc', state: 'ü', label: 'a label much wider than its loop', position: 'top' }],
  tests: { accepted: ['ä', 'q'], rejected: ['ö', 7] },
}, null, 1);

test('a result read later, member by member in any order, holds what it held when made', () => {
  const cases = [
    { name: 'inspect of a string', make: () => quillmap.inspect(decodedLater) },
    { name: 'inspect of bytes', make: () => quillmap.inspect(encoder.encode(decodedLater)) },
    { name: 'fix of a string', make: () => quillmap.fix(decodedLater) },
  ];
  const other = readFileSync(generatedMachine(400, 3, work), 'utf8');
  for (const { name, make } of cases) {
    const whole = JSON.parse(JSON.stringify(make()));
    assert.ok(whole.warnings.some((warning) => warning.fixes.length > 0) || whole.fixed.length > 0, name);
    const later = make();
    // The module's memory is written again before the first member is read.
    quillmap.fix(other);
    const { map } = later;
    for (const [part, key] of [[later, 'testProblems'], [later, 'tests'], [later, 'analysis'],
      [later, 'warnings'], [map, 'texts'], [map, 'transitions'], [map, 'states']]) {
      const expected = part === map ? whole.map[key] : whole[key];
      assert.deepEqual(part[key], expected, `${name}: ${key}`);
    }
    assert.deepEqual(JSON.parse(JSON.stringify(later)), whole, name);
    later.warnings = [];
    assert.deepEqual(later.warnings, [], `${name}: a member takes what is given it`);
  }
});

test('inspect takes only a string or a Uint8Array', () => {
  for (const input of [undefined, null, 42, {}, [123], new ArrayBuffer(2), new Uint16Array(2)]) {
    assert.throws(() => quillmap.inspect(input), TypeError);
  }
});
