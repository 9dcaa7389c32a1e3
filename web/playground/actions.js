// Every action of the picture, once: its name, its keys, when it can be taken and what it does.
// The toolbar, the keys on the focused diagram and the pointer's gestures are views of this
// table; a key whose action cannot be taken says why.
//
// An action's `enabled(at)` gives null when it can be taken, else the reason it cannot, and its
// `run(at, ...)` what it does, as one of
//   { edit: PictureAction, choose }         a change of the text, `choose` chosen once drawn
//   { field: { kind, ... } }                a field typed in over the picture (its edit follows)
//   { choose: identity | null }             a new choice
//   { view: 'zoom-in' | 'zoom-out' | 'fit' | 'pan', dx, dy }
//   { history: 'undo' | 'redo' }
// where `at` is what the action is taken on: { map, chosen, found, mode, canUndo, canRedo }
// (`found` the chosen part's index in the map, `map` null while the text does not draw).

import { cellAt, gridSize, stateIn } from './hit_test.js';
import { identityOf } from './model.js';

const NOT_DRAWN = 'The text does not draw: mend it first.';
const RUNNING = 'The machine is running: stop the run to edit it.';
const BUSY = 'Finish what the pointer or the field is doing first.';

// Why nothing can be edited now, or null.
function editable(at) {
  if (at.mode === 'running') return RUNNING;
  if (at.mode !== 'idle') return BUSY;
  return at.map === null ? NOT_DRAWN : null;
}

const chosenKind = (at) => at.found?.kind ?? null;
const stateOf = (at) => (chosenKind(at) === 'state' ? at.map.states[at.found.index] : null);
const transitionOf = (at) => (chosenKind(at) === 'transition' ? at.map.transitions[at.found.index] : null);
const cellOf = (state) => ({ row: state.row, column: state.column });

// The reason an action on the chosen part cannot be taken, or null: `kinds` are those it takes.
function onChosen(at, kinds, what) {
  const reason = editable(at);
  if (reason !== null) return reason;
  return kinds.includes(chosenKind(at)) ? null : `Choose ${what} first.`;
}

const stateChoice = (state) => ({ kind: 'state', name: state.name, cell: cellOf(state) });

// The first empty cell right of the chosen state, else in the first row.
function freeCell(at) {
  const chosen = stateOf(at);
  const row = chosen ? chosen.row : 0;
  let column = chosen ? chosen.column + 1 : 0;
  while (stateIn(at.map, { row, column }) >= 0) ++column;
  return { row, column };
}

function move(rows, columns) {
  return (at) => {
    const state = stateOf(at);
    const to = { row: state.row + rows, column: state.column + columns };
    return { edit: { kind: 'move-state', from: cellOf(state), to }, choose: stateChoice(state) };
  };
}

// A move of the chosen state by the keys: not onto another state. Up from the first row or left
// from the first column is into the grid's ring, a new row or column.
function movable(rows, columns) {
  return (at) => {
    const reason = onChosen(at, ['state'], 'a state to move');
    if (reason !== null) return reason;
    const state = stateOf(at);
    const to = { row: state.row + rows, column: state.column + columns };
    return stateIn(at.map, to) >= 0 ? 'That cell holds a state already.' : null;
  };
}

const ARROWS = [['up', 'ArrowUp', -1, 0], ['down', 'ArrowDown', 1, 0], ['left', 'ArrowLeft', 0, -1],
                ['right', 'ArrowRight', 0, 1]];

