// Running the machine in the page: #simulate starts a run at the start state, the current
// states are marked in the picture (`qm-active` on their names, their circles drawn over), and
// an event is taken from #events, from a click on a transition leaving a current state, or a
// word at a time from #word. The run reads the drawn machine and never changes the text.
//
// When the text changes during a run, the run goes on if the machine is the same one (only its
// layout or its text's spacing changed) and starts again at the start state otherwise.

import { eventsFrom, isSilent, machineKey, machineOf, runWord, startStates, step, verdictOf } from './run_machine.js';

const SVG = 'http://www.w3.org/2000/svg';

// How near a click must be to a transition's line to take it, in screen pixels.
const REACH = 6;

export function attachSimulation(page) {
  const toggle = document.getElementById('simulate');
  const controls = document.getElementById('run-controls');
  const word = document.getElementById('word');
  const events = document.getElementById('events');
  const back = document.getElementById('back');
  const verdict = document.getElementById('verdict');
  const current = document.getElementById('run-states');
  const trace = document.getElementById('trace');

  // The machine of the inspection shown, with the path data its map's runs index.
  let drawnFrom = null;
  let machine = null;
  let key = null;
  let pathData = '';
  // The map's texts by their index among the root's children.
  let textAt = new Map();
  // The run: the start, then one entry per event taken, each { event, states }.
  let steps = [];

  // Reads the machine of the inspection shown, once for each: only during a run, so that a page
  // that does not run the machine pays nothing for it on each keystroke.
  function readMachine() {
    const inspection = page.inspection;
    if (inspection === drawnFrom || inspection === null) return;
    drawnFrom = inspection;
    const previous = machine;
    machine = machineOf(inspection.map);
    const begin = inspection.svg.indexOf(' d="') + 4;
    pathData = inspection.svg.slice(begin, inspection.svg.indexOf('"', begin));
    textAt = new Map(inspection.map.texts.map((text) => [text.index, text]));
    const sameMachine = machineKey(machine) === key;
    key = machineKey(machine);
    if (sameMachine) {
      // Cells may have moved: the same names are other indices now.
      const cellOf = new Map(machine.states.map(({ name }, k) => [name, k]));
      const moved = (states) => states.map((k) => cellOf.get(previous.states[k].name))
        .sort((a, b) => a - b);
      steps = steps.map(({ event, states }) => ({ event, states: moved(states) }));
    } else {
      steps = [{ event: null, states: startStates(machine) }];
    }
  }

  const statesNow = () => steps.at(-1)?.states ?? [];
  const names = (states) => states.map((k) => machine.states[k].name).join(', ');

  function clearMarks() {
    const svg = page.shownSvg();
    if (svg === null) return;
    for (const text of svg.querySelectorAll(':scope > text.qm-active')) text.classList.remove('qm-active');
    for (const mark of svg.querySelectorAll(':scope > g[data-qm-overlay] > .qm-active, '
                                            + ':scope > g[data-qm-overlay] > .qm-leaving')) {
      mark.remove();
    }
  }

  const slice = ({ begin, end }) => pathData.slice(begin, end);

  function overlayPath(className, d) {
    if (d === '') return;
    const path = document.createElementNS(SVG, 'path');
    path.setAttribute('class', className);
    path.setAttribute('d', d);
    page.overlay().append(path);
  }

  function mark() {
    clearMarks();
    const svg = page.shownSvg();
    if (!page.simulating || svg === null || machine === null) return;
    const { map } = drawnFrom;
    const states = statesNow();
    for (const k of states) {
      for (const index of map.states[k].texts) svg.children[index]?.classList.add('qm-active');
    }
    overlayPath('qm-leaving', leavingNow().map((t) => slice(map.transitions[t.index].path)).join(' '));
    overlayPath('qm-active', states.map((k) => slice(map.states[k].path)).join(' '));
  }

  // The transitions that can be taken from the current states by an event.
  function leavingNow() {
    const from = new Set(statesNow());
    return machine.transitions.filter((t) => from.has(t.from) && !isSilent(t.event));
  }

  function show() {
    const states = statesNow();
    const running = page.simulating && machine !== null;
    controls.hidden = !running;
    if (running) {
      verdict.textContent = verdictOf(machine, states);
      verdict.dataset.verdict = verdict.textContent;
      current.textContent = states.length === 0 ? 'No state is left.' : `In ${names(states)}.`;
      events.replaceChildren(...eventsFrom(machine, states).map((event) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = event;
        button.addEventListener('click', () => {
          take(event);
          // The buttons are made anew: keep the keyboard's place on this event, or go Back.
          const same = [...events.children].find((other) => other.textContent === event);
          (same ?? (back.disabled ? toggle : back)).focus();
        });
        return button;
      }));
      trace.replaceChildren(...steps.slice(1).map(({ event, states: after }) => {
        const item = document.createElement('li');
        item.textContent = `${event} → ${after.length === 0 ? 'no state' : names(after)}`;
        return item;
      }));
      back.disabled = steps.length <= 1;
    }
    mark();
  }

  function take(event) {
    if (!page.simulating || statesNow().length === 0) return;
    steps.push({ event, states: step(machine, statesNow(), event) });
    show();
  }

  function setSimulating(on) {
    if (on) readMachine();
    page.simulating = on && machine !== null;
    toggle.setAttribute('aria-pressed', String(page.simulating));
    steps = page.simulating ? [{ event: null, states: startStates(machine) }] : [];
    show();
  }

  toggle.addEventListener('click', () => setSimulating(!page.simulating));

  back.addEventListener('click', () => {
    if (steps.length > 1) steps.pop();
    show();
  });

  word.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !page.simulating) return;
    event.preventDefault();
    steps = runWord(machine, word.value);
    show();
  });

  // A click on a transition leaving a current state, on its line or its label, takes its event.
  const context = document.createElement('canvas').getContext('2d');
  page.diagram.addEventListener('click', (event) => {
    if (!page.simulating || page.dragging || machine === null) return;
    const svg = page.shownSvg();
    const matrix = svg?.getScreenCTM();
    if (!matrix) return;
    const at = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    const reach = REACH / Math.hypot(matrix.a, matrix.b);
    const { map } = drawnFrom;
    const leaving = leavingNow();
    const onLabel = leaving.find((t) => map.transitions[t.index].texts.some((index) => {
      const { box } = textAt.get(index);
      return at.x >= box.minX - reach && at.x <= box.maxX + reach
        && at.y >= box.minY - reach && at.y <= box.maxY + reach;
    }));
    context.lineWidth = 2 * reach;
    const hit = onLabel ?? leaving.find((t) => context.isPointInStroke(
      new Path2D(slice(map.transitions[t.index].path)), at.x, at.y));
    if (hit !== undefined) take(hit.event);
  });

  page.onDrawn(() => {
    toggle.disabled = page.inspection === null;
    if (!page.simulating) return;
    readMachine();
    show();
  });
  toggle.disabled = page.inspection === null;
}
