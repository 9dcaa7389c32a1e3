// Running the machine in the page. #simulate enters running mode; a word typed in #word runs
// from the start when Enter is pressed, and the page shows its end: the library's verdict, the
// states the run is in and the last steps. Step, Back, Reset and Run to end move through the
// word a symbol at a time: the symbol just read is marked in the word, and the picture marks
// the states it was read in, the states it led to and the transitions it took. At the end of
// the word, a symbol of the machine (a button, or a click on a transition that may be taken
// next) is read on.
//
// What a run does is the library's: every place shown is a window of the library's steps, made
// in a Worker (run_machine.js) so that a long word never holds the page's thread, and an edit or
// a new word gives up a run still being made. The run never changes the text: when the text
// changes, it goes on at the same place while the machine is the same (only its layout or
// spacing changed) and starts again otherwise.

import { createRunner, holds, stepsOf, TRACE_ROWS, windowFor } from './run_machine.js';
import { clearRunMarks, markRun, pathDataOf } from './run_marks.js';
import { clickedTransition } from './run_clicks.js';

// The symbols of the word shown on each side of the one just read.
const WORD_AROUND = 8;

const formatCount = (n) => n.toLocaleString('en-US');

// What tells two machines apart for a run: names, accepting, start and the transitions' ends
// and labels, not where anything is drawn nor how the text is spaced.
function machineKey(map) {
  const accepting = new Map(map.states.map(({ name, accepting }) => [name, accepting]));
  const ends = (t) => (t.type === 'self-arc' ? [t.state, t.state] : [t.from, t.to]);
  return JSON.stringify([
    [...accepting].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)),
    map.start.state,
    map.transitions.map((t) => [...ends(t), t.label]),
  ]);
}

function elements() {
  const byId = (id) => document.getElementById(id);
  return {
    toggle: byId('simulate'), controls: byId('run-controls'), word: byId('word'),
    events: byId('events'), reset: byId('reset'), back: byId('back'), step: byId('step'),
    end: byId('run-end'), verdict: byId('verdict'), current: byId('run-states'),
    place: byId('run-place'), symbols: byId('run-word'), trace: byId('trace'),
    earlier: byId('trace-earlier'), copyTrace: byId('copy-trace'),
  };
}

export function attachSimulation(page) {
  // The run shown: the inspection it is of, the word, the library's run of it with a window of
  // its steps (or its failure), and the place in it (the symbols read so far).
  const sim = {
    page,
    ui: elements(),
    runner: createRunner(new URL('./run_worker.js', import.meta.url)),
    state: { drawnFrom: null, key: null, pathData: '', word: '', run: null, position: 0, asking: false },
  };
  attachControls(sim);
  page.diagram.addEventListener('click', (event) => clickTransition(sim, event));
  page.onDrawn(() => {
    sim.ui.toggle.disabled = page.inspection === null;
    if (!page.simulating) return;
    readMachine(sim);
    show(sim);
  });
  sim.ui.toggle.disabled = page.inspection === null;
}

const names = ({ state }, states) => (states.length === 0 ? 'no state'
  : states.map((k) => state.drawnFrom.map.states[k].name).join(', '));
const failed = ({ state }) => state.run?.error !== undefined;
const atEnd = (sim) => sim.state.run !== null && !failed(sim) && sim.state.position === sim.state.run.read;

// The states after `position` symbols, the ones the last was read in and what it took.
function placeOf({ state }, position) {
  const { run } = state;
  if (position === 0) return { before: [], after: run.start, taken: run.silent, symbol: null };
  const [step] = stepsOf(run, position - 1, position);
  return { before: step.before, after: step.after, taken: [...step.taken, ...step.silent], symbol: step.symbol };
}

// Asks the library for the run of the word with the steps that the place after `position`
// symbols shows, or with `end`, the steps before the word's end.
async function ask(sim, position, { end = false } = {}) {
  const { state, ui } = sim;
  const options = end ? { fromEnd: true, stepCount: TRACE_ROWS, next: true }
    : { ...windowFor(position), next: true };
  state.asking = true;
  ui.controls.dataset.running = 'true';
  if (state.run === null || end) show(sim);
  const made = await sim.runner.run(state.drawnFrom.text, state.word, options);
  if (made === null) return;
  state.asking = false;
  delete ui.controls.dataset.running;
  state.run = made;
  state.position = made.error !== undefined ? 0 : Math.min(end ? made.read : position, made.read);
  show(sim);
}

