// The picture's edits as the library makes them (quillmap.edit): each case is a text, an action
// and the exact text after it, so that a change that rewrites more than it must (spacing,
// order, a comment, an escape) shows in the comparison.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { loadQuillmap } from './support.mjs';

const quillmap = await loadQuillmap();

// The edits applied as the page applies them: sorted, none overlapping.
function applied(text, edits) {
  let out = '';
  let at = 0;
  for (const edit of [...edits].sort((a, b) => a.begin - b.begin)) {
    assert.ok(edit.begin >= at, 'edits overlap');
    out += text.slice(at, edit.begin) + edit.text;
    at = edit.end;
  }
  return out + text.slice(at);
}

const worker = readFileSync(new URL('../../examples/worker.json', import.meta.url), 'utf8');

// Spacing of its own, a comment, members out of order, array transitions, an escaped name.
const odd = `{ "$comment" : "kept, as written",
  "transitions" : [ ["straight","a","b\\u0021","x"] ],
  "states" : [
      [ "a" ,null ],
      [ "b\\u0021" ]
  ] ,
  "start":"a", "accept":[ ]
}`;

const arrays = '[[["p", "q"]], ["q"], "p", []]';

// [name, text, action, expected text]; an action that cannot be made leaves the text as it is.
const cases = [
  ['a move into a row\'s empty cell; the row left empty at the end goes', worker,
   { kind: 'move-state', from: { row: 1, column: 1 }, to: { row: 0, column: 1 } },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle", "done", "busy"]]')],
  ['a move past the last row and column grows the grid with nulls', worker,
   { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 3, column: 4 } },
   worker.replace('[["idle", null, "busy"], [null, "done"]]',
                  '[[null, null, "busy"], [null, "done"], [], [null, null, null, null, "idle"]]')],
  ['a move out of a row\'s last cell cuts the nulls it leaves', worker,
   { kind: 'move-state', from: { row: 0, column: 2 }, to: { row: 1, column: 0 } },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle"], ["busy", "done"]]')],
  ['a move along its own row', worker,
   { kind: 'move-state', from: { row: 0, column: 2 }, to: { row: 0, column: 4 } },
   worker.replace('["idle", null, "busy"]', '["idle", null, null, null, "busy"]')],
  ['a move onto a taken cell, or onto itself, changes nothing', worker,
   [{ kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 0, column: 2 } },
    { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 0, column: 0 } },
    { kind: 'move-state', from: { row: 0, column: 1 }, to: { row: 1, column: 0 } }],
   worker],
  ['a move to a row above inserts it, every state moving down', worker,
   { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: -1, column: 0 } },
   worker.replace('[["idle", null, "busy"]', '[["idle"], [null, null, "busy"]')],
  ['a move to a column left inserts it; the row left empty at the end goes', worker,
   { kind: 'move-state', from: { row: 1, column: 1 }, to: { row: 0, column: -1 } },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["done", "idle", null, "busy"]]')],
  ['a move keeps the author\'s spacing, escapes and comment', odd,
   { kind: 'move-state', from: { row: 1, column: 0 }, to: { row: 0, column: 1 } },
   odd.replace('[ "a" ,null ],\n      [ "b\\u0021" ]', '[ "a" ,"b\\u0021" ]')],
  ['a move into a new row of a grid written a row a line', odd,
   { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 2, column: 0 } },
   odd.replace('[ "a" ,null ],\n      [ "b\\u0021" ]', '[],\n      [ "b\\u0021" ],\n      ["a"]')],
  ['a move in the array form', arrays,
   { kind: 'move-state', from: { row: 0, column: 1 }, to: { row: 1, column: 1 } },
   '[[["p"], [null, "q"]], ["q"], "p", []]'],

  ['a new state in an empty cell', worker,
   { kind: 'add-state', cell: { row: 1, column: 0 }, name: 'new' },
   worker.replace('[null, "done"]', '["new", "done"]')],
  ['a new state past the row\'s end, with a quote in its name', worker,
   { kind: 'add-state', cell: { row: 0, column: 5 }, name: 'say "hi"' },
   worker.replace('["idle", null, "busy"]', '["idle", null, "busy", null, null, "say \\"hi\\""]')],
  ['a new state in an empty grid', '{"states": [], "accept": [], "start": "s", "transitions": []}',
   { kind: 'add-state', cell: { row: 1, column: 1 }, name: 's' },
   '{"states": [[], [null, "s"]], "accept": [], "start": "s", "transitions": []}'],
  ['no new state in a taken cell', worker,
   { kind: 'add-state', cell: { row: 1, column: 1 }, name: 'new' }, worker],

  ['deleting a state takes its name out of accept and its transitions', worker,
   { kind: 'delete-state', cell: { row: 1, column: 1 } },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle", null, "busy"]]')
     .replace('"accept": ["done"]', '"accept": []')
     .replace('"position": "top"},\n    {"from": "busy", "to": "done", "label": "finish", "type": "straight"}',
              '"position": "top"}')],
  ['deleting the start passes the start to the first state left', worker,
   { kind: 'delete-state', cell: { row: 0, column: 0 } },
   worker.replace('["idle", null, "busy"]', '[null, null, "busy"]')
     .replace('"start": "idle"', '"start": "busy"')
     .replace(/ {4}\{"type": "straight", "from": "idle".*\n.*\n/, '')],
  ['deleting the last state of a transition list leaves it empty', arrays,
   { kind: 'delete-state', cell: { row: 0, column: 1 } }, '[[["p"]], [], "p", []]'],
  ['deleting one of two cells of a name keeps what names it',
   '{"states": [["a", "b", "a"]], "accept": ["a"], "start": "a", "transitions": [["straight", "a", "b", ""]]}',
   { kind: 'delete-state', cell: { row: 0, column: 2 } },
   '{"states": [["a", "b"]], "accept": ["a"], "start": "a", "transitions": [["straight", "a", "b", ""]]}'],
  ['deleting keeps the author\'s spacing', odd,
   { kind: 'delete-state', cell: { row: 1, column: 0 } },
   odd.replace('[ ["straight","a","b\\u0021","x"] ]', '[]').replace(',\n      [ "b\\u0021" ]', '')],

  ['A on a state that does not accept', worker, { kind: 'toggle-accepting', name: 'busy' },
   worker.replace('"accept": ["done"]', '"accept": ["done", "busy"]')],
  ['A on an accepting state', worker, { kind: 'toggle-accepting', name: 'done' },
   worker.replace('"accept": ["done"]', '"accept": []')],
  ['A takes out every mention of a name', '[[["d"]], ["d", "x", "d"], "d", []]',
   { kind: 'toggle-accepting', name: 'd' }, '[[["d"]], ["x"], "d", []]'],
  ['A into an empty accept list written with spaces', odd, { kind: 'toggle-accepting', name: 'b!' },
   odd.replace('"accept":[ ]', '"accept":["b!"]')],
  ['S', worker, { kind: 'make-start', name: 'busy' }, worker.replace('"start": "idle"', '"start": "busy"')],
  ['S on the start changes nothing', worker, { kind: 'make-start', name: 'idle' }, worker],

  ['a straight transition, written like the last one', worker,
   { kind: 'add-transition', from: 'done', to: 'idle', label: 'reset' },
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "straight", "from": "done", "to": "idle", "label": "reset"}\n')],
  ['a self-loop goes below when the state has one on top', worker,
   { kind: 'add-transition', from: 'busy', to: 'busy', label: 'tock' },
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "self-arc", "state": "busy", "label": "tock", "position": "bottom"}\n')],
  // Drawn whole, nothing is cut off: an arc the way a clockwise one goes already turns the other
  // way. Not drawn whole, that one would be cut off at the top, as bad as drawing it twice: the
  // first sweep stands.
  ['an arc the way a clockwise one goes already turns the other way', worker,
   { kind: 'add-transition', from: 'busy', to: 'idle', label: 'back', arc: true },
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "arc", "from": "busy", "to": "idle", "label": "back", "sweep": "anti-clockwise"}\n'),
   { fit: true }],
  ['an arc along the top row bows into the picture, not out of it',
   '[[["a", "b"], ["c"]], [], "a", [["straight", "a", "c", ""]]]',
   { kind: 'add-transition', from: 'a', to: 'b', label: 'x', arc: true },
   '[[["a", "b"], ["c"]], [], "a", [["straight", "a", "c", ""], ["arc", "a", "b", "x", "anti-clockwise"]]]'],
  ['a loop written as a one-member object counts as on its side',
   '[[["a"]], [], "a", [{"type": "self-arc", "state": "a", "label": "x", "position": {"top": null}}]]',
   { kind: 'add-transition', from: 'a', to: 'a', label: 'y' },
   '[[["a"]], [], "a", [{"type": "self-arc", "state": "a", "label": "x", "position": {"top": null}}, '
   + '{"type": "self-arc", "state": "a", "label": "y", "position": "bottom"}]]'],
  ['so does an arc',
   '[[["a", "b"], ["c"]], [], "a", [["arc", "a", "b", "x", {"clockwise": {}}]]]',
   { kind: 'add-transition', from: 'a', to: 'b', label: 'y', arc: true },
   '[[["a", "b"], ["c"]], [], "a", [["arc", "a", "b", "x", {"clockwise": {}}], '
   + '["arc", "a", "b", "y", "anti-clockwise"]]]', { fit: true }],
  ['a transition after an array transition is an array', odd,
   { kind: 'add-transition', from: 'a', to: 'a', label: 'y' },
   odd.replace('"x"] ]', '"x"], ["self-arc","a","y","top"] ]')],
  ['the first transition, as an object', arrays,
   { kind: 'add-transition', from: 'p', to: 'q', label: '1', arc: true },
   '[[["p", "q"]], ["q"], "p", [{"type": "arc", "from": "p", "to": "q", "label": "1", "sweep": "clockwise"}]]'],
  ['a transition copies the spacing of an object written over lines',
   '[[["a", "b"]], [], "a", [\n  {\n    "type" : "straight",\n    "from" : "a",\n    "to" : "b",\n    "label" : "x"\n  }\n]]',
   { kind: 'add-transition', from: 'b', to: 'a', label: 'y' },
   '[[["a", "b"]], [], "a", [\n  {\n    "type" : "straight",\n    "from" : "a",\n    "to" : "b",\n    "label" : "x"\n  },\n'
   + '  {\n    "type" : "straight",\n    "from" : "b",\n    "to" : "a",\n    "label" : "y"\n  }\n]]'],

  ['a label', worker, { kind: 'set-label', index: 1, label: 'halt' },
   worker.replace('"label": "stop"', '"label": "halt"')],
  ['a label of an array transition, to an empty one', odd, { kind: 'set-label', index: 0, label: '' },
   odd.replace('"x"]', '""]')],
  ['a label with a backslash', worker, { kind: 'set-label', index: 3, label: 'a\\b' },
   worker.replace('"label": "finish"', '"label": "a\\\\b"')],
  ['no label for a transition that is not there', worker, { kind: 'set-label', index: 9, label: 'x' }, worker],

  ['a transition deleted', worker, { kind: 'delete-transition', index: 2 },
   worker.replace('    {"type": "self-arc", "state": "busy", "label": "tick", "position": "top"},\n', '')],
  ['the start deleted passes to the next state', worker, { kind: 'delete-start' },
   worker.replace('"start": "idle"', '"start": "busy"')],
  ['a rename reaches every mention, escaped', worker, { kind: 'rename-state', cell: { row: 0, column: 2 }, name: 'b"é' },
   worker.replaceAll('"busy"', '"b\\"é"')],
  ['no rename to another state\'s name', worker, { kind: 'rename-state', cell: { row: 0, column: 2 }, name: 'done' }, worker],
  ['an arrow\'s end moved', worker, { kind: 'set-end', index: 3, end: 'to', name: 'idle' },
   worker.replace('"to": "done"', '"to": "idle"')],
  ['an arrow\'s start moved', worker, { kind: 'set-end', index: 0, end: 'from', name: 'done' },
   worker.replace('"from": "idle"', '"from": "done"')],
  ['no end of an unknown name', worker, { kind: 'set-end', index: 0, end: 'middle', name: 'done' }, worker],
  ['an arc flipped', worker, { kind: 'flip-arc', index: 1 },
   worker.replace('"sweep": "clockwise"', '"sweep": "anti-clockwise"')],
  ['an arc made straight', worker, { kind: 'set-shape', index: 1, shape: 'straight' },
   worker.replace('{"type": "arc", "from": "busy", "to": "idle", "label": "stop", "sweep": "clockwise"}',
                  '{"type": "straight", "from": "busy", "to": "idle", "label": "stop"}')],
  ['an arrow along the top row made an arc bows into the picture', '[[["p", "q"], ["r"]], [], "p", [["straight", "p", "q", ""]]]',
   { kind: 'set-shape', index: 0, shape: 'arc' }, '[[["p", "q"], ["r"]], [], "p", [["arc", "p", "q", "", "anti-clockwise"]]]'],
  ['a state in a new corner above and to the left', worker,
   { kind: 'add-state', cell: { row: -1, column: -1 }, name: 'new' },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["new"], [null, "idle", null, "busy"], [null, null, "done"]]')],
  ['a state in a new column left of its row', worker,
   { kind: 'add-state', cell: { row: 0, column: -1 }, name: 'new' },
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["new", "idle", null, "busy"], [null, null, "done"]]')],
  ['no state two rows above', worker, { kind: 'add-state', cell: { row: -2, column: 0 }, name: 'new' }, worker],
];

