// Running the machine in the page: #simulate starts a run at the start state, the current
// states are marked in the picture (`qm-active` on their names, their circles drawn over), and
// an event is taken from #events, from a click on a transition leaving a current state, or a
// word at a time from #word. The run reads the drawn machine and never changes the text.
//
// When the text changes during a run, the run goes on if the machine is the same one (only its
// layout or its text's spacing changed) and starts again at the start state otherwise.
//
// A word is read a slice at a time, each slice a task of its own, so that the page answers keys
// and clicks and paints while a long word runs. The trace lists the last steps only, a
// screenful, and counts the others; "Copy trace" copies every step.

import {
  eventsFrom, isSilent, machineKey, machineOf, startStates, stepAfter, statesText, traceText,
  verdictOf, wordRun,
} from './run_machine.js';

const SVG = 'http://www.w3.org/2000/svg';

// How near a click must be to a transition's line to take it, in screen pixels.
const REACH = 6;

// The most steps the trace lists: a screenful, whatever the run's length.
const TRACE_ROWS = 50;

// How long a slice of a word's run may hold the page's thread, in milliseconds: under a frame.
const SLICE_MS = 12;
// How often a run says how far it has read.
const PROGRESS_MS = 250;

const formatCount = (n) => n.toLocaleString('en-US');

export function attachSimulation(page) {
  const toggle = document.getElementById('simulate');
  const controls = document.getElementById('run-controls');
  const word = document.getElementById('word');
  const events = document.getElementById('events');
  const back = document.getElementById('back');
  const verdict = document.getElementById('verdict');
  const current = document.getElementById('run-states');
  const trace = document.getElementById('trace');
  const earlier = document.getElementById('trace-earlier');
  const copyTrace = document.getElementById('copy-trace');

  // The machine of the inspection shown, with the path data its map's runs index.
  let drawnFrom = null;
  let machine = null;
  let key = null;
  let pathData = '';
  // The map's texts by their index among the root's children.
  let textAt = new Map();
  // The run: the start, then one entry per event taken, each { event, states }.
  let steps = [];
  // The word being read, a slice a task: { run, word, number }, or null.
  let reading = null;
  let readings = 0;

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
    if (sameMachine && reading !== null) {
      // The word is read again on the machine's new cells.
      readWord(reading.word);
    } else if (sameMachine) {
      // Cells may have moved: the same names are other indices now. Steps that shared their
      // states still do.
      const cellOf = new Map(machine.states.map(({ name }, k) => [name, k]));
      const moved = new Map();
      const move = (states) => {
        if (!moved.has(states)) {
          moved.set(states, states.map((k) => cellOf.get(previous.states[k].name)).sort((a, b) => a - b));
        }
        return moved.get(states);
      };
      steps = steps.map(({ event, states }) => ({ event, states: move(states) }));
    } else {
      stopReading();
      steps = [{ event: null, states: startStates(machine) }];
    }
  }

  const statesNow = () => steps.at(-1)?.states ?? [];
  const names = (states) => statesText(machine, states);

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
    if (running && reading !== null) {
      showReading();
      return;
    }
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
      showTrace();
      back.disabled = steps.length <= 1;
    }
    mark();
  }

  // The last steps, numbered as steps of the run, with the count of those before them.
  function showTrace() {
    const first = Math.max(1, steps.length - TRACE_ROWS);
    trace.start = first;
    trace.replaceChildren(...steps.slice(first).map(({ event, states: after }) => {
      const item = document.createElement('li');
      item.textContent = `${event} → ${names(after)}`;
      return item;
    }));
    const hidden = first - 1;
    earlier.hidden = hidden === 0;
    earlier.textContent = hidden === 0 ? ''
      : `… ${formatCount(hidden)} earlier ${hidden === 1 ? 'step' : 'steps'}, in the copied trace`;
    copyTrace.disabled = steps.length <= 1;
    trace.scrollTop = trace.scrollHeight;
  }

  // While a word is read: nothing to take, undo or copy until it is done, and how far it is.
  function showReading() {
    verdict.textContent = 'running';
    verdict.dataset.verdict = 'running';
    events.replaceChildren();
    trace.replaceChildren();
    earlier.hidden = true;
    back.disabled = true;
    copyTrace.disabled = true;
    clearMarks();
    showProgress();
  }

  // Told a few times a second, not at each slice: each change of the page's text is a frame
  // to lay out and paint, which would take the slices' time.
  let progressShown = 0;
  function showProgress() {
    const { run } = reading;
    progressShown = performance.now();
    current.textContent = `Read ${formatCount(run.read)} of ${formatCount(run.events.length)} events.`;
  }

  function stopReading() {
    reading = null;
    delete controls.dataset.running;
  }

  // Reads `text` from the start a slice at a time; each slice is a task of its own.
  const nextSlice = new MessageChannel();
  function readWord(text) {
    const run = wordRun(machine, text);
    reading = { run, word: text, number: ++readings };
    steps = run.steps;
    controls.dataset.running = 'true';
    showReading();
    readSlice();
  }
  function readSlice() {
    if (reading === null) return;
    const until = performance.now() + SLICE_MS;
    if (!reading.run.advance(() => performance.now() < until)) {
      if (performance.now() - progressShown > PROGRESS_MS) showProgress();
      nextSlice.port2.postMessage(reading.number);
      return;
    }
    stopReading();
    show();
  }
  nextSlice.port1.onmessage = ({ data }) => {
    // A slice asked for by a run since given up is not read.
    if (reading?.number === data) readSlice();
  };

  function take(event) {
    if (!page.simulating || reading !== null || statesNow().length === 0) return;
    steps.push(stepAfter(machine, statesNow(), event));
    show();
  }

  function setSimulating(on) {
    if (on) readMachine();
    stopReading();
    page.simulating = on && machine !== null;
    toggle.setAttribute('aria-pressed', String(page.simulating));
    steps = page.simulating ? [{ event: null, states: startStates(machine) }] : [];
    show();
  }

  toggle.addEventListener('click', () => setSimulating(!page.simulating));

  back.addEventListener('click', () => {
    if (reading !== null) return;
    if (steps.length > 1) steps.pop();
    show();
  });

  word.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !page.simulating) return;
    event.preventDefault();
    readWord(word.value);
  });

  copyTrace.addEventListener('click', async () => {
    if (reading !== null || steps.length <= 1) return;
    let text;
    try {
      text = traceText(machine, steps);
    } catch (failure) {
      // A string longer than the engine holds.
      if (!(failure instanceof RangeError)) throw failure;
      page.say(`The trace of ${formatCount(steps.length - 1)} steps is too long to copy.`);
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
      page.say(`Copied the trace of ${formatCount(steps.length - 1)} `
               + `${steps.length === 2 ? 'step' : 'steps'}.`);
    } catch (failure) {
      page.say(`Could not copy: ${failure?.message ?? failure}`);
    }
  });

  // A click on a transition leaving a current state, on its line or its label, takes its event.
  const context = document.createElement('canvas').getContext('2d');
  page.diagram.addEventListener('click', (event) => {
    if (!page.simulating || page.dragging || machine === null || reading !== null) return;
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