// Goes to the place after `position` symbols, asking for its steps when they are not held.
function goTo(sim, position) {
  const { state } = sim;
  if (state.run === null || failed(sim) || state.asking) return;
  const to = Math.max(0, Math.min(position, state.run.read));
  if (holds(state.run, to)) {
    state.position = to;
    show(sim);
  } else {
    ask(sim, to);
  }
}

function runWord(sim, text) {
  sim.state.word = text;
  sim.state.run = null;
  ask(sim, 0, { end: true });
}

// Reads `symbol` on from the end of the word.
function take(sim, symbol) {
  const { state, ui } = sim;
  if (!atEnd(sim) || state.asking || state.run.active.length === 0) return;
  ui.word.value = state.word.trim() === '' ? symbol : `${state.word} ${symbol}`;
  runWord(sim, ui.word.value);
}

function show(sim) {
  const running = sim.page.simulating && sim.state.drawnFrom !== null;
  sim.ui.controls.hidden = !running;
  if (!running) return clearRunMarks(sim.page);
  if (sim.state.run === null) return showNoPlace(sim, 'running', 'Reading the word.');
  if (failed(sim)) return showNoPlace(sim, null, `${sim.state.run.error.message}.`);
  showPlace(sim);
}

function showPlace(sim) {
  const { state, ui } = sim;
  const { run, position } = state;
  const place = placeOf(sim, position);
  ui.verdict.textContent = run.verdict;
  ui.verdict.dataset.verdict = run.verdict;
  ui.current.textContent = place.after.length === 0 ? 'No state is left.' : `In ${names(sim, place.after)}.`;
  ui.place.textContent = run.read === 0 ? 'The empty word.'
    : `Step ${formatCount(position)} of ${formatCount(run.read)}`
      + (place.symbol === null ? '.' : `: read ${place.symbol}.`);
  showSymbols(sim);
  showEvents(sim);
  showTrace(sim);
  const moving = state.asking;
  ui.reset.disabled = moving || position === 0;
  ui.back.disabled = moving || position === 0;
  ui.step.disabled = moving || position === run.read;
  ui.end.disabled = moving || position === run.read;
  ui.copyTrace.disabled = run.read === 0;
  const leaving = atEnd(sim) ? [...new Set(run.next.map(({ transition }) => transition))] : [];
  markRun(sim.page, state.drawnFrom, state.pathData, { ...place, leaving });
}

// The word as the symbols read, around the one just read, which is marked.
function showSymbols({ state, ui }) {
  const { run, position } = state;
  const from = Math.max(0, position - 1 - WORD_AROUND);
  const to = Math.min(run.read, position + WORD_AROUND);
  const parts = [];
  if (from > 0) parts.push(document.createTextNode('… '));
  stepsOf(run, from, to).forEach(({ symbol }, i) => {
    const part = document.createElement('span');
    part.className = 'qm-symbol';
    part.textContent = symbol;
    if (from + i === position - 1) part.setAttribute('aria-current', 'step');
    parts.push(part, document.createTextNode(' '));
  });
  if (to < run.read) parts.push(document.createTextNode('…'));
  ui.symbols.replaceChildren(...parts);
}

// The machine's symbols, to read on with at the end of the word while a state is left.
function showEvents(sim) {
  const { state, ui } = sim;
  const offered = atEnd(sim) && state.run.active.length > 0 ? state.drawnFrom.analysis.alphabet : [];
  ui.events.replaceChildren(...offered.map((symbol) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = symbol;
    button.addEventListener('click', () => take(sim, symbol));
    return button;
  }));
}

// The steps up to the place, the last TRACE_ROWS of them, with the count of those before.
function showTrace(sim) {
  const { state, ui } = sim;
  const { position } = state;
  const first = Math.max(0, position - TRACE_ROWS);
  ui.trace.start = first + 1;
  ui.trace.replaceChildren(...stepsOf(state.run, first, position).map(({ symbol, after }) => {
    const item = document.createElement('li');
    item.textContent = `${symbol} → ${names(sim, after)}`;
    return item;
  }));
  ui.earlier.hidden = first === 0;
  ui.earlier.textContent = first === 0 ? ''
    : `… ${formatCount(first)} earlier ${first === 1 ? 'step' : 'steps'}, in the copied trace`;
  ui.trace.scrollTop = ui.trace.scrollHeight;
}

