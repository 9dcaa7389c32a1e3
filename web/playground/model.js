// The playground's model: the machine's text, its last inspection or failure, the chosen part
// named by what it is, the page's one mode, and the text's history for undo and redo. It holds
// no element of the page, so that it is the same in a test as in the browser.
//
// A chosen part is named by identity, not by its place in the map's lists:
//   { kind: 'state', name, cell: { row, column } }
//   { kind: 'transition', index, from, to }      (a loop's `from` and `to` are its state)
//   { kind: 'start' }
// After each change of the text (an edit, typing, undo, redo) it is found again in the new
// map, or dropped, and then `dropped` says what was lost so that the page can show it.
//
// A machine with no state reads but does not draw (its start names no state). Its reading is a
// failure, but the picture can still start it again: the reading then carries the grid the
// library would give it, and the model's map is a map of no part on that grid.
//
// The mode is one of MODES, changed only by the events of MODE_EVENTS:
//
//   idle     --drag-->  dragging   --drop, cancel-->   idle
//   idle     --draw-->  drawing    --drop-->           editing   (the new transition's label)
//                                  --cancel-->         idle
//   idle     --edit-->  editing    --commit, cancel--> idle
//   any but running --run--> running --stop--> idle
//
// Running is entered and left by the run of the machine (simulation.js) through the page's
// `simulating` flag, which sets the mode with `run` and `stop`; a drag or a field open when a run
// starts is given up.

export const MODES = ['idle', 'dragging', 'drawing', 'editing', 'running'];

export const MODE_EVENTS = {
  idle: { drag: 'dragging', draw: 'drawing', edit: 'editing', run: 'running' },
  dragging: { drop: 'idle', cancel: 'idle', run: 'running' },
  drawing: { drop: 'editing', cancel: 'idle', run: 'running' },
  editing: { commit: 'idle', cancel: 'idle', run: 'running' },
  running: { stop: 'idle' },
};

// The mode `event` leads to from `mode`, or null when it leads nowhere from there.
export function nextMode(mode, event) {
  return MODE_EVENTS[mode]?.[event] ?? null;
}

// Typing in the editor within this many milliseconds of the last keystroke is the same undo step.
export const TYPING_PAUSE_MS = 1000;

// ---------------------------------------------------------------------------------------------
// Parts by identity.
// ---------------------------------------------------------------------------------------------
const endsOf = (t) => (t.type === 'self-arc' ? { from: t.state, to: t.state } : { from: t.from, to: t.to });

// The identity of the part at map index `item` ({ kind, index }), or null.
export function identityOf(map, item) {
  if (item === null || map === null) return null;
  if (item.kind === 'state') {
    const state = map.states[item.index];
    return state ? { kind: 'state', name: state.name, cell: { row: state.row, column: state.column } } : null;
  }
  if (item.kind === 'transition') {
    const transition = map.transitions[item.index];
    return transition ? { kind: 'transition', index: item.index, ...endsOf(transition) } : null;
  }
  return item.kind === 'start' && hasStart(map) ? { kind: 'start' } : null;
}

const hasStart = (map) => map.start !== undefined && map.start.path.end > map.start.path.begin;

// Where the part named `chosen` is in `map` ({ kind, index }, or { kind: 'start' }), or null.
// A state is found by its name, else (renamed) by its cell; a transition by its index when its
// ends are still its own, else by the nearest of the same ends; the start while there is one.
export function find(map, chosen) {
  if (chosen === null || map === null) return null;
  if (chosen.kind === 'state') {
    let index = map.states.findIndex((s) => s.name === chosen.name);
    if (index < 0) {
      index = map.states.findIndex((s) => s.row === chosen.cell.row && s.column === chosen.cell.column);
    }
    return index < 0 ? null : { kind: 'state', index };
  }
  if (chosen.kind === 'transition') {
    const same = (t) => {
      const ends = endsOf(t);
      return ends.from === chosen.from && ends.to === chosen.to;
    };
    if (map.transitions[chosen.index] && same(map.transitions[chosen.index])) {
      return { kind: 'transition', index: chosen.index };
    }
    let best = -1;
    map.transitions.forEach((t, index) => {
      if (same(t) && (best < 0 || Math.abs(index - chosen.index) < Math.abs(best - chosen.index))) best = index;
    });
    return best < 0 ? null : { kind: 'transition', index: best };
  }
  return chosen.kind === 'start' && hasStart(map) ? { kind: 'start' } : null;
}

// How the page names a part to a reader: “state idle”, “transition go from idle to busy”.
export function describe(map, chosen) {
  if (chosen === null) return 'nothing';
  if (chosen.kind === 'state') return `state ${chosen.name}`;
  if (chosen.kind === 'start') return 'the start arrow';
  const found = map ? find(map, chosen) : null;
  const label = found ? map.transitions[found.index].label : '';
  const ends = chosen.from === chosen.to ? `on ${chosen.from}` : `from ${chosen.from} to ${chosen.to}`;
  return label ? `transition ${label} ${ends}` : `transition ${ends}`;
}