export const ACTIONS = [
  {
    id: 'add-state', name: () => 'Add state', keys: ['n', 'N'], button: 'edit-add-state',
    enabled: editable,
    run: (at) => ({ field: { kind: 'state', cell: freeCell(at) } }),
  },
  {
    id: 'delete', keys: ['Delete', 'Backspace'], button: 'edit-delete',
    name: (at) => ({ transition: 'Delete transition', start: 'Delete start' }[chosenKind(at)] ?? 'Delete state'),
    enabled(at) {
      const reason = onChosen(at, ['state', 'transition', 'start'], 'a part to delete');
      if (reason !== null || chosenKind(at) !== 'start') return reason;
      // The start passes to another state; a machine of one state has none to pass it to.
      return at.map.states.some((s) => s.name !== at.map.start.state) ? null
        : 'The start has no other state to pass to: add one first.';
    },
    run(at) {
      const kind = chosenKind(at);
      if (kind === 'state') return { edit: { kind: 'delete-state', cell: cellOf(stateOf(at)) }, choose: null };
      if (kind === 'transition') return { edit: { kind: 'delete-transition', index: at.found.index }, choose: null };
      return { edit: { kind: 'delete-start' }, choose: null };
    },
  },
  {
    id: 'accepting', name: () => 'Accepting', keys: ['a', 'A'], button: 'edit-accepting',
    pressed: (at) => stateOf(at)?.accepting ?? false,
    enabled: (at) => onChosen(at, ['state'], 'a state'),
    run: (at) => ({ edit: { kind: 'toggle-accepting', name: stateOf(at).name }, choose: stateChoice(stateOf(at)) }),
  },
  {
    id: 'start', name: () => 'Make start', keys: ['s', 'S'], button: 'edit-start',
    enabled(at) {
      const reason = onChosen(at, ['state'], 'a state');
      return reason ?? (at.map.start.state === stateOf(at).name && at.map.start.path.end > at.map.start.path.begin
        ? 'That state is the start already.' : null);
    },
    run: (at) => ({ edit: { kind: 'make-start', name: stateOf(at).name }, choose: stateChoice(stateOf(at)) }),
  },
  {
    id: 'add-transition', name: () => 'Add transition', keys: ['t', 'T'], button: 'edit-transition',
    enabled: (at) => onChosen(at, ['state'], 'the state it leaves'),
    run(at) {
      const from = stateOf(at);
      // By the keyboard the arrow goes to the next state in grid order, until another is chosen.
      const to = at.map.states[(at.found.index + 1) % at.map.states.length];
      return { field: { kind: 'transition', from: from.name, to: to.name, arc: false } };
    },
  },
  {
    id: 'rename', keys: ['Enter', 'F2'], button: 'edit-label',
    name: (at) => (chosenKind(at) === 'state' ? 'Rename' : 'Edit label'),
    enabled: (at) => onChosen(at, ['state', 'transition'], 'a state or a transition'),
    run(at) {
      const state = stateOf(at);
      if (state !== null) return { field: { kind: 'rename', cell: cellOf(state), value: state.name } };
      return { field: { kind: 'label', index: at.found.index, value: transitionOf(at).label } };
    },
  },
  {
    id: 'set-end', name: () => 'Change end', keys: ['e', 'E'], button: 'edit-end',
    enabled: (at) => onChosen(at, ['transition'], 'a transition'),
    run(at) {
      const t = transitionOf(at);
      const ends = t.type === 'self-arc' ? { from: t.state, to: t.state } : { from: t.from, to: t.to };
      return { field: { kind: 'end', index: at.found.index, ...ends } };
    },
  },
  {
    id: 'flip-arc', name: () => 'Flip arc', keys: ['f', 'F'], button: 'edit-flip',
    enabled(at) {
      const reason = onChosen(at, ['transition'], 'an arc');
      return reason ?? (transitionOf(at).type === 'arc' ? null : 'Only an arc can be flipped.');
    },
    run: (at) => ({ edit: { kind: 'flip-arc', index: at.found.index }, choose: identityOf(at.map, at.found) }),
  },
  {
    id: 'set-shape', keys: ['b', 'B'], button: 'edit-shape',
    name: (at) => (transitionOf(at)?.type === 'arc' ? 'Make straight' : 'Make arc'),
    enabled(at) {
      const reason = onChosen(at, ['transition'], 'an arrow or an arc');
      return reason ?? (transitionOf(at).type === 'self-arc' ? 'A loop is neither straight nor an arc.' : null);
    },
    run: (at) => ({
      edit: { kind: 'set-shape', index: at.found.index, shape: transitionOf(at).type === 'arc' ? 'straight' : 'arc' },
      choose: identityOf(at.map, at.found),
    }),
  },
  ...ARROWS.map(([way, key, rows, columns]) => ({
    id: `move-${way}`, name: () => `Move ${way}`, keys: [key], button: null,
    enabled: movable(rows, columns), run: move(rows, columns),
  })),
  ...[['next', ']', 1], ['previous', '[', -1]].map(([id, key, step]) => ({
    id: `choose-${id}`, name: () => `Choose the ${id} part`, keys: [key], button: null,
    enabled: (at) => (at.map === null ? NOT_DRAWN : at.map.states.length + at.map.transitions.length === 0
      ? 'There is nothing to choose.' : null),
    run: (at) => ({ choose: identityOf(at.map, stepChoice(at, step)) }),
  })),
  {
    id: 'choose-none', name: () => 'Choose nothing', keys: ['Escape'], button: null,
    enabled: (at) => (at.chosen === null ? 'Nothing is chosen.' : null),
    run: () => ({ choose: null }),
  },
  {
    id: 'undo', name: () => 'Undo', keys: ['Ctrl+z', 'Ctrl+Z'], button: 'edit-undo',
    enabled: (at) => (at.mode !== 'idle' && at.mode !== 'running' ? BUSY : at.canUndo ? null : 'Nothing to undo.'),
    run: () => ({ history: 'undo' }),
  },
  {
    id: 'redo', name: () => 'Redo', keys: ['Ctrl+Shift+Z', 'Ctrl+Shift+z', 'Ctrl+y', 'Ctrl+Y'], button: 'edit-redo',
    enabled: (at) => (at.mode !== 'idle' && at.mode !== 'running' ? BUSY : at.canRedo ? null : 'Nothing to redo.'),
    run: () => ({ history: 'redo' }),
  },
  { id: 'zoom-in', name: () => 'Zoom in', keys: ['+', '='], button: 'view-zoom-in', enabled: () => null,
    run: () => ({ view: 'zoom-in' }) },
  { id: 'zoom-out', name: () => 'Zoom out', keys: ['-'], button: 'view-zoom-out', enabled: () => null,
    run: () => ({ view: 'zoom-out' }) },
  { id: 'fit', name: () => 'Fit', keys: ['0'], button: 'view-fit', enabled: () => null, run: () => ({ view: 'fit' }) },
  ...ARROWS.map(([way, key, rows, columns]) => ({
    id: `pan-${way}`, name: () => `Pan ${way}`, keys: [`Shift+${key}`], button: null, enabled: () => null,
    run: () => ({ view: 'pan', dx: columns, dy: rows }),
  })),
];

