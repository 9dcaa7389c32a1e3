// The playground's mechanical fixes: for a warning inspect gives, the exact text the fix makes
// of the machine's, which then draws without that warning; and no fix where the advice needs
// the author's words.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { loadQuillmap, sourceDir } from './support.mjs';

const { fixFor } = await import(pathToFileURL(join(sourceDir, 'web/playground/fixes.js')).href);
const quillmap = await loadQuillmap();

function applied(text, edits) {
  let out = text;
  for (const { begin, end, text: put } of [...edits].sort((a, b) => b.begin - a.begin)) {
    out = out.slice(0, begin) + put + out.slice(end);
  }
  return out;
}

// A machine of the given rows of states (the first state the start) and transitions, written as
// `transitions` is.
const machine = (rows, transitions) => `{"states": ${JSON.stringify(rows)}, "accept": [], `
  + `"start": "${rows.flat().find((cell) => cell !== null)}",\n "transitions": [\n${transitions}\n]}`;
const row = (states, transitions) => machine([states], transitions);
// An arc from busy to idle bows over the top row anti-clockwise, and clockwise into the row
// below.
const twoRows = [['idle', null, 'busy'], [null, 'done']];

const cases = [
  { name: 'an arc cut off at the top takes the other sweep',
    kind: 'clipped', label: 'Take the other sweep',
    text: machine(twoRows, '  {"type": "arc", "from": "busy", "to": "idle", "label": "x", "sweep": "anti-clockwise"}'),
    fixed: machine(twoRows, '  {"type": "arc", "from": "busy", "to": "idle", "label": "x", "sweep": "clockwise"}') },
  { name: 'a sweep written as an object keeps its braces',
    kind: 'clipped', label: 'Take the other sweep',
    text: machine(twoRows, '  {"sweep": {"anti-clockwise" : null}, "type": "arc", "from": "busy", "to": "idle", "label": "x"}'),
    fixed: machine(twoRows, '  {"sweep": {"clockwise" : null}, "type": "arc", "from": "busy", "to": "idle", "label": "x"}') },
  { name: 'an arc in the array form',
    kind: 'clipped', label: 'Take the other sweep',
    text: machine(twoRows, '  ["arc", "idle", "busy", "x", "clockwise"]'),
    fixed: machine(twoRows, '  ["arc", "idle", "busy", "x", "anti-clockwise"]') },
  { name: 'a straight arrow through a state becomes an arc, its sweep added after the last member',
    kind: 'through-state', label: 'Draw it as an arc',
    text: row(['a', 'b', 'c'], '  {"type": "straight", "from": "a", "to": "c", "label": ""}'),
    fixed: row(['a', 'b', 'c'], '  {"type": "arc", "from": "a", "to": "c", "label": "", "sweep": "clockwise"}') },
  { name: 'one member to a line, the type last and no space before values, stays so',
    kind: 'through-state', label: 'Draw it as an arc',
    text: row(['a', 'b', 'c'], '  {\n    "from":"a",\n    "to":"c",\n    "label":"x",\n    "type":"straight"\n  }'),
    fixed: row(['a', 'b', 'c'], '  {\n    "from":"a",\n    "to":"c",\n    "label":"x",\n    "type":"arc",\n    "sweep":"clockwise"\n  }') },
  { name: 'a sweep the straight arrow skipped is the one rewritten',
    kind: 'through-state', label: 'Draw it as an arc',
    text: row(['a', 'b', 'c'], '  {"type": "straight", "sweep": 7, "from": "a", "to": "c", "label": "x", "$comment": "keep"}'),
    fixed: row(['a', 'b', 'c'], '  {"type": "arc", "sweep": "clockwise", "from": "a", "to": "c", "label": "x", "$comment": "keep"}') },
  { name: 'a straight arrow in the array form gains its sweep with the separator it has',
    kind: 'through-state', label: 'Draw it as an arc',
    text: row(['a', 'b', 'c'], '  [ "straight" ,"a" ,"c" ,"x" ]'),
    fixed: row(['a', 'b', 'c'], '  [ "arc" ,"a" ,"c" ,"x" ,"clockwise" ]') },
  { name: 'an arrow and its reverse both become arcs, in one fix',
    kind: 'overlapping-transitions', label: 'Draw both as arcs',
    text: row(['locked', 'open'], '  {"type": "straight", "from": "locked", "to": "open", "label": "coin"},\n  ["straight", "open", "locked", "push"]'),
    fixed: row(['locked', 'open'], '  {"type": "arc", "from": "locked", "to": "open", "label": "coin", "sweep": "clockwise"},\n  ["arc", "open", "locked", "push", "clockwise"]') },
  { name: 'of an arc and the arc back on one curve, the second takes the first one\'s sweep',
    kind: 'overlapping-transitions', label: 'Take the other sweep for the second',
    text: '[[[], ["a", "b"]], [], "a", [\n  ["arc", "a", "b", "x", "clockwise"],\n  ["arc", "b", "a", "y", "anti-clockwise"]\n]]',
    fixed: '[[[], ["a", "b"]], [], "a", [\n  ["arc", "a", "b", "x", "clockwise"],\n  ["arc", "b", "a", "y", "clockwise"]\n]]' },
  { name: 'the same arc twice: the second bows the other way',
    kind: 'overlapping-transitions', label: 'Take the other sweep for the second',
    text: row(['a', 'b'], '  ["arc", "a", "b", "x", "anti-clockwise"],\n  {"type": "arc", "from": "a", "to": "b", "label": "y", "sweep": "anti-clockwise"}'),
    fixed: row(['a', 'b'], '  ["arc", "a", "b", "x", "anti-clockwise"],\n  {"type": "arc", "from": "a", "to": "b", "label": "y", "sweep": "clockwise"}') },
  { name: 'two loops on one side: the second moves to the other',
    kind: 'overlapping-transitions', label: 'Put the second loop on the other side',
    text: row(['a'], '  {"type": "self-arc", "state": "a", "label": "x", "position": "bottom"},\n  {"type": "self-arc", "state": "a", "label": "y", "position": {"bottom": {}}}'),
    fixed: row(['a'], '  {"type": "self-arc", "state": "a", "label": "x", "position": "bottom"},\n  {"type": "self-arc", "state": "a", "label": "y", "position": {"top": {}}}') },
];

