// The field typed in over the picture: a new state's name, a state's new name, a label, a new
// transition's label (with its end and its kind), an arrow's end. Its typing is the field's
// own: what is typed becomes one edit of the text when Enter commits it, and no step of the
// text's history before that. Opening it is the model's `edit` (or, after drawing a transition,
// `drop`); closing it `commit` or `cancel`.

const NAMES = {
  state: 'Name of the new state',
  rename: 'New name of the state',
  label: 'Label of the transition',
  end: 'The transition’s new end',
};

export function attachField(page, { say, commit }) {
  const { diagram, model } = page;
  const form = document.getElementById('edit-field');
  const input = document.getElementById('edit-text');
  const inputName = document.getElementById('edit-text-name');
  const target = document.getElementById('edit-target');
  const arc = document.getElementById('edit-arc');
  const arcLabel = document.getElementById('edit-arc-label');
  let field = null;

  // The field's own undo is left out: the history the page keeps is the text's.
  input.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') event.preventDefault();
  });

  function open(spec, at) {
    close();
    const map = model.map;
    if (map === null || at === null) return;
    field = { ...spec, text: model.text };
    fill({ form, input, inputName, target, arc, arcLabel }, spec, map, at);
  }

  function close({ refocus = false, event = 'cancel' } = {}) {
    if (field === null) return;
    field = null;
    form.hidden = true;
    model.fire(event);
    if (refocus) diagram.focus({ preventScroll: true });
  }

  function submit() {
    if (field === null) return;
    if (model.map === null || model.text !== field.text) {
      close({ refocus: true });
      return;
    }
    const wanted = actionOf(model, field, { value: input.value, to: target.value, arc: arc.checked });
    if (wanted.reason) {
      input.setAttribute('aria-invalid', 'true');
      say(wanted.reason);
      return;
    }
    close({ event: 'commit' });
    if (!wanted.none) commit(wanted);
    diagram.focus({ preventScroll: true });
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    submit();
  });
  form.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target !== input) {
      event.preventDefault();
      submit();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      close({ refocus: true });
    }
  });
  target.addEventListener('change', () => {
    arc.disabled = field !== null && target.value === field.from;
  });
  // Leaving the field for anything but its own controls gives it up.
  form.addEventListener('focusout', (event) => {
    if (field !== null && !form.contains(event.relatedTarget)) close();
  });

  return {
    open,
    close,
    // A field typed in over a text that has changed since is given up.
    drawn() {
      if (field !== null && (model.map === null || model.text !== field.text)) close();
    },
  };
}

// The edit that gives transition `index` the end `name`: an arrow's head, a loop's state.
function endAction({ index, from, to }, name) {
  if (name === to) return { none: true };
  const loop = from === to;
  return { edit: { kind: 'set-end', index, end: 'to', name },
           choose: { kind: 'transition', index, from: loop ? name : from, to: name } };
}

// What Enter in the field asks of the library, or a reason to stay open.
function actionOf(model, field, { value, to, arc }) {
  const { kind, cell, index, from } = field;
  const taken = (name) => model.map.states.some((s) => s.name === name);
  if (kind === 'state' || kind === 'rename') {
    const same = kind === 'rename' && value === field.value;
    if (value === '' || (taken(value) && !same)) {
      return { reason: value === '' ? 'A state needs a name.' : `A state is named “${value}” already.` };
    }
    if (same) return { none: true };
    const choose = { kind: 'state', name: value, cell };
    return kind === 'state' ? { edit: { kind: 'add-state', cell, name: value }, choose }
      : { edit: { kind: 'rename-state', cell, name: value }, choose };
  }
  if (kind === 'label') {
    const t = model.map.transitions[index];
    const ends = t.type === 'self-arc' ? { from: t.state, to: t.state } : { from: t.from, to: t.to };
    return { edit: { kind: 'set-label', index, label: value }, choose: { kind: 'transition', index, ...ends } };
  }
  if (kind === 'end') return endAction(field, to);
  return {
    edit: { kind: 'add-transition', from, to, label: value, arc: arc && to !== from },
    choose: { kind: 'transition', index: model.map.transitions.length, from, to },
  };
}

// An option for each state's name, for the field's choice of an end.
function stateOptions(map) {
  return [...new Set(map.states.map((s) => s.name))].map((name) => {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = name;
    return option;
  });
}

// Shows the field for `spec` at the screen point `at`, focused.
function fill({ form, input, inputName, target, arc, arcLabel }, spec, map, at) {
  const kind = spec.kind;
  inputName.textContent = kind === 'transition' ? `Label of the new transition from ${spec.from}` : NAMES[kind];
  input.value = spec.value ?? '';
  input.hidden = kind === 'end';
  input.removeAttribute('aria-invalid');
  const ends = kind === 'transition' || kind === 'end';
  target.hidden = !ends;
  arcLabel.hidden = kind !== 'transition';
  if (ends) {
    target.replaceChildren(...stateOptions(map));
    target.value = spec.to;
    arc.checked = spec.arc === true;
    arc.disabled = spec.to === spec.from;
  }
  form.style.left = `${at.x}px`;
  form.style.top = `${at.y}px`;
  form.hidden = false;
  const focused = kind === 'end' ? target : input;
  focused.focus();
  if (focused === input) input.select();
}
