// The playground's model and its table of actions, in Node: the mode's transitions, the choice
// found again by identity after a change of the text, the history's steps, and each action's
// reason for not acting and what it asks of the library, on drawings the library makes.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { ACTIONS, actionById, actionOfKey } from '../playground/actions.js';
import { cellAt, cellCentre, gridOf, inRing } from '../playground/hit_test.js';
import { MODES, MODE_EVENTS, createModel, find, nextMode } from '../playground/model.js';
import { loadQuillmap, sourceDir } from './support.mjs';

const quillmap = await loadQuillmap();
const worker = readFileSync(join(sourceDir, 'examples', 'worker.json'), 'utf8');

function drawnModel(text, clock = { t: 0 }) {
  const model = createModel({ now: () => clock.t });
  model.reset(text);
  model.read({ inspection: { text, ...quillmap.inspect(text) } });
  return model;
}
const reread = (model) => model.read({ inspection: { text: model.text, ...quillmap.inspect(model.text) } });

test('the mode changes only by the events written out for it', () => {
  // [mode, event, the mode after or null]
  const cases = [
    ['idle', 'drag', 'dragging'], ['idle', 'draw', 'drawing'], ['idle', 'edit', 'editing'],
    ['idle', 'run', 'running'], ['idle', 'drop', null], ['dragging', 'drop', 'idle'],
    ['dragging', 'cancel', 'idle'], ['dragging', 'edit', null], ['drawing', 'drop', 'editing'],
    ['drawing', 'cancel', 'idle'], ['editing', 'commit', 'idle'], ['editing', 'drag', null],
    ['running', 'stop', 'idle'], ['running', 'edit', null], ['running', 'drag', null],
  ];
  for (const [mode, event, after] of cases) assert.equal(nextMode(mode, event), after, `${mode} --${event}-->`);
  for (const targets of Object.values(MODE_EVENTS)) {
    for (const to of Object.values(targets)) assert.ok(MODES.includes(to), to);
  }
  const model = createModel();
  assert.equal(model.fire('stop'), false);
  assert.equal(model.mode, 'idle');
});

