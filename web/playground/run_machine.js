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
export function machineOf(map) {
  const cellOf = new Map();
  map.states.forEach((state, k) => cellOf.set(state.name, k));
  const transitions = map.transitions.map((transition, index) => {
    const from = cellOf.get(transition.type === 'self-arc' ? transition.state : transition.from);
    const to = cellOf.get(transition.type === 'self-arc' ? transition.state : transition.to);
    return { index, from, to, event: eventOf(transition.label) };
  });
  const leaving = map.states.map(() => []);
  for (const transition of transitions) leaving[transition.from]?.push(transition);
  return {
    states: map.states.map(({ name, accepting }) => ({ name, accepting })),
    start: cellOf.get(map.start.state),
    transitions,
    leaving,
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

// `states` with every state reached from them by silent transitions, in grid order.
export function closure(machine, states) {
  const reached = new Set(states);
  const pending = [...reached];
  while (pending.length > 0) {
    for (const { to, event } of machine.leaving[pending.pop()] ?? []) {
      if (isSilent(event) && !reached.has(to)) {
        reached.add(to);
        pending.push(to);
      }
    }
  }
  return [...reached].sort((a, b) => a - b);
}

export function startStates(machine) {
  return closure(machine, machine.start === undefined ? [] : [machine.start]);
}

// The states after `event` from `states`: every transition with that event from every one of
// them, then the silent ones from where they lead.
export function step(machine, states, event) {
  const targets = [];
  for (const state of states) {
    for (const transition of machine.leaving[state] ?? []) {
      if (!isSilent(transition.event) && transition.event === event) targets.push(transition.to);
    }
  }
  return closure(machine, targets);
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

// The run of a whole word: the start, then one step per event read, up to the first that leaves
// no state. Each step is { event, states }; the start's event is null.
export function runWord(machine, word) {
  const steps = [{ event: null, states: startStates(machine) }];
  for (const event of tokensOf(word)) {
    if (steps.at(-1).states.length === 0) break;
    steps.push({ event, states: step(machine, steps.at(-1).states, event) });
  }
  return steps;
}
