// The pointer in the picture: a press inside a state drags it to a cell; one on its rim draws a
// transition to the state where it is let go (with Alt, an arc); one on an arrow's end drags
// that end to another state; one on its middle, dragged across, flips an arc or bends a straight
// arrow, and dragged onto the line between its states makes an arc straight. A double click
// renames a state or a label, or adds a state in an empty cell of the grid or its ring. Escape
// gives a drag up. The drag is a mode of the model (`drag` or `draw`, then `drop` or `cancel`).

import { dropCell } from './actions.js';
import {
  cellAt, cellCentre, distanceToLine, gridOf, inRing, labelAt, partAt, sideOf, stateAt, stateIn,
  strokeTest, transitionHandle,
} from './hit_test.js';
import { identityOf } from './model.js';
import { editBetween, withEdits } from './text_edits.js';

const SVG = 'http://www.w3.org/2000/svg';
// Pixels the pointer goes before a press becomes a drag, and how near a line a press takes it.
const DRAG_SLOP = 4;
const REACH = 6;
// A middle dropped this near the line between the states (a share of the grid's pitch) is on it.
const ON_LINE = 0.15;

const circle = ({ x, y }, r) => `M ${x + r} ${y} A ${r} ${r} 0 1 0 ${x - r} ${y} A ${r} ${r} 0 1 0 ${x + r} ${y}`;

export function attachGestures(page, view, { say, commit, editsOf, openField }) {
  const { diagram, model } = page;
  const matrix = () => page.shownSvg()?.getScreenCTM() ?? null;
  const toDocument = (event) => {
    const m = matrix();
    return m ? new DOMPoint(event.clientX, event.clientY).matrixTransform(m.inverse()) : null;
  };
  const toScreen = (point) => {
    const m = matrix();
    return m ? new DOMPoint(point.x, point.y).matrixTransform(m) : null;
  };
  const reachOf = () => REACH / (Math.hypot(matrix()?.a ?? 1, 0) || 1);
  // `press` is the press under way: what it is on, where it began, whether it has moved.
  const ctx = { page, view, say, commit, editsOf, openField, toDocument, reachOf, stroke: strokeTest(page), press: null };

  diagram.addEventListener('dblclick', (event) => doubleClick(ctx, event));
  diagram.addEventListener('pointerdown', (event) => pressDown(ctx, event));
  diagram.addEventListener('pointermove', (event) => pressMove(ctx, event));
  diagram.addEventListener('pointerup', (event) => endPress(ctx, event, false));
  diagram.addEventListener('pointercancel', (event) => endPress(ctx, event, true));
  // Picking a part may put the focus in the editor, to show its source; the keys stay with the
  // picture.
  diagram.addEventListener('click', () => {
    const keepFocus = () => {
      if (document.activeElement === page.spec) diagram.focus({ preventScroll: true });
    };
    keepFocus();
    setTimeout(keepFocus);
  });

  return {
    toScreen,
    // Gives up a drag under way; false when there is none.
    cancel() {
      if (ctx.press === null || !ctx.press.moved) return false;
      ctx.press = null;
      clearFeedback(page);
      page.dragDone();
      model.fire('cancel');
      say('');
      return true;
    },
  };
}

function clearFeedback(page) {
  page.shownSvg()?.querySelectorAll(':scope > g[data-qm-overlay] > .qm-edit').forEach((e) => e.remove());
}

// What a drag shows while it lasts, in the layer over the document.
function feedback(page, d) {
  clearFeedback(page);
  const layer = page.overlay();
  if (layer === null) return;
  const path = document.createElementNS(SVG, 'path');
  path.setAttribute('class', 'qm-edit');
  path.setAttribute('d', d);
  layer.append(path);
}

function pressDown(ctx, event) {
  const { model, diagram } = ctx.page;
  if (event.button !== 0 || (event.pointerType === 'touch' && !event.isPrimary) || model.mode !== 'idle') return;
  const map = model.map;
  const point = map && ctx.toDocument(event);
  const on = point ? pressed(ctx, map, point) : null;
  if (on === null) return;
  ctx.press = { ...on, id: event.pointerId, x: event.clientX, y: event.clientY, moved: false,
                alt: event.altKey, text: model.text };
  diagram.setPointerCapture(event.pointerId);
}

