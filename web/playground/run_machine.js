// The text the page shows of a run the library made: `quillmap.run`'s result, its states
// indices into the map's `states` and named by `names` (the map's states' names, by index).
// Nothing here decides what a run does.

const sameStates = (a, b) => a.length === b.length && a.every((k, i) => k === b[i]);

// What a set of states is in the trace: their names, or "no state".
export function statesText(names, states) {
  return states.length === 0 ? 'no state' : states.map((k) => names[k]).join(', ');
}

// The whole trace of a run as text: the start's states, then a line a step ("2. b → p, r"). A
// step that leaves the states it read its symbol in says so instead of naming them again, so a
// long run through the same states is a short line a step, not its states' names over again.
export function traceText(names, run) {
  const lines = [`start: ${statesText(names, run.start)}`];
  run.steps.forEach(({ symbol, before, after }, i) => {
    lines.push(`${i + 1}. ${symbol} → ${sameStates(before, after) ? 'the same states' : statesText(names, after)}`);
  });
  return `${lines.join('\n')}\n`;
}
