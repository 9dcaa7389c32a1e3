// Editing in the picture: the toolbar, the keys on the focused diagram and the pointer's
// gestures, each a view of the one table of actions (actions.js). Every change is an edit of the
// text that the library makes (quillmap.edit: the fewest edits, the rest of the text kept as
// written, a new arc or loop on the side that brings no new warning), made through page.edit as
// one step of the text's history.

import { ACTIONS, actionById, actionOfKey } from './actions.js';
import { attachField } from './edit_field.js';
import { attachGestures } from './gestures.js';
import { cellCentre } from './hit_test.js';
import { describe } from './model.js';
import { textAlternative } from '../markdown.js';

const HELP = 'Drag a state to another cell, or from its rim to a state to add a transition (with Alt, '
  + 'an arc); drag an arrow’s end to another state, or its middle to the other side to flip an arc '
  + 'or onto the line between its states to make it straight; double-click an empty cell to add a '
  + 'state, a state or a label to rename it. With the diagram focused: ';

// What the page says when the library makes no edit for an action.
const CANNOT = 'The picture cannot make this change to the text as it stands. Edit the text itself.';
const NOT_YET = 'This change cannot be made in the picture yet. Edit the text itself.';
const EMPTY = 'The machine has no state: add one (N, or double-click the picture) to start it again.';

export function attachPictureEditing(page, view) {
  const { diagram, model } = page;
  const status = document.getElementById('edit-status');
  const ctx = { page, view, say: (text) => { status.textContent = text; } };
  labelDiagram(diagram);
  ctx.at = () => ({ map: model.map, chosen: model.chosen, found: model.found, mode: model.mode,
                    canUndo: model.canUndo(), canRedo: model.canRedo() });
  ctx.editsOf = (action) => editsOf(ctx, action);
  ctx.commit = (wanted) => commit(ctx, wanted);
  ctx.openField = (spec) => openField(ctx, spec);
  ctx.take = (action) => take(ctx, action);
  ctx.field = attachField(page, ctx);
  ctx.gestures = attachGestures(page, view, ctx);
  ctx.buttons = buildToolbar(ctx.take);

  diagram.addEventListener('keydown', (event) => {
    if (event.target !== diagram) return;
    if (event.key === 'Escape' && ctx.gestures.cancel()) {
      event.preventDefault();
      return;
    }
    const action = actionOfKey(event);
    if (action === null) return;
    event.preventDefault();
    ctx.take(action);
  });

  const describer = describeDiagram(page);
  page.onDrawn(() => {
    ctx.field.drawn();
    if (model.map?.states.length === 0) ctx.say(EMPTY);
    describer();
    showTools(ctx);
    announce(ctx);
    revealChosen(ctx);
  });
  model.on('change', () => {
    showTools(ctx);
    announce(ctx);
  });
  model.on('mode', () => showTools(ctx));
  showTools(ctx);
  return { take: (id) => ctx.take(actionById.get(id)) };
}

// The diagram as a keyboard reaches it: its role, its keys and how to use it.
function labelDiagram(diagram) {
  diagram.tabIndex = 0;
  diagram.setAttribute('role', 'application');
  diagram.setAttribute('aria-roledescription', 'diagram editor');
  diagram.setAttribute('aria-keyshortcuts', [...new Set(ACTIONS.flatMap(shownKeys))].join(' '));
  diagram.setAttribute('aria-describedby', 'diagram-desc edit-help');
  document.getElementById('edit-help').textContent = `${HELP}${ACTIONS.map((a) =>
    `${shownKeys(a).join(' or ')}: ${a.name({ found: null })}`).join('; ')}.`;
}

// The edits of a library action in the text, or null (with the reason said) when there are none.
function editsOf({ page, say }, action) {
  let edits;
  try {
    edits = page.quillmap.edit(page.model.text, action, { fit: document.getElementById('fit')?.checked === true });
  } catch (failure) {
    if (!(failure instanceof TypeError)) throw failure;
    say(NOT_YET);
    return null;
  }
  if (edits.length === 0) {
    say(CANNOT);
    return null;
  }
  return edits;
}

function commit(ctx, { edit, choose }) {
  const edits = ctx.editsOf(edit);
  if (edits === null) return false;
  ctx.say('');
  ctx.page.edit(edits, { choose });
  ctx.page.diagram.focus({ preventScroll: true });
  return true;
}