function pressMove(ctx, event) {
  const { model } = ctx.page;
  const press = ctx.press;
  if (press === null) {
    hover(ctx, event);
    return;
  }
  if (press.id !== event.pointerId) return;
  if (!press.moved && Math.hypot(event.clientX - press.x, event.clientY - press.y) < DRAG_SLOP) return;
  const map = model.map;
  const point = map && model.text === press.text && ctx.toDocument(event);
  if (!point) return;
  if (!press.moved && !model.fire(press.rim ? 'draw' : 'drag')) return;
  press.moved = true;
  ctx.view.nudge(event.clientX, event.clientY);
  feedback(ctx.page, dragPicture(map, press, point));
}

// The pointer's shape tells a state's inside (to move it) from its rim (to draw from it).
function hover(ctx, event) {
  const { model, diagram } = ctx.page;
  const map = model.mode === 'idle' && event.buttons === 0 ? model.map : null;
  const point = map && ctx.toDocument(event);
  const hit = point ? stateAt(map, point) : null;
  diagram.style.cursor = hit === null ? '' : hit.rim ? 'crosshair' : 'move';
}

function endPress(ctx, event, cancelled) {
  const { page } = ctx;
  const { model, diagram } = page;
  const ended = ctx.press;
  if (ended === null || ended.id !== event.pointerId) return;
  ctx.press = null;
  clearFeedback(page);
  if (diagram.hasPointerCapture(event.pointerId)) diagram.releasePointerCapture(event.pointerId);
  if (!ended.moved) return;
  page.dragDone();
  const map = model.map;
  const point = map && model.text === ended.text && ctx.toDocument(event);
  if (cancelled || !point) {
    model.fire('cancel');
    return;
  }
  if (ended.rim) {
    dropLink(ctx, map, ended, point, event.altKey);
    return;
  }
  model.fire('drop');
  if (ended.transition !== undefined) dropTransition(ctx, map, ended, point);
  else dropState(ctx, map, ended, point);
}

// What a press is on: { state, rim } or { transition, handle }, or null.
function pressed(ctx, map, point) {
  const { reachOf, stroke } = ctx;
  const state = stateAt(map, point);
  if (state !== null) return { state: state.index, rim: state.rim };
  const part = partAt(map, point, { reach: reachOf(), onStroke: stroke(point) });
  if (part?.kind !== 'transition') return null;
  const t = map.transitions[part.index];
  const handle = t.type === 'self-arc' ? 'to' : transitionHandle(map, part.index, point, reachOf());
  return handle === null ? null : { transition: part.index, handle };
}

function dragPicture(map, on, point) {
  const { radius } = gridOf(map);
  if (on.transition !== undefined) {
    const end = stateAt(map, point);
    return `${circle(point, 6)}${end === null ? '' : ` ${circle(map.states[end.index].centre, radius + 6)}`}`;
  }
  const state = map.states[on.state];
  if (on.rim) {
    const end = stateAt(map, point);
    return `M ${state.centre.x} ${state.centre.y} L ${point.x} ${point.y}`
      + (end === null ? '' : ` ${circle(map.states[end.index].centre, radius + 6)}`);
  }
  // The cell it would go to, in the grid or the row or column before it, which a drop inserts.
  const cell = cellAt(map, point);
  return circle(point, radius) + (cell.row < -1 || cell.column < -1 ? '' : ` ${circle(cellCentre(map, cell), radius + 6)}`);
}

function dropState({ say, commit }, map, ended, point) {
  const state = map.states[ended.state];
  const { cell, reason } = dropCell(map, state, point);
  if (cell === undefined) {
    if (reason) say(reason);
    return;
  }
  commit({ edit: { kind: 'move-state', from: { row: state.row, column: state.column }, to: cell },
           choose: { kind: 'state', name: state.name, cell } });
}