test('a chosen part is found again by what it is after the text changes, or dropped', () => {
  const model = drawnModel(worker);
  // [what is chosen, the new text, where it is then found (or null)]
  const cases = [
    [{ kind: 'state', index: 0 }, worker.replace('[["idle", null, "busy"]', '[[null, "idle", "busy"]'), { kind: 'state', index: 0 }],
    [{ kind: 'state', index: 1 }, worker.replace('[["idle", null, "busy"]', '[["busy", null, "idle"]'), { kind: 'state', index: 0 }],
    [{ kind: 'state', index: 2 }, worker.replaceAll('"done"', '"end"'), { kind: 'state', index: 2 }],
    [{ kind: 'transition', index: 3 }, worker.replace(/ {4}\{"type": "straight", "from": "idle".*\n/, ''), { kind: 'transition', index: 2 }],
    [{ kind: 'transition', index: 0 }, worker.replace('"label": "go"', '"label": "went"'), { kind: 'transition', index: 0 }],
    [{ kind: 'transition', index: 0 }, worker.replace(/ {4}\{"type": "straight", "from": "idle".*\n/, ''), null],
    [{ kind: 'start' }, worker, { kind: 'start' }],
  ];
  for (const [item, text, expected] of cases) {
    model.reset(worker);
    reread(model);
    model.chooseAt(item);
    const chosen = model.chosen;
    model.typed(text);
    reread(model);
    assert.deepEqual(model.found, expected, `${JSON.stringify(item)}`);
    assert.deepEqual(model.dropped, expected === null ? chosen : null);
  }
  assert.equal(find(model.map, null), null);
});

test('one action is one step, typing a step while it runs on, and undo brings back the choice', () => {
  const clock = { t: 0 };
  const model = drawnModel(worker, clock);
  model.chooseAt({ kind: 'state', index: 0 });
  const idle = model.chosen;
  model.edited('moved', { ...idle, cell: { row: 1, column: 0 } });
  model.chooseAt(null);
  for (const [t, text] of [[10, 'm'], [500, 'mo'], [1200, 'mov'], [3000, 'move']]) {
    clock.t = t;
    model.typed(text);
  }
  // Typing within a second of the last key is one step: 'mo' joined 'm', 'mov' joined 'mo'.
  const back = [];
  for (let step = model.undo(); step !== null; step = model.undo()) back.push(step.text);
  assert.deepEqual(back, ['mov', 'moved', worker]);
  assert.deepEqual(model.chosen, idle);
  assert.equal(model.redo().text, 'moved');
  assert.deepEqual(model.chosen, null);
  // A new step after an undo drops the steps ahead.
  model.edited('other');
  assert.equal(model.canRedo(), false);
  assert.equal(model.undo().text, 'moved');
});

test('each action says why it cannot be taken, or asks the library for an edit it makes', () => {
  const at = (model) => ({ map: model.map, chosen: model.chosen, found: model.found, mode: model.mode,
                           canUndo: model.canUndo(), canRedo: model.canRedo() });
  const model = drawnModel(worker);
  // [chosen, mode, action, the reason (or null), the library's action it takes]
  const cases = [
    [null, 'idle', 'delete', 'Choose a part to delete first.'],
    [null, 'running', 'add-state', 'The machine is running: stop the run to edit it.'],
    [null, 'dragging', 'accepting', 'Finish what the pointer or the field is doing first.'],
    [{ kind: 'state', index: 0 }, 'idle', 'start', 'That state is the start already.'],
    [{ kind: 'state', index: 0 }, 'idle', 'move-up', null,
     { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: -1, column: 0 } }],
    [{ kind: 'state', index: 0 }, 'idle', 'move-right', null,
     { kind: 'move-state', from: { row: 0, column: 0 }, to: { row: 0, column: 1 } }],
    [{ kind: 'state', index: 2 }, 'idle', 'delete', null, { kind: 'delete-state', cell: { row: 1, column: 1 } }],
    [{ kind: 'transition', index: 2 }, 'idle', 'delete', null, { kind: 'delete-transition', index: 2 }],
    [{ kind: 'start' }, 'idle', 'delete', null, { kind: 'delete-start' }],
    [{ kind: 'transition', index: 0 }, 'idle', 'flip-arc', 'Only an arc can be flipped.'],
    [{ kind: 'transition', index: 1 }, 'idle', 'flip-arc', null, { kind: 'flip-arc', index: 1 }],
    [{ kind: 'transition', index: 2 }, 'idle', 'set-shape', 'A loop is neither straight nor an arc.'],
    [{ kind: 'transition', index: 1 }, 'idle', 'set-shape', null, { kind: 'set-shape', index: 1, shape: 'straight' }],
    [{ kind: 'state', index: 1 }, 'idle', 'accepting', null, { kind: 'toggle-accepting', name: 'busy' }],
    [null, 'idle', 'undo', 'Nothing to undo.'],
  ];
  for (const [item, mode, id, reason, edit] of cases) {
    model.chooseAt(item);
    model.mode = mode;
    const action = actionById.get(id);
    assert.equal(action.enabled(at(model)), reason, `${id} on ${JSON.stringify(item)} while ${mode}`);
    if (edit) assert.deepEqual(action.run(at(model)).edit, edit, id);
  }
  model.mode = 'idle';
  // A machine of one state has no other to pass the start to; one of none (a failure that
  // carries its grid) can still take a state, and nothing else.
  const one = '[[["solo"]], [], "solo", []]';
  const lone = drawnModel(one);
  lone.choose({ kind: 'start' });
  assert.equal(actionById.get('delete').enabled(at(lone)), 'The start has no other state to pass to: add one first.');
  const none = '[[], [], "", []]';
  const blank = createModel();
  blank.reset(none);
  blank.read({ failure: { text: none, error: quillmap.inspect(none).error }, blank: quillmap.inspect(one).map.grid });
  assert.equal(actionById.get('add-state').enabled(at(blank)), null);
  assert.deepEqual(actionById.get('add-state').run(at(blank)).field, { kind: 'state', cell: { row: 0, column: 0 } });
  assert.equal(actionById.get('delete').enabled(at(blank)), 'Choose a part to delete first.');
  blank.read({ failure: { text: none, error: quillmap.inspect(none).error } });
  assert.equal(actionById.get('add-state').enabled(at(blank)), 'The text does not draw: mend it first.');
  // The keys name their actions; every action has a key and a name.
  assert.equal(actionOfKey({ key: 'Delete' }).id, 'delete');
  assert.equal(actionOfKey({ key: 'Z', ctrlKey: true, shiftKey: true }).id, 'redo');
  assert.equal(actionOfKey({ key: 'ArrowUp', shiftKey: true }).id, 'pan-up');
  assert.equal(actionOfKey({ key: 'a', altKey: true }), null);
  for (const action of ACTIONS) assert.ok(action.keys.length > 0 && action.name(at(model)), action.id);
});

test('the grid maps points to cells, its ring included, from the map', () => {
  const { map } = quillmap.inspect(worker);
  const grid = gridOf(map);
  assert.equal(grid.pitch, 160);
  for (const cell of [{ row: 0, column: 0 }, { row: -1, column: 3 }, { row: 2, column: -1 }]) {
    assert.deepEqual(cellAt(map, cellCentre(map, cell)), cell);
  }
  // [cell, in the ring of the two-row, three-column grid]
  const cases = [[{ row: -1, column: -1 }, true], [{ row: 2, column: 3 }, true], [{ row: 3, column: 0 }, false],
                 [{ row: 0, column: -2 }, false]];
  for (const [cell, inside] of cases) assert.equal(inRing(map, cell), inside, JSON.stringify(cell));
});