// No place to show: while the word's run is being made (the verdict 'running'), or for a word
// that is not the machine's symbols (no verdict, the library's message). Nothing to take, move
// through or copy.
function showNoPlace(sim, verdict, current) {
  const { ui } = sim;
  ui.verdict.textContent = verdict ?? '';
  if (verdict === null) delete ui.verdict.dataset.verdict;
  else ui.verdict.dataset.verdict = verdict;
  ui.current.textContent = current;
  for (const part of [ui.events, ui.trace, ui.symbols]) part.replaceChildren();
  ui.place.textContent = '';
  ui.earlier.hidden = true;
  for (const button of [ui.reset, ui.back, ui.step, ui.end, ui.copyTrace]) button.disabled = true;
  clearRunMarks(sim.page);
}

// Takes in the inspection shown, once for each: the same machine is run again at the same
// place (its cells may have moved), another one starts again with no word.
function readMachine(sim) {
  const { state } = sim;
  const inspection = sim.page.inspection;
  if (inspection === state.drawnFrom || inspection === null) return;
  const key = machineKey(inspection.map);
  const same = key === state.key && state.run !== null && !failed(sim);
  state.drawnFrom = inspection;
  state.key = key;
  state.pathData = pathDataOf(inspection.svg);
  if (same) {
    ask(sim, state.position);
  } else {
    runWord(sim, '');
  }
}

function setSimulating(sim, on) {
  const { page, ui, state } = sim;
  page.simulating = on && page.inspection !== null;
  ui.toggle.setAttribute('aria-pressed', String(page.simulating));
  sim.runner.cancel();
  state.asking = false;
  delete ui.controls.dataset.running;
  state.drawnFrom = null;
  state.key = null;
  if (page.simulating) readMachine(sim);
  show(sim);
}

// The run's buttons and the word's field.
function attachControls(sim) {
  const { page, ui, state } = sim;
  ui.toggle.addEventListener('click', () => setSimulating(sim, !page.simulating));
  ui.reset.addEventListener('click', () => goTo(sim, 0));
  ui.back.addEventListener('click', () => goTo(sim, state.position - 1));
  ui.step.addEventListener('click', () => goTo(sim, state.position + 1));
  ui.end.addEventListener('click', () => {
    if (state.run !== null && !failed(sim) && !state.asking) ask(sim, state.run.read, { end: true });
  });
  ui.word.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !page.simulating) return;
    event.preventDefault();
    runWord(sim, ui.word.value);
  });
  ui.copyTrace.addEventListener('click', () => copyTrace(page, sim.runner, state));
}

// A click at the end of the word on a transition that may be taken next reads its symbol on.
function clickTransition(sim, event) {
  const { page, state } = sim;
  if (!page.simulating || page.dragging || !atEnd(sim) || state.asking) return;
  const hit = clickedTransition(page, state.drawnFrom, state.pathData, event,
                                state.run.next.map(({ transition }) => transition));
  const move = state.run.next.find(({ transition }) => transition === hit);
  if (move !== undefined) take(sim, move.symbol);
}

// Copies the library's trace of the whole word.
async function copyTrace(page, runner, state) {
  const { run } = state;
  if (run === null || run.error !== undefined || run.read === 0 || state.asking) return;
  const count = run.read;
  const made = await runner.run(state.drawnFrom.text, state.word, { steps: false, trace: true });
  // Given up for a run of the page's own, which is asked for again.
  if (made === null || made.error !== undefined) {
    page.say(made === null ? 'The trace was not copied.' : `Could not copy: ${made.error.message}`);
    return;
  }
  try {
    await navigator.clipboard.writeText(made.trace);
    page.say(`Copied the trace of ${formatCount(count)} ${count === 1 ? 'step' : 'steps'}.`);
  } catch (failure) {
    page.say(`Could not copy: ${failure?.message ?? failure}`);
  }
}