function dropLink({ page, say, openField }, map, ended, point, alt) {
  const { model } = page;
  const end = stateAt(map, point);
  if (end === null) {
    model.fire('cancel');
    say('Let go on a state to draw a transition to it.');
    return;
  }
  model.fire('drop');
  const from = map.states[ended.state];
  const to = map.states[end.index];
  model.choose(identityOf(map, { kind: 'state', index: ended.state }));
  openField({ kind: 'transition', from: from.name, to: to.name, arc: ended.alt || alt,
              at: end.index === ended.state ? from.centre
                : { x: (from.centre.x + to.centre.x) / 2, y: (from.centre.y + to.centre.y) / 2 } });
}

function dropTransition(ctx, map, ended, point) {
  const { say, commit } = ctx;
  const index = ended.transition;
  const t = map.transitions[index];
  const choose = identityOf(map, { kind: 'transition', index });
  const end = stateAt(map, point);
  if (ended.handle !== 'middle') {
    if (end === null) return say('Let go on a state to move the transition’s end there.');
    const name = map.states[end.index].name;
    const moved = t.type === 'self-arc' ? { from: name, to: name }
      : ended.handle === 'to' ? { from: t.from, to: name } : { from: name, to: t.to };
    commit({ edit: { kind: 'set-end', index, end: ended.handle === 'middle' ? 'to' : ended.handle, name },
             choose: { ...choose, ...moved } });
    return;
  }
  bend(ctx, map, index, point, choose);
}

// A middle dragged across the line between the states, or onto it.
function bend({ page, say, commit, editsOf }, map, index, point, choose) {
  const { model, diagram } = page;
  const t = map.transitions[index];
  const named = (name) => map.states.find((s) => s.name === name).centre;
  const a = named(t.from);
  const b = named(t.to);
  if (distanceToLine(a, b, point) < ON_LINE * gridOf(map).pitch) {
    if (t.type === 'arc') commit({ edit: { kind: 'set-shape', index, shape: 'straight' }, choose });
    return;
  }
  const side = sideOf(a, b, point);
  const bulge = (m) => {
    const { extent } = m.transitions[index];
    return sideOf(a, b, { x: (extent.minX + extent.maxX) / 2, y: (extent.minY + extent.maxY) / 2 });
  };
  if (t.type === 'arc') {
    if (bulge(map) !== side) commit({ edit: { kind: 'flip-arc', index }, choose });
    return;
  }
  // Straight made an arc, then flipped when the library's sweep bows the other way: one step.
  const arced = editsOf({ kind: 'set-shape', index, shape: 'arc' });
  if (arced === null) return;
  const text = withEdits(model.text, arced);
  const drawn = page.quillmap.inspect(text, { fit: document.getElementById('fit')?.checked === true });
  let final = text;
  if (drawn.map && bulge(drawn.map) !== side) {
    const flipped = page.quillmap.edit(text, { kind: 'flip-arc', index });
    if (flipped.length > 0) final = withEdits(text, flipped);
  }
  say('');
  page.edit([editBetween(model.text, final)], { choose });
  diagram.focus({ preventScroll: true });
}

function doubleClick({ page, toDocument, openField }, event) {
  const { model } = page;
  if (model.mode !== 'idle') return;
  const map = model.map;
  // A machine with no state starts again in its first cell, wherever the picture shown is.
  if (map?.states.length === 0) {
    openField({ kind: 'state', cell: { row: 0, column: 0 } });
    return;
  }
  const point = map && toDocument(event);
  if (!point) return;
  const label = labelAt(map, point);
  const state = stateAt(map, point, 0);
  if (label !== null) {
    model.choose(identityOf(map, { kind: 'transition', index: label }));
    openField({ kind: 'label', index: label, value: map.transitions[label].label });
  } else if (state !== null) {
    const s = map.states[state.index];
    model.choose(identityOf(map, { kind: 'state', index: state.index }));
    openField({ kind: 'rename', cell: { row: s.row, column: s.column }, value: s.name });
  } else {
    const cell = cellAt(map, point);
    if (inRing(map, cell) && stateIn(map, cell) < 0) openField({ kind: 'state', cell });
  }
}