test('each edit of the picture rewrites only what changes', () => {
  for (const [name, text, actions, expected, options] of cases) {
    const edits = [actions].flat().flatMap((action) => quillmap.edit(text, action, options));
    assert.equal(applied(text, edits), expected, name);
  }
});

test('from one state to none and back, the text stays a machine the picture can edit', () => {
  const one = '[[["p"]], ["p"], "p", [["self-arc", "p", "", "top"]]]';
  const none = applied(one, quillmap.edit(one, { kind: 'delete-state', cell: { row: 0, column: 0 } }));
  assert.equal(none, '[[], [], "", []]');
  assert.equal(quillmap.inspect(none).error.message, "Unknown start state ''");
  const back = applied(none, quillmap.edit(none, { kind: 'add-state', cell: { row: -1, column: -1 }, name: 's' }));
  assert.equal(back, '[[["s"]], [], "s", []]');
  assert.equal(quillmap.inspect(back).error, undefined);
});

test('offsets count UTF-16 units for a string and bytes for bytes', () => {
  const text = '{"states": [["é", "😀"]], "accept": [], "start": "é", "transitions": []}';
  const action = { kind: 'toggle-accepting', name: '😀' };
  assert.equal(applied(text, quillmap.edit(text, action)), text.replace('"accept": []', '"accept": ["😀"]'));
  const bytes = new TextEncoder().encode(text);
  const [edit] = quillmap.edit(bytes, action);
  assert.equal(edit.begin, new TextEncoder().encode(text.slice(0, text.indexOf('[]') + 1)).length);
});

test('text that is not a machine gives no edit, and an action of no known kind throws', () => {
  for (const text of ['[1, 2]', '{"states": "a", "accept": [], "start": "a", "transitions": []}',
                      '{"states": [["a", 7]], "accept": [], "start": "a", "transitions": []}', '{']) {
    assert.deepEqual(quillmap.edit(text, { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 1, column: 0 } }), [], text);
    assert.deepEqual(quillmap.edit(text, { kind: 'add-state', cell: { row: 2, column: 0 }, name: 'x' }), [], text);
    assert.deepEqual(quillmap.edit(text, { kind: 'delete-state', cell: { row: 0, column: 0 } }), [], text);
  }
  assert.throws(() => quillmap.edit(worker, { kind: 'rename' }), TypeError);
});
