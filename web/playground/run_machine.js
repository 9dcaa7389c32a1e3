// Running a machine as its diagram reads: the states it is in after each event, from the start
// state on. A state is the index of its cell in the map's `states`; a name that stands in
// several cells is the last of them, the one transitions and the start arrow go to. A set of
// states is an array of such indices in grid order.

// The event a label stands for: its text as the diagram shows it, white space collapsed and
// trimmed. The empty event and `ε` are taken without input.
export function eventOf(label) {
  return label.replace(/\s+/g, ' ').trim();
}

export const isSilent = (event) => event === '' || event === 'ε';

// The machine drawn in `map` (an inspection's map): its states' names and whether they accept,
// the start state, and each transition's ends and event, with the transitions leaving each state.
// For stepping, each state's silent transitions' ends (`silent`) and the ends of the others by
// event (`onEvent`, a Map), so that a step looks only at the transitions it takes.
export function machineOf(map) {
  const cellOf = new Map();
  map.states.forEach((state, k) => cellOf.set(state.name, k));
  const transitions = map.transitions.map((transition, index) => {
    const from = cellOf.get(transition.type === 'self-arc' ? transition.state : transition.from);
    const to = cellOf.get(transition.type === 'self-arc' ? transition.state : transition.to);
    return { index, from, to, event: eventOf(transition.label) };
  });
  const leaving = map.states.map(() => []);
  const silent = map.states.map(() => []);
  const onEvent = map.states.map(() => new Map());
  for (const transition of transitions) {
    const { from, to, event } = transition;
    if (from === undefined || to === undefined) continue;
    leaving[from].push(transition);
    if (isSilent(event)) {
      silent[from].push(to);
    } else {
      const ends = onEvent[from].get(event);
      if (ends === undefined) onEvent[from].set(event, [to]);
      else ends.push(to);
    }
  }
  return {
    states: map.states.map(({ name, accepting }) => ({ name, accepting })),
    start: cellOf.get(map.start.state),
    transitions,
    leaving,
    silent,
    onEvent,
  };
}

// What tells two machines apart for a run: names, accepting, start and the transitions' ends
// and events, not where anything is drawn nor how the text is written.
export function machineKey(machine) {
  const accepting = new Map(machine.states.map(({ name, accepting }) => [name, accepting]));
  const name = (k) => machine.states[k]?.name;
  return JSON.stringify([
    [...accepting].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
    name(machine.start),
    machine.transitions.map(({ from, to, event }) => [name(from), name(to), event]),
  ]);
}

// A mark for each state of a machine, kept between steps: a state is marked in the current
// pass when its mark holds the pass's stamp, so that no pass clears the marks of the one before.
const marksOf = new WeakMap();

function freshMarks(machine) {
  let marks = marksOf.get(machine);
  if (marks === undefined) {
    marks = { mark: new Uint32Array(machine.states.length), stamp: 0 };
    marksOf.set(machine, marks);
  }
  if (++marks.stamp === 0xffffffff) {
    marks.mark.fill(0);
    marks.stamp = 1;
  }
  return marks;
}

// `states` with every state reached from them by silent transitions, in grid order. Each state
// reached and each of its silent transitions is looked at once; the order costs a sort of the
// states reached or a pass over the marks, whichever is less.
export function closure(machine, states) {
  const { mark, stamp } = freshMarks(machine);
  const reached = [];
  const reach = (k) => {
    if (mark[k] === stamp) return;
    mark[k] = stamp;
    reached.push(k);
  };
  for (const k of states) reach(k);
  for (let i = 0; i < reached.length; ++i) {
    for (const to of machine.silent[reached[i]]) reach(to);
  }
  if (reached.length * Math.log2(reached.length + 1) < mark.length) return reached.sort((a, b) => a - b);
  const ordered = [];
  for (let k = 0; k < mark.length; ++k) if (mark[k] === stamp) ordered.push(k);
  return ordered;
}

export function startStates(machine) {
  return closure(machine, machine.start === undefined ? [] : [machine.start]);
}

// The states after `event` from `states`: every transition with that event from every one of
// them, then the silent ones from where they lead.
export function step(machine, states, event) {
  const targets = [];
  for (const state of states) {
    const ends = machine.onEvent[state]?.get(event);
    if (ends !== undefined) for (const to of ends) targets.push(to);
  }
  return closure(machine, targets);
}

const sameStates = (a, b) => a.length === b.length && a.every((k, i) => k === b[i]);

// The step after `states`, sharing their array when the states are the same: a long run that
// stays in one set of states holds that set once.
export function stepAfter(machine, states, event) {
  const after = step(machine, states, event);
  return { event, states: sameStates(after, states) ? states : after };
}

// The events that lead somewhere from `states`, each once, in the order of the transitions.
export function eventsFrom(machine, states) {
  const from = new Set(states);
  const events = new Set();
  for (const { from: state, event } of machine.transitions) {
    if (from.has(state) && !isSilent(event)) events.add(event);
  }
  return [...events];
}

const characters = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// A word as events: its tokens when it holds white space or commas, else its characters (as a
// reader sees them: a letter with its combining marks is one).
export function tokensOf(word) {
  if (/[\s,]/.test(word)) return word.split(/[\s,]+/).filter((token) => token !== '');
  return Array.from(characters.segment(word), ({ segment }) => segment);
}

// 'accepted' when an accepting state is among `states`, 'stuck' when there is none left.
export function verdictOf(machine, states) {
  if (states.length === 0) return 'stuck';
  return states.some((k) => machine.states[k].accepting) ? 'accepted' : 'rejected';
}

// The run of a word, read a slice at a time: `steps` holds the start, then one step per event
// read, up to the first that leaves no state; each step is { event, states }, the start's event
// null. `advance(more)` reads events while `more()` (asked after each) says so, and tells
// whether the word is read.
export function wordRun(machine, word) {
  const events = tokensOf(word);
  const steps = [{ event: null, states: startStates(machine) }];
  let next = 0;
  return {
    steps,
    events,
    get read() {
      return next;
    },
    advance(more = () => true) {
      while (next < events.length) {
        const states = steps.at(-1).states;
        if (states.length === 0) {
          next = events.length;
          break;
        }
        steps.push(stepAfter(machine, states, events[next++]));
        if (!more()) break;
      }
      return next >= events.length;
    },
  };
}

// The run of a whole word, as wordRun gives its steps.
export function runWord(machine, word) {
  const run = wordRun(machine, word);
  run.advance();
  return run.steps;
}

// What a set of states is in the trace: their names, or "no state".
export function statesText(machine, states) {
  return states.length === 0 ? 'no state' : states.map((k) => machine.states[k].name).join(', ');
}

// The whole trace of a run as text: the start's states, then a line a step ("2. b → p, r"). A
// step that leaves the states of the step before says so instead of naming them again, so a
// long run through the same states is a short line a step, not its states' names over again.
export function traceText(machine, steps) {
  const lines = [`start: ${statesText(machine, steps[0].states)}`];
  for (let i = 1; i < steps.length; ++i) {
    const { event, states } = steps[i];
    const before = steps[i - 1].states;
    const same = states === before || sameStates(states, before);
    lines.push(`${i}. ${event} → ${same ? 'the same states' : statesText(machine, states)}`);
  }
  return `${lines.join('\n')}\n`;
}