function openField({ page, field, gestures }, spec) {
  const { model } = page;
  const map = model.map;
  let point;
  if (spec.kind === 'state' || spec.kind === 'rename') point = cellCentre(map, spec.cell);
  else if (spec.kind === 'transition') point = spec.at ?? map.states.find((s) => s.name === spec.from).centre;
  else {
    const t = map.transitions[spec.index];
    point = map.texts.find((text) => text.index === t.texts[0])?.anchor ?? t.extent;
  }
  if (model.mode === 'idle') model.fire('edit');
  // With no picture shown yet (a machine of no state from the first), the panel's middle.
  const box = page.diagram.getBoundingClientRect();
  field.open(spec, gestures.toScreen(point) ?? { x: box.x + box.width / 2, y: box.y + box.height / 2 });
}

const VIEWS = { 'zoom-in': 'zoomIn', 'zoom-out': 'zoomOut', fit: 'fit' };

// Takes an action of the table: does it, or says why it cannot be done.
function take(ctx, action, ...args) {
  const reason = action.enabled(ctx.at());
  if (reason !== null) {
    ctx.say(reason);
    return false;
  }
  const result = action.run(ctx.at(), ...args);
  if (result.edit) return ctx.commit(result);
  if (result.field) ctx.openField(result.field);
  else if (result.history) ctx.page[result.history]();
  else if (result.view === 'pan') ctx.view.pan(result.dx, result.dy);
  else if (result.view) ctx.view[VIEWS[result.view]]();
  else if ('choose' in result) ctx.page.model.choose(result.choose);
  ctx.say('');
  return true;
}

// Which actions can be taken, and what they are called for the part chosen.
function showTools({ at, buttons }) {
  const now = at();
  for (const [action, button] of buttons) {
    const reason = action.enabled(now);
    const name = action.name(now);
    if (button.textContent !== name) button.textContent = name;
    setIfChanged(button, 'aria-disabled', String(reason !== null));
    setIfChanged(button, 'title', reason ?? '');
    if (action.pressed) setIfChanged(button, 'aria-pressed', String(action.pressed(now)));
  }
}

// Most keys change none of the toolbar's states: an attribute set again to its value would still
// have the browser work out the buttons' style anew.
function setIfChanged(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

// The chosen part, announced; a choice that a change of the text took away, told.
function announce({ page }) {
  const { model, diagram } = page;
  const line = document.getElementById('edit-chosen');
  const text = model.chosen !== null ? `Chosen: ${describe(model.map, model.chosen)}.`
    : model.dropped ? `The chosen ${describe(null, model.dropped)} is gone.` : 'Nothing chosen.';
  if (line.textContent !== text) line.textContent = text;
  diagram.classList.toggle('qm-dropped', model.chosen === null && model.dropped !== null);
}

// A chosen state the text's change moved stays in view.
function revealChosen({ page, view }) {
  const found = page.model.found;
  if (found?.kind !== 'state') return;
  const state = page.model.map.states[found.index];
  const r = state.radius;
  view.reveal({ x: state.centre.x - r, y: state.centre.y - r, width: 2 * r, height: 2 * r });
}

// The live diagram's name and description, the copied figure's, written when the page is idle.
function describeDiagram(page) {
  let describing = 0;
  return () => {
    cancelIdleCallback(describing);
    describing = requestIdleCallback(() => {
      const map = page.failure === null ? page.inspection?.map : null;
      if (!map) return;
      const { name, description } = textAlternative(map);
      for (const [id, text] of [['diagram-title', name], ['diagram-desc', description]]) {
        const element = document.getElementById(id);
        if (element.textContent !== text) element.textContent = text;
      }
    }, { timeout: 500 });
  };
}

// An action's keys as a reader is told them: "N", "Ctrl+Z", each once.
const shownKeys = (action) => [...new Set(action.keys.map((k) => k.replace(/(^|\+)([a-z])$/, (_, plus, c) => plus + c.toUpperCase())))];

// The toolbar's buttons, one for each action that has one, in the table's order: a button whose
// action cannot be taken says why when pressed.
function buildToolbar(take) {
  const tools = document.getElementById('edit-tools');
  const status = document.getElementById('edit-status');
  const buttons = new Map();
  for (const action of ACTIONS) {
    if (action.button === null) continue;
    const button = document.createElement('button');
    button.type = 'button';
    button.id = action.button;
    button.textContent = action.name({ found: null });
    button.setAttribute('aria-keyshortcuts', shownKeys(action).join(' '));
    if (action.pressed) button.setAttribute('aria-pressed', 'false');
    button.addEventListener('click', () => {
      document.getElementById('diagram').focus({ preventScroll: true });
      take(action);
    });
    buttons.set(action, button);
    tools.insertBefore(button, status);
  }
  return buttons;
}
