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

export function attachPictureEditing(page, view) {
  const { diagram, model } = page;
  const status = document.getElementById('edit-status');
  const chosenLine = document.getElementById('edit-chosen');
  const say = (text) => {
    status.textContent = text;
  };

  diagram.tabIndex = 0;
  diagram.setAttribute('role', 'application');
  diagram.setAttribute('aria-roledescription', 'diagram editor');
  diagram.setAttribute('aria-keyshortcuts', [...new Set(ACTIONS.flatMap((a) => a.keys))].join(' '));
  diagram.setAttribute('aria-describedby', 'diagram-desc edit-help');
  document.getElementById('edit-help').textContent = HELP + ACTIONS.map((a) =>
    `${shownKeys(a).join(' or ')}: ${a.name({ found: null })}`)
    .join('; ') + '.';

  // What the actions are taken on.
  const at = () => ({ map: model.map, chosen: model.chosen, found: model.found, mode: model.mode,
                      canUndo: model.canUndo(), canRedo: model.canRedo() });

  // The edits of a library action in the text, or null (with the reason said) when there are none.
  function editsOf(action) {
    let edits;
    try {
      edits = page.quillmap.edit(model.text, action, { fit: document.getElementById('fit')?.checked === true });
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

  function commit({ edit, choose }) {
    const edits = editsOf(edit);
    if (edits === null) return false;
    say('');
    page.edit(edits, { choose });
    diagram.focus({ preventScroll: true });
    return true;
  }

  const field = attachField(page, { say, commit });

  function openField(spec) {
    const map = model.map;
    let point;
    if (spec.kind === 'state' || spec.kind === 'rename') point = cellCentre(map, spec.cell);
    else if (spec.kind === 'transition') point = spec.at ?? map.states.find((s) => s.name === spec.from).centre;
    else {
      const t = map.transitions[spec.index];
      point = map.texts.find((text) => text.index === t.texts[0])?.anchor ?? t.extent;
    }
    if (model.mode === 'idle') model.fire('edit');
    field.open(spec, gestures.toScreen(point));
  }

  // Takes an action of the table: does it, or says why it cannot be done.
  function take(action, ...args) {
    const reason = action.enabled(at());
    if (reason !== null) {
      say(reason);
      return false;
    }
    const result = action.run(at(), ...args);
    if (result.edit) return commit(result);
    if (result.field) openField(result.field);
    else if (result.history) page[result.history]();
    else if (result.view === 'pan') view.pan(result.dx, result.dy);
    else if (result.view) view[{ 'zoom-in': 'zoomIn', 'zoom-out': 'zoomOut', fit: 'fit' }[result.view]]();
    else if ('choose' in result) model.choose(result.choose);
    say('');
    return true;
  }

  const gestures = attachGestures(page, view, { say, take, commit, editsOf, openField });
  const buttons = buildToolbar(take);

  diagram.addEventListener('keydown', (event) => {
    if (event.target !== diagram) return;
    if (event.key === 'Escape' && gestures.cancel()) {
      event.preventDefault();
      return;
    }
    const action = actionOfKey(event);
    if (action === null) return;
    event.preventDefault();
    take(action);
  });

  // Which actions can be taken, and what they are called for the part chosen.
  function showTools() {
    const now = at();
    for (const [action, button] of buttons) {
      const reason = action.enabled(now);
      const name = action.name(now);
      if (button.textContent !== name) button.textContent = name;
      button.setAttribute('aria-disabled', String(reason !== null));
      button.title = reason ?? '';
      if (action.pressed) button.setAttribute('aria-pressed', String(action.pressed(now)));
    }
  }

  // The chosen part, announced; a choice that a change of the text took away, told.
  let announced = '';
  function announce() {
    const text = model.chosen === null ? (model.dropped ? `The chosen ${describe(null, model.dropped)} is gone.` : 'Nothing chosen.')
      : `Chosen: ${describe(model.map, model.chosen)}.`;
    if (text !== announced) chosenLine.textContent = announced = text;
    diagram.classList.toggle('qm-dropped', model.chosen === null && model.dropped !== null);
  }

  // The live diagram's name and description, the copied figure's, written when the page is idle.
  let describing = 0;
  function describeDiagram() {
    cancelIdleCallback(describing);
    describing = requestIdleCallback(() => {
      const map = page.failure === null ? page.inspection?.map : null;
      if (!map) return;
      const { name, description } = textAlternative(map);
      document.getElementById('diagram-title').textContent = name;
      document.getElementById('diagram-desc').textContent = description;
    }, { timeout: 500 });
  }

  page.onDrawn(() => {
    field.drawn();
    describeDiagram();
    showTools();
    announce();
    const found = model.found;
    if (found?.kind === 'state' && model.map) {
      const state = model.map.states[found.index];
      const r = state.radius;
      view.reveal({ x: state.centre.x - r, y: state.centre.y - r, width: 2 * r, height: 2 * r });
    }
  });
  model.on('change', () => {
    showTools();
    announce();
  });
  model.on('mode', showTools);
  showTools();
  return { take: (id) => take(actionById.get(id)) };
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
