// Editing in the picture: states dragged to other cells, added in empty ones and deleted,
// accepting and start set, transitions drawn from a state's rim and labels rewritten, each by
// the pointer and by the keyboard (the diagram takes the focus; the toolbar names every action).
// Every change is an edit of the text that the library makes (quillmap.edit: the fewest edits,
// the rest of the text kept as written, a new arc or loop on the side that brings no new
// warning), made through page.edit, one undo step.

const SVG = 'http://www.w3.org/2000/svg';
// Cells are this far apart in the document's units, and a state's circle has this radius.
const PITCH = 160;
const RADIUS = 40;
// The first cell's centre where no state tells it: (1 * 32 + 8) * 5 - 8 and (0 * 32 + 8) * 5 - 8.
const FIRST_CELL = { x: 192, y: 32 };
// A press this close to a circle (in units, either side) is on its rim and draws a transition;
// further in, it moves the state.
const RIM = 10;
// Pixels the pointer goes before a press becomes a drag.
const DRAG_SLOP = 4;

const KEYS = 'ArrowUp ArrowDown ArrowLeft ArrowRight Delete A S N T Enter F2 [ ] Escape';

export function attachPictureEditing(page) {
  const { diagram, spec } = page;
  const status = document.getElementById('edit-status');
  const form = document.getElementById('edit-field');
  const input = document.getElementById('edit-text');
  const inputName = document.getElementById('edit-text-name');
  const target = document.getElementById('edit-target');
  const arc = document.getElementById('edit-arc');
  const arcLabel = document.getElementById('edit-arc-label');
  const buttons = {
    addState: document.getElementById('edit-add-state'),
    remove: document.getElementById('edit-delete'),
    accepting: document.getElementById('edit-accepting'),
    start: document.getElementById('edit-start'),
    transition: document.getElementById('edit-transition'),
    label: document.getElementById('edit-label'),
  };

  diagram.tabIndex = 0;
  diagram.setAttribute('role', 'application');
  diagram.setAttribute('aria-roledescription', 'diagram editor');
  diagram.setAttribute('aria-keyshortcuts', KEYS);
  diagram.setAttribute('aria-describedby', 'edit-help');

  const say = (text) => {
    status.textContent = text;
  };

  // The drawing and its text, when the text in the editor is the one drawn; edits wait while the
  // text does not read.
  function current() {
    const inspection = page.inspection;
    if (inspection === null || page.failure !== null || inspection.text !== spec.value) return null;
    return { text: inspection.text, map: inspection.map };
  }

  // The edits of `action` in the drawn text, for the drawing as it is shown (whole or not).
  const editsOf = (doc, action) => page.quillmap.edit(doc.text, action,
    { fit: document.getElementById('fit')?.checked === true });

  // What to choose once the edit has been drawn: a state by its cell, a transition by its index.
  let pending = null;

  function apply(edits, choose = null) {
    if (edits.length === 0) {
      return false;
    }
    say('');
    pending = choose;
    page.edit(edits);
    diagram.focus({ preventScroll: true });
    return true;
  }

  const selectedState = (doc) => {
    const item = page.selected;
    return item?.kind === 'state' ? doc?.map.states[item.index] ?? null : null;
  };
  const selectedTransition = (doc) => {
    const item = page.selected;
    return item?.kind === 'transition' && doc?.map.transitions[item.index] ? item.index : null;
  };
  const cellOf = (state) => ({ row: state.row, column: state.column });
  const stateIn = (map, { row, column }) => map.states.findIndex((s) => s.row === row && s.column === column);

  // -------------------------------------------------------------------------------------------
  // Geometry: the document's units from the pointer, and back.
  // -------------------------------------------------------------------------------------------
  function toDocument(event) {
    const svg = page.shownSvg();
    const matrix = svg?.getScreenCTM();
    if (!matrix) return null;
    return new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
  }

  function toScreen(point) {
    const matrix = page.shownSvg()?.getScreenCTM();
    if (!matrix) return null;
    return new DOMPoint(point.x, point.y).matrixTransform(matrix);
  }

  function firstCell(map) {
    const state = map.states[0];
    return state ? { x: state.centre.x - PITCH * state.column, y: state.centre.y - PITCH * state.row }
      : FIRST_CELL;
  }

  function cellAt(map, point) {
    const origin = firstCell(map);
    const cell = { row: Math.round((point.y - origin.y) / PITCH),
                   column: Math.round((point.x - origin.x) / PITCH) };
    return cell.row >= 0 && cell.column >= 0 ? cell : null;
  }

  function cellCentre(map, { row, column }) {
    const origin = firstCell(map);
    return { x: origin.x + PITCH * column, y: origin.y + PITCH * row };
  }

  // The state under the point, the nearest when circles meet, and whether the point is on its rim.
  function stateAt(map, point, slack = RIM) {
    let best = null;
    map.states.forEach((state, index) => {
      const distance = Math.hypot(point.x - state.centre.x, point.y - state.centre.y);
      if (distance <= state.radius + slack && (best === null || distance < best.distance)) {
        best = { index, distance, rim: distance >= state.radius - RIM };
      }
    });
    return best;
  }

  // The transition whose label's box holds the point.
  function labelAt(map, point) {
    const boxes = new Map(map.texts.map((text) => [text.index, text.box]));
    for (let t = map.transitions.length - 1; t >= 0; --t) {
      for (const index of map.transitions[t].texts) {
        const box = boxes.get(index);
        if (box && point.x >= box.minX - 4 && point.x <= box.maxX + 4
            && point.y >= box.minY - 4 && point.y <= box.maxY + 4) {
          return t;
        }
      }
    }
    return null;
  }

  // -------------------------------------------------------------------------------------------
  // What a drag shows while it lasts, in the layer over the document.
  // -------------------------------------------------------------------------------------------
  function clearFeedback() {
    page.shownSvg()?.querySelectorAll(':scope > g[data-qm-overlay] > .qm-edit').forEach((e) => e.remove());
  }

  function feedback(d) {
    clearFeedback();
    const layer = page.overlay();
    if (layer === null) return;
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('class', 'qm-edit');
    path.setAttribute('d', d);
    layer.append(path);
  }

  const circle = ({ x, y }, r) => `M ${x + r} ${y} A ${r} ${r} 0 1 0 ${x - r} ${y} A ${r} ${r} 0 1 0 ${x + r} ${y}`;

  // -------------------------------------------------------------------------------------------
  // The field typed in over the picture: a new state's name, a label, a new transition's label
  // (with its end and its kind).
  // -------------------------------------------------------------------------------------------
  let field = null;

  function openField(kind, at, { value = '', name, from = null, to = null, bow = false, cell = null, index = null }) {
    closeField();
    const doc = current();
    const screen = toScreen(at);
    if (doc === null || screen === null) return;
    field = { kind, text: doc.text, cell, index, from };
    inputName.textContent = name;
    input.value = value;
    input.removeAttribute('aria-invalid');
    const transition = kind === 'transition';
    target.hidden = !transition;
    arcLabel.hidden = !transition;
    if (transition) {
      target.replaceChildren(...[...new Set(doc.map.states.map((s) => s.name))].map((stateName) => {
        const option = document.createElement('option');
        option.value = stateName;
        option.textContent = stateName;
        return option;
      }));
      target.value = to;
      arc.checked = bow;
      arc.disabled = to === from;
    }
    form.style.left = `${screen.x}px`;
    form.style.top = `${screen.y}px`;
    form.hidden = false;
    input.focus();
    input.select();
  }

  function closeField({ refocus = false } = {}) {
    if (field === null) return;
    field = null;
    form.hidden = true;
    if (refocus) diagram.focus({ preventScroll: true });
  }

  function submitField() {
    const doc = current();
    if (field === null) return;
    if (doc === null || doc.text !== field.text) {
      closeField({ refocus: true });
      return;
    }
    const value = input.value;
    const { kind, cell, index, from } = field;
    if (kind === 'state') {
      if (value === '' || doc.map.states.some((s) => s.name === value)) {
        input.setAttribute('aria-invalid', 'true');
        say(value === '' ? 'A new state needs a name.' : `A state is named “${value}” already.`);
        return;
      }
      closeField();
      apply(editsOf(doc, { kind: 'add-state', cell, name: value }), { kind: 'state', cell });
    } else if (kind === 'label') {
      closeField();
      if (!apply(editsOf(doc, { kind: 'set-label', index, label: value }))) diagram.focus({ preventScroll: true });
    } else {
      const to = target.value;
      const bow = arc.checked && to !== from;
      closeField();
      apply(editsOf(doc, { kind: 'add-transition', from, to, label: value, arc: bow }),
            { kind: 'transition', index: doc.map.transitions.length });
    }
    say('');
  }

  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      submitField();
    }
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submitField();
  });
  form.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closeField({ refocus: true });
    }
  });
  target.addEventListener('change', () => {
    arc.disabled = field !== null && target.value === field.from;
  });
  // Leaving the field for anything but its own controls gives it up.
  form.addEventListener('focusout', (event) => {
    if (field !== null && !form.contains(event.relatedTarget)) closeField();
  });

  // -------------------------------------------------------------------------------------------
  // The actions, shared by the keys, the toolbar and the pointer.
  // -------------------------------------------------------------------------------------------
  function newStateField(doc, cell) {
    openField('state', cellCentre(doc.map, cell), { name: 'Name of the new state', cell });
  }

  const actions = {
    addState() {
      const doc = current();
      if (doc === null) return;
      // Right of the chosen state, else in the first row: the first empty cell.
      const chosen = selectedState(doc);
      const row = chosen ? chosen.row : 0;
      let column = chosen ? chosen.column + 1 : 0;
      while (stateIn(doc.map, { row, column }) >= 0) ++column;
      newStateField(doc, { row, column });
    },
    remove() {
      const doc = current();
      const chosen = selectedState(doc);
      if (chosen === null) return;
      if (apply(editsOf(doc, { kind: 'delete-state', cell: cellOf(chosen) }))) page.setSelected(null);
    },
    accepting() {
      const doc = current();
      const chosen = selectedState(doc);
      if (chosen !== null) apply(editsOf(doc, { kind: 'toggle-accepting', name: chosen.name }), { kind: 'state', cell: cellOf(chosen) });
    },
    start() {
      const doc = current();
      const chosen = selectedState(doc);
      if (chosen !== null) apply(editsOf(doc, { kind: 'make-start', name: chosen.name }), { kind: 'state', cell: cellOf(chosen) });
    },
    transition(to = null, bow = false, at = null) {
      const doc = current();
      const chosen = selectedState(doc);
      if (chosen === null) return;
      // By the keyboard the arrow goes to the next state in grid order until another is chosen.
      const next = doc.map.states[(page.selected.index + 1) % doc.map.states.length];
      openField('transition', at ?? chosen.centre, {
        name: `Label of the new transition from ${chosen.name}`, from: chosen.name,
        to: to ?? next.name, bow });
    },
    label() {
      const doc = current();
      const index = selectedTransition(doc);
      if (index === null) return;
      const transition = doc.map.transitions[index];
      const text = doc.map.texts.find((t) => t.index === transition.texts[0]);
      openField('label', text?.anchor ?? doc.map.states[0]?.centre ?? FIRST_CELL, {
        name: 'Label of the transition', value: transition.label, index });
    },
    move(rows, columns) {
      const doc = current();
      const chosen = selectedState(doc);
      if (chosen === null) return;
      const to = { row: chosen.row + rows, column: chosen.column + columns };
      if (to.row < 0 || to.column < 0) return;
      if (stateIn(doc.map, to) >= 0) {
        say('That cell holds a state already.');
        return;
      }
      apply(editsOf(doc, { kind: 'move-state', from: cellOf(chosen), to }), { kind: 'state', cell: to });
    },
    // Steps the choice through the states, then the transitions.
    cycle(step) {
      const doc = current();
      if (doc === null) return;
      const parts = [...doc.map.states.map((_, index) => ({ kind: 'state', index })),
                     ...doc.map.transitions.map((_, index) => ({ kind: 'transition', index }))];
      if (parts.length === 0) return;
      const at = parts.findIndex((p) => p.kind === page.selected?.kind && p.index === page.selected?.index);
      page.setSelected(parts[at < 0 ? (step > 0 ? 0 : parts.length - 1)
        : (at + step + parts.length) % parts.length]);
    },
  };

  for (const [name, button] of Object.entries(buttons)) {
    button.addEventListener('click', () => {
      if (page.simulating) return;
      diagram.focus({ preventScroll: true });
      actions[name]();
    });
  }

  // Which actions the choice allows, and whether the chosen state accepts.
  function showTools() {
    const doc = current();
    const state = selectedState(doc);
    const off = doc === null || page.simulating;
    buttons.addState.disabled = off;
    for (const name of ['remove', 'accepting', 'start', 'transition']) buttons[name].disabled = off || state === null;
    buttons.label.disabled = off || selectedTransition(doc) === null;
    buttons.accepting.setAttribute('aria-pressed', String(state?.accepting ?? false));
  }

  // -------------------------------------------------------------------------------------------
  // Keys on the focused diagram.
  // -------------------------------------------------------------------------------------------
  const ARROWS = { ArrowUp: [-1, 0], ArrowDown: [1, 0], ArrowLeft: [0, -1], ArrowRight: [0, 1] };

  diagram.addEventListener('keydown', (event) => {
    if (event.target !== diagram || page.simulating) return;
    const key = event.key;
    // The editor's undo serves the picture too.
    if ((event.ctrlKey || event.metaKey) && !event.altKey && ['z', 'Z', 'y'].includes(key)) {
      event.preventDefault();
      spec.focus({ preventScroll: true });
      document.execCommand(key === 'y' || event.shiftKey ? 'redo' : 'undo');
      diagram.focus({ preventScroll: true });
      return;
    }
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    let done = true;
    // Without a chosen state the arrow keys scroll the picture.
    if (key in ARROWS) {
      done = selectedState(current()) !== null;
      if (done) actions.move(...ARROWS[key]);
    } else if (key === 'Delete' || key === 'Backspace') actions.remove();
    else if (key === 'a' || key === 'A') actions.accepting();
    else if (key === 's' || key === 'S') actions.start();
    else if (key === 'n' || key === 'N') actions.addState();
    else if (key === 't' || key === 'T') actions.transition();
    else if (key === 'Enter' || key === 'F2') actions.label();
    else if (key === ']') actions.cycle(1);
    else if (key === '[') actions.cycle(-1);
    else if (key === 'Escape') page.setSelected(null);
    else done = false;
    if (done) event.preventDefault();
  });

  // -------------------------------------------------------------------------------------------
  // The pointer: a press inside a state drags it to a cell, one on its rim draws a transition to
  // the state where it is let go (with Alt, an arc); a double click edits a label or adds a state
  // in an empty cell; a click chooses what it is on, where nothing else in the page did.
  // -------------------------------------------------------------------------------------------
  let press = null;

  diagram.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || page.simulating) return;
    const doc = current();
    const point = doc && toDocument(event);
    if (!point) return;
    const hit = stateAt(doc.map, point);
    press = { id: event.pointerId, x: event.clientX, y: event.clientY, moved: false,
              state: hit?.index ?? null, link: hit?.rim ?? false, alt: event.altKey, text: doc.text };
    if (hit !== null) diagram.setPointerCapture(event.pointerId);
  });

  diagram.addEventListener('pointermove', (event) => {
    if (press === null) {
      // The pointer's shape tells a state's inside (to move it) from its rim (to draw from it).
      const doc = page.simulating || event.buttons !== 0 ? null : current();
      const point = doc && toDocument(event);
      const hit = point ? stateAt(doc.map, point) : null;
      diagram.style.cursor = hit === null ? '' : hit.rim ? 'crosshair' : 'move';
      return;
    }
    if (press.id !== event.pointerId || press.state === null) return;
    if (!press.moved && Math.hypot(event.clientX - press.x, event.clientY - press.y) < DRAG_SLOP) return;
    const doc = current();
    const point = doc && doc.text === press.text && toDocument(event);
    if (!point) return;
    press.moved = true;
    page.dragging = true;
    const state = doc.map.states[press.state];
    if (press.link) {
      const end = stateAt(doc.map, point);
      feedback(`M ${state.centre.x} ${state.centre.y} L ${point.x} ${point.y}`
               + (end === null ? '' : ` ${circle(doc.map.states[end.index].centre, RADIUS + 6)}`));
    } else {
      const cell = cellAt(doc.map, point);
      feedback(circle(point, RADIUS) + (cell === null ? '' : ` ${circle(cellCentre(doc.map, cell), RADIUS + 6)}`));
    }
  });

  function endPress(event, cancelled) {
    if (press === null || press.id !== event.pointerId) return;
    const ended = press;
    press = null;
    clearFeedback();
    if (diagram.hasPointerCapture(event.pointerId)) diagram.releasePointerCapture(event.pointerId);
    if (!ended.moved) return;
    // The click that ends the drag chooses nothing.
    setTimeout(() => {
      page.dragging = false;
    });
    const doc = current();
    const point = doc && doc.text === ended.text && toDocument(event);
    if (cancelled || !point) return;
    const state = doc.map.states[ended.state];
    if (ended.link) {
      const end = stateAt(doc.map, point);
      if (end === null) return;
      page.setSelected({ kind: 'state', index: ended.state });
      actions.transition(doc.map.states[end.index].name, ended.alt || event.altKey,
                         end.index === ended.state ? state.centre
                           : { x: (state.centre.x + doc.map.states[end.index].centre.x) / 2,
                               y: (state.centre.y + doc.map.states[end.index].centre.y) / 2 });
      return;
    }
    const cell = cellAt(doc.map, point);
    if (cell === null || (cell.row === state.row && cell.column === state.column)) return;
    if (stateIn(doc.map, cell) >= 0) {
      say('That cell holds a state already.');
      return;
    }
    apply(editsOf(doc, { kind: 'move-state', from: cellOf(state), to: cell }), { kind: 'state', cell });
  }

  diagram.addEventListener('pointerup', (event) => endPress(event, false));
  diagram.addEventListener('pointercancel', (event) => endPress(event, true));

  // The choice as it was when the pointer went down: a click that finds it changed was taken
  // by another part of the page.
  let chosenAtPress = null;
  diagram.addEventListener('pointerdown', () => {
    chosenAtPress = page.selected;
  }, { capture: true });

  diagram.addEventListener('click', (event) => {
    if (page.simulating || page.dragging) return;
    // Picking a part may put the focus in the editor, to show its source; the keys stay with the
    // picture.
    const keepFocus = () => {
      if (document.activeElement === spec) diagram.focus({ preventScroll: true });
    };
    keepFocus();
    setTimeout(keepFocus);
    const doc = current();
    const point = doc && toDocument(event);
    if (!point || page.selected !== chosenAtPress) return;
    const state = stateAt(doc.map, point, 0);
    const label = state === null ? labelAt(doc.map, point) : null;
    page.setSelected(state !== null ? { kind: 'state', index: state.index }
      : label !== null ? { kind: 'transition', index: label } : null);
  });

  diagram.addEventListener('dblclick', (event) => {
    if (page.simulating) return;
    const doc = current();
    const point = doc && toDocument(event);
    if (!point) return;
    const label = labelAt(doc.map, point);
    if (label !== null) {
      page.setSelected({ kind: 'transition', index: label });
      actions.label();
      return;
    }
    if (stateAt(doc.map, point) !== null) return;
    const cell = cellAt(doc.map, point);
    if (cell !== null && stateIn(doc.map, cell) < 0) newStateField(doc, cell);
  });

  // -------------------------------------------------------------------------------------------
  // After each drawing: the part an edit made is chosen, and a field typed in over a text that
  // has changed since is given up.
  // -------------------------------------------------------------------------------------------
  page.onDrawn(() => {
    const doc = current();
    if (field !== null && (doc === null || doc.text !== field.text)) closeField();
    if (pending !== null && doc !== null) {
      const item = pending;
      pending = null;
      if (item.kind === 'state') {
        const index = stateIn(doc.map, item.cell);
        page.setSelected(index < 0 ? null : { kind: 'state', index });
      } else {
        page.setSelected(doc.map.transitions[item.index] ? item : null);
      }
    }
    showTools();
  });
  page.onSelected(showTools);
  showTools();
}