test('each mechanical fix gives this text exactly, which draws without the warning', () => {
  for (const { name, kind, label, text, fixed } of cases) {
    const before = quillmap.inspect(text);
    assert.equal(before.error, undefined, name);
    const warning = before.warnings.find((w) => w.kind === kind);
    assert.ok(warning, `${name}: a ${kind} warning to fix (${JSON.stringify(before.warnings)})`);
    const fix = fixFor(text, warning, before.map);
    assert.equal(fix?.label, label, name);
    assert.equal(applied(text, fix.edits), fixed, name);
    const after = quillmap.inspect(fixed);
    assert.equal(after.error, undefined, name);
    const again = after.warnings.filter((w) => w.kind === kind
      && w.transitions.some((t) => warning.transitions.includes(t)));
    assert.deepEqual(again, [], name);
  }
});

test('advice that needs the author\'s words has no fix', () => {
  const cases = [
    { name: 'a label cut off', kind: 'clipped',
      text: row(['a', 'b'], `  {"type": "straight", "from": "a", "to": "b", "label": "${'w'.repeat(60)}"}`) },
    { name: 'the same arrow twice', kind: 'overlapping-transitions',
      text: row(['a', 'b'], '  ["straight", "a", "b", "x"],\n  ["straight", "a", "b", "y"]') },
    { name: 'a long name', kind: 'name-overflow', text: row(['a very long name'], '') },
    { name: 'an unreachable state', kind: 'unreachable', text: row(['a', 'b'], '') },
  ];
  for (const { name, kind, text } of cases) {
    const { map, warnings } = quillmap.inspect(text);
    const warning = warnings.find((w) => w.kind === kind);
    assert.ok(warning, `${name}: a ${kind} warning`);
    assert.equal(fixFor(text, warning, map), null, name);
  }
});