// Steps the choice through the states, then the transitions, then the start.
function stepChoice(at, step) {
  const parts = [...at.map.states.map((_, index) => ({ kind: 'state', index })),
                 ...at.map.transitions.map((_, index) => ({ kind: 'transition', index }))];
  const now = parts.findIndex((p) => p.kind === at.found?.kind && p.index === at.found?.index);
  return parts[now < 0 ? (step > 0 ? 0 : parts.length - 1) : (now + step + parts.length) % parts.length];
}

export const actionById = new Map(ACTIONS.map((action) => [action.id, action]));

// The name a key event is known by in the table: "Ctrl+Shift+Z", "Shift+ArrowUp", "a".
export function keyName({ key, ctrlKey = false, metaKey = false, shiftKey = false, altKey = false }) {
  if (altKey) return null;
  const ctrl = ctrlKey || metaKey ? 'Ctrl+' : '';
  const shift = shiftKey && (ctrl !== '' || key.startsWith('Arrow')) ? 'Shift+' : '';
  return `${ctrl}${shift}${key}`;
}

// The action a key stands for, or null.
export function actionOfKey(event) {
  const name = keyName(event);
  return name === null ? null : ACTIONS.find((action) => action.keys.includes(name)) ?? null;
}

// Where a state dropped at `point` goes, or why it goes nowhere: { cell } or { reason }.
export function dropCell(map, state, point) {
  const cell = cellAt(map, point);
  if (cell.row === state.row && cell.column === state.column) return { reason: null };
  if (cell.row < -1 || cell.column < -1) return { reason: 'The grid has no cell there.' };
  const { rows, columns } = gridSize(map);
  if (cell.row > rows + 1 || cell.column > columns + 1) return { cell };
  return stateIn(map, cell) >= 0 ? { reason: 'That cell holds a state already.' } : { cell };
}