// The map of a machine with no state on the grid `grid` ({ origin, pitch, radius }).
export function blankMap(grid) {
  const { origin, pitch } = grid;
  return {
    states: [], transitions: [], texts: [], grid,
    start: { state: '', span: null, path: { begin: 0, end: 0 }, texts: [] },
    viewBox: { x: origin.x - pitch / 2, y: origin.y - pitch / 2, width: pitch, height: pitch },
  };
}

// ---------------------------------------------------------------------------------------------
// The model.
// ---------------------------------------------------------------------------------------------
export function createModel({ now = () => Date.now() } = {}) {
  return new Model(now);
}

class Model {
  constructor(now) {
    this.now = now;
    this.listeners = { change: [], mode: [] };
    // The text's steps, oldest first; `at` is the one the text is at. Each holds the text and
    // the part chosen while it was the text, so that undo and redo bring both back.
    this.steps = [{ text: '', chosen: null, typing: false, at: 0 }];
    this.at = 0;
    this.text = '';
    // The inspection of the text last drawn ({ text, svg, map, warnings, ... }), or null; it
    // stays while the text fails to read.
    this.inspection = null;
    // Why the text last read gives no diagram ({ text, error }), or null when it drew.
    this.failure = null;
    // The map of no part, when the text that failed is a machine with no state; else null.
    this.blank = null;
    this.chosen = null;
    // What a change of the text lost of the choice (the identity), until the next choice.
    this.dropped = null;
    this.mode = 'idle';
  }

  on(kind, listener) {
    this.listeners[kind].push(listener);
  }

  tell(kind) {
    for (const listener of this.listeners[kind]) listener(this);
  }

  // The map of the text as it stands, when that text drew (or is a machine with no state); null
  // while it fails or is not yet drawn.
  get map() {
    if (this.failure !== null) return this.blank !== null && this.failure.text === this.text ? this.blank : null;
    const inspection = this.inspection;
    return inspection !== null && inspection.text === this.text ? inspection.map : null;
  }

  // The chosen part as the map's index ({ kind, index }), or null.
  get found() {
    return find(this.map, this.chosen);
  }

  fire(event) {
    const next = nextMode(this.mode, event);
    if (next === null) return false;
    this.mode = next;
    this.tell('mode');
    return true;
  }

  choose(chosen) {
    this.chosen = chosen;
    this.dropped = null;
    this.steps[this.at].chosen = chosen;
    this.tell('change');
  }

  // Chooses the part at map index `item` of the map shown.
  chooseAt(item) {
    this.choose(identityOf(this.map, item));
  }

  // A new step after the one the text is at, whose steps ahead are dropped.
  push(step) {
    this.steps[this.at].chosen = this.chosen;
    this.steps = this.steps.slice(0, this.at + 1);
    this.steps.push(step);
    this.at = this.steps.length - 1;
  }

  // The text changed by an action of the page: a step of its own, never joined to typing;
  // `chosen` is what to choose once it is drawn (by default the choice is found again).
  edited(text, chosen = this.chosen) {
    this.push({ text, chosen, typing: false, at: this.now() });
    this.text = text;
    this.chosen = chosen;
  }

  // The text changed by typing in the editor: the same step as the keystrokes just before it.
  typed(text) {
    const last = this.steps[this.at];
    const time = this.now();
    if (this.at === this.steps.length - 1 && last.typing && this.at > 0 && time - last.at < TYPING_PAUSE_MS) {
      last.text = text;
      last.at = time;
    } else {
      this.push({ text, chosen: this.chosen, typing: true, at: time });
    }
    this.text = text;
  }

  // A text of its own (the first, a link's): the history starts from it.
  reset(text) {
    this.steps = [{ text, chosen: null, typing: false, at: this.now() }];
    this.at = 0;
    this.text = text;
    this.chosen = null;
    this.dropped = null;
  }

  canUndo() {
    return this.at > 0;
  }

  canRedo() {
    return this.at < this.steps.length - 1;
  }

  // Goes a step back or forward: the text and the choice of that step, or null when there is
  // none to go to.
  undo() {
    return this.go(-1);
  }

  redo() {
    return this.go(1);
  }

  go(step) {
    const to = this.at + step;
    if (to < 0 || to >= this.steps.length) return null;
    this.steps[this.at].chosen = this.chosen;
    this.at = to;
    // A step gone back to is never joined by the typing that follows.
    this.steps[to].typing = false;
    this.text = this.steps[to].text;
    this.chosen = this.steps[to].chosen;
    this.dropped = null;
    return { text: this.text, chosen: this.chosen };
  }

  // A new reading of the text: its inspection or its failure (with `blank`, the grid of a
  // machine with no state). The choice is found again in it.
  read(result) {
    if (result.failure) {
      this.failure = result.failure;
      this.blank = result.blank ? blankMap(result.blank) : null;
      if (this.blank !== null) this.refind();
    } else {
      this.blank = null;
      this.inspection = result.inspection;
      this.failure = null;
      this.refind();
    }
    this.tell('change');
  }

  refind() {
    const map = this.map;
    if (map === null || this.chosen === null) return;
    const again = identityOf(map, find(map, this.chosen));
    if (again === null) this.dropped = this.chosen;
    this.chosen = again;
    this.steps[this.at].chosen = again;
  }
}
