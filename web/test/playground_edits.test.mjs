// The picture's edits as text edits: each case is a text, an action and the exact text after
// it, so that a change that rewrites more than it must (spacing, order, a comment, an escape)
// shows in the comparison.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { parseWithSpans } from '../playground/json_spans.js';
import { addState, addTransition, deleteState, makeStart, moveState, setLabel, toggleAccepting }
  from '../playground/text_edits.js';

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
   (t, tree) => moveState(t, tree, { row: 1, column: 1 }, { row: 0, column: 1 }),
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle", "done", "busy"]]')],
  ['a move past the last row and column grows the grid with nulls', worker,
   (t, tree) => moveState(t, tree, { row: 0, column: 0 }, { row: 3, column: 4 }),
   worker.replace('[["idle", null, "busy"], [null, "done"]]',
                  '[[null, null, "busy"], [null, "done"], [], [null, null, null, null, "idle"]]')],
  ['a move out of a row\'s last cell cuts the nulls it leaves', worker,
   (t, tree) => moveState(t, tree, { row: 0, column: 2 }, { row: 1, column: 0 }),
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle"], ["busy", "done"]]')],
  ['a move along its own row', worker,
   (t, tree) => moveState(t, tree, { row: 0, column: 2 }, { row: 0, column: 4 }),
   worker.replace('["idle", null, "busy"]', '["idle", null, null, null, "busy"]')],
  ['a move onto a taken cell, or onto itself, changes nothing', worker,
   (t, tree) => [...moveState(t, tree, { row: 0, column: 0 }, { row: 0, column: 2 }),
                 ...moveState(t, tree, { row: 0, column: 0 }, { row: 0, column: 0 }),
                 ...moveState(t, tree, { row: 0, column: 1 }, { row: 1, column: 0 }),
                 ...moveState(t, tree, { row: 0, column: 0 }, { row: -1, column: 0 })],
   worker],
  ['a move keeps the author\'s spacing, escapes and comment', odd,
   (t, tree) => moveState(t, tree, { row: 1, column: 0 }, { row: 0, column: 1 }),
   odd.replace('[ "a" ,null ],\n      [ "b\\u0021" ]', '[ "a" ,"b!" ]')],
  ['a move into a new row of a grid written a row a line', odd,
   (t, tree) => moveState(t, tree, { row: 0, column: 0 }, { row: 2, column: 0 }),
   odd.replace('[ "a" ,null ],\n      [ "b\\u0021" ]', '[],\n      [ "b\\u0021" ],\n      ["a"]')],
  ['a move in the array form', arrays,
   (t, tree) => moveState(t, tree, { row: 0, column: 1 }, { row: 1, column: 1 }),
   '[[["p"], [null, "q"]], ["q"], "p", []]'],

  ['a new state in an empty cell', worker,
   (t, tree) => addState(t, tree, { row: 1, column: 0 }, 'new'),
   worker.replace('[null, "done"]', '["new", "done"]')],
  ['a new state past the row\'s end, with a quote in its name', worker,
   (t, tree) => addState(t, tree, { row: 0, column: 5 }, 'say "hi"'),
   worker.replace('["idle", null, "busy"]', '["idle", null, "busy", null, null, "say \\"hi\\""]')],
  ['a new state in an empty grid', '{"states": [], "accept": [], "start": "s", "transitions": []}',
   (t, tree) => addState(t, tree, { row: 1, column: 1 }, 's'),
   '{"states": [[], [null, "s"]], "accept": [], "start": "s", "transitions": []}'],
  ['no new state in a taken cell', worker,
   (t, tree) => addState(t, tree, { row: 1, column: 1 }, 'new'), worker],

  ['deleting a state takes its name out of accept and its transitions', worker,
   (t, tree) => deleteState(t, tree, { row: 1, column: 1 }),
   worker.replace('[["idle", null, "busy"], [null, "done"]]', '[["idle", null, "busy"]]')
     .replace('"accept": ["done"]', '"accept": []')
     .replace('"position": "top"},\n    {"from": "busy", "to": "done", "label": "finish", "type": "straight"}',
              '"position": "top"}')],
  ['deleting the start passes the start to the first state left', worker,
   (t, tree) => deleteState(t, tree, { row: 0, column: 0 }),
   worker.replace('["idle", null, "busy"]', '[null, null, "busy"]')
     .replace('"start": "idle"', '"start": "busy"')
     .replace(/ {4}\{"type": "straight", "from": "idle".*\n.*\n/, '')],
  ['deleting the last state of a transition list leaves it empty', arrays,
   (t, tree) => deleteState(t, tree, { row: 0, column: 1 }), '[[["p"]], [], "p", []]'],
  ['deleting one of two cells of a name keeps what names it',
   '{"states": [["a", "b", "a"]], "accept": ["a"], "start": "a", "transitions": [["straight", "a", "b", ""]]}',
   (t, tree) => deleteState(t, tree, { row: 0, column: 2 }),
   '{"states": [["a", "b"]], "accept": ["a"], "start": "a", "transitions": [["straight", "a", "b", ""]]}'],
  ['deleting keeps the author\'s spacing', odd,
   (t, tree) => deleteState(t, tree, { row: 1, column: 0 }),
   odd.replace('[ ["straight","a","b\\u0021","x"] ]', '[]').replace(',\n      [ "b\\u0021" ]', '')],

  ['A on a state that does not accept', worker, (t, tree) => toggleAccepting(t, tree, 'busy'),
   worker.replace('"accept": ["done"]', '"accept": ["done", "busy"]')],
  ['A on an accepting state', worker, (t, tree) => toggleAccepting(t, tree, 'done'),
   worker.replace('"accept": ["done"]', '"accept": []')],
  ['A takes out every mention of a name', '[[["d"]], ["d", "x", "d"], "d", []]',
   (t, tree) => toggleAccepting(t, tree, 'd'), '[[["d"]], ["x"], "d", []]'],
  ['A into an empty accept list written with spaces', odd, (t, tree) => toggleAccepting(t, tree, 'b!'),
   odd.replace('"accept":[ ]', '"accept":["b!"]')],
  ['S', worker, (t, tree) => makeStart(t, tree, 'busy'), worker.replace('"start": "idle"', '"start": "busy"')],
  ['S on the start changes nothing', worker, (t, tree) => makeStart(t, tree, 'idle'), worker],

  ['a straight transition, written like the last one', worker,
   (t, tree) => addTransition(t, tree, { from: 'done', to: 'idle', label: 'reset' }),
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "straight", "from": "done", "to": "idle", "label": "reset"}\n')],
  ['a self-loop goes below when the state has one on top', worker,
   (t, tree) => addTransition(t, tree, { from: 'busy', to: 'busy', label: 'tock' }),
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "self-arc", "state": "busy", "label": "tock", "position": "bottom"}\n')],
  ['an arc the way a clockwise one goes already turns the other way', worker,
   (t, tree) => addTransition(t, tree, { from: 'busy', to: 'idle', label: 'back', arc: true }),
   worker.replace('"type": "straight"}\n', '"type": "straight"},\n'
                  + '    {"type": "arc", "from": "busy", "to": "idle", "label": "back", "sweep": "anti-clockwise"}\n')],
  ['a transition after an array transition is an array', odd,
   (t, tree) => addTransition(t, tree, { from: 'a', to: 'a', label: 'y' }),
   odd.replace('"x"] ]', '"x"], ["self-arc","a","y","top"] ]')],
  ['the first transition, as an object', arrays,
   (t, tree) => addTransition(t, tree, { from: 'p', to: 'q', label: '1', arc: true }),
   '[[["p", "q"]], ["q"], "p", [{"type": "arc", "from": "p", "to": "q", "label": "1", "sweep": "clockwise"}]]'],
  ['a transition copies the spacing of an object written over lines',
   '[[["a", "b"]], [], "a", [\n  {\n    "type" : "straight",\n    "from" : "a",\n    "to" : "b",\n    "label" : "x"\n  }\n]]',
   (t, tree) => addTransition(t, tree, { from: 'b', to: 'a', label: 'y' }),
   '[[["a", "b"]], [], "a", [\n  {\n    "type" : "straight",\n    "from" : "a",\n    "to" : "b",\n    "label" : "x"\n  },\n'
   + '  {\n    "type" : "straight",\n    "from" : "b",\n    "to" : "a",\n    "label" : "y"\n  }\n]]'],

  ['a label', worker, (t, tree) => setLabel(t, tree, 1, 'halt'),
   worker.replace('"label": "stop"', '"label": "halt"')],
  ['a label of an array transition, to an empty one', odd, (t, tree) => setLabel(t, tree, 0, ''),
   odd.replace('"x"]', '""]')],
  ['a label with a backslash', worker, (t, tree) => setLabel(t, tree, 3, 'a\\b'),
   worker.replace('"label": "finish"', '"label": "a\\\\b"')],
  ['no label for a transition that is not there', worker, (t, tree) => setLabel(t, tree, 9, 'x'), worker],
];

test('each edit of the picture rewrites only what changes', () => {
  for (const [name, text, action, expected] of cases) {
    const tree = parseWithSpans(text);
    assert.notEqual(tree, null, `${name}: the text is JSON`);
    assert.equal(applied(text, action(text, tree)), expected, name);
  }
});

test('text that is not a machine gives no edit', () => {
  for (const text of ['[1, 2]', '{"states": "a", "accept": [], "start": "a", "transitions": []}',
                      '{"states": [["a", 7]], "accept": [], "start": "a", "transitions": []}']) {
    const tree = parseWithSpans(text);
    assert.deepEqual(moveState(text, tree, { row: 0, column: 0 }, { row: 1, column: 0 }), [], text);
    assert.deepEqual(addState(text, tree, { row: 2, column: 0 }, 'x'), [], text);
    assert.deepEqual(deleteState(text, tree, { row: 0, column: 0 }), [], text);
  }
});
