// Running the machine in the page: #simulate starts a run at the start state, the current
// states are marked in the picture (`qm-active` on their names, their circles drawn over), and
// a symbol is taken from #events, from a click on a transition leaving a current state, or a
// word at a time from #word. What a run does is the library's: each of these is a call of
// `quillmap.run` on the word read so far, and the page shows its result. The run reads the
// drawn machine and never changes the text.
//
// When the text changes during a run, the run goes on if the machine is the same one (only its
// layout or its text's spacing changed) and starts again at the start state otherwise.
//
// A typed word is run in one call of the library, after a frame that shows it running. The
// trace lists the last steps only, a screenful, and counts the others; "Copy trace" copies
// every step.

import { statesText, traceText } from './run_machine.js';

const SVG = 'http://www.w3.org/2000/svg';

// How near a click must be to a transition's line to take it, in screen pixels.
const REACH = 6;

// The most steps the trace lists: a screenful, whatever the run's length.
const TRACE_ROWS = 50;

// The longest word, in UTF-16 units, run without first showing that it runs: a few thousand
// symbols take the library well under a frame.
const SHORT_WORD = 1000;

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

  // The inspection the run is of, with what the page draws from its map.
  let drawnFrom = null;
  let key = null;
  let names = [];
  let pathData = '';
  // Each state's cell by name: a name in several cells is the last of them, as the map has it.
  let cellOf = new Map();
  // The transitions that are moves without input alone, as the analysis lists them.
  let silent = new Set();
  // The map's texts by their index among the root's children.
  let textAt = new Map();
  // The library's run of the word read so far, or its failure ({ error }) for a typed word.
  let run = null;
  // The word being read: { number }, or null.
  let reading = null;
  let readings = 0;

  const runOf = (text) => page.quillmap.run(drawnFrom.text, text);
  // The word read so far, as the machine's symbols: the library reads it back as the same.
  const wordSoFar = () => (run?.steps ?? []).map(({ symbol }) => symbol).join(' ');

  // Takes in the inspection shown, once for each: only during a run, so that a page that does
  // not run the machine pays nothing for it on each keystroke.
  function readMachine() {
    const inspection = page.inspection;
    if (inspection === drawnFrom || inspection === null) return;
    const sameMachine = machineKey(inspection.map) === key;
    const word = sameMachine && run?.error === undefined ? wordSoFar() : '';
    drawnFrom = inspection;
    key = machineKey(inspection.map);
    names = inspection.map.states.map(({ name }) => name);
    cellOf = new Map(names.map((name, k) => [name, k]));
    silent = new Set(inspection.analysis.nondeterminism
      .filter(({ symbol }) => symbol === '').flatMap(({ transitions }) => transitions));
    const begin = inspection.svg.indexOf(' d="') + 4;
    pathData = inspection.svg.slice(begin, inspection.svg.indexOf('"', begin));
    textAt = new Map(inspection.map.texts.map((text) => [text.index, text]));
    // The same machine is run again on the word so far, on its new cells; another one starts.
    if (reading === null) run = runOf(word);
  }

  const statesNow = () => (run === null || run.error !== undefined ? [] : run.active);
  const namesOf = (states) => statesText(names, states);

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
    if (!page.simulating || svg === null || drawnFrom === null) return;
    const { map } = drawnFrom;
    const states = statesNow();
    for (const k of states) {
      for (const index of map.states[k].texts) svg.children[index]?.classList.add('qm-active');
    }
    overlayPath('qm-leaving', leavingNow().map((t) => slice(map.transitions[t].path)).join(' '));
    overlayPath('qm-active', states.map((k) => slice(map.states[k].path)).join(' '));
  }

  // The transitions from the current states that read a symbol, by index: the ones a click
  // may take.
  function leavingNow() {
    const from = new Set(statesNow());
    const indices = [];
    drawnFrom.map.transitions.forEach((t, index) => {
      if (from.has(cellOf.get(t.type === 'self-arc' ? t.state : t.from)) && !silent.has(index)) indices.push(index);
    });
    return indices;
  }

  function show() {
    const running = page.simulating && drawnFrom !== null;
    controls.hidden = !running;
    if (running && reading !== null) {
      showReading();
      return;
    }
    if (running && run.error !== undefined) {
      showFailure();
    } else if (running) {
      const states = statesNow();
      verdict.textContent = run.verdict;
      verdict.dataset.verdict = run.verdict;
      current.textContent = states.length === 0 ? 'No state is left.' : `In ${namesOf(states)}.`;
      // The machine's symbols, while there is a state to read them in.
      const offered = states.length === 0 ? [] : drawnFrom.analysis.alphabet;
      events.replaceChildren(...offered.map((symbol) => {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = symbol;
        button.addEventListener('click', () => {
          take(symbol);
          // The buttons are made anew: keep the keyboard's place on this symbol, or go Back.
          const same = [...events.children].find((other) => other.textContent === symbol);
          (same ?? (back.disabled ? toggle : back)).focus();
        });
        return button;
      }));
      showTrace();
      back.disabled = run.steps.length === 0;
    }
    mark();
  }

  // A word that is not the machine's symbols: the library's message, and nothing run.
  function showFailure() {
    verdict.textContent = '';
    delete verdict.dataset.verdict;
    current.textContent = `${run.error.message}.`;
    events.replaceChildren();
    trace.replaceChildren();
    earlier.hidden = true;
    back.disabled = true;
    copyTrace.disabled = true;
  }

  // The last steps, numbered as steps of the run, with the count of those before them.
  function showTrace() {
    const { steps } = run;
    const first = Math.max(0, steps.length - TRACE_ROWS);
    trace.start = first + 1;
    trace.replaceChildren(...steps.slice(first).map(({ symbol, after }) => {
      const item = document.createElement('li');
      item.textContent = `${symbol} → ${namesOf(after)}`;
      return item;
    }));
    earlier.hidden = first === 0;
    earlier.textContent = first === 0 ? ''
      : `… ${formatCount(first)} earlier ${first === 1 ? 'step' : 'steps'}, in the copied trace`;
    copyTrace.disabled = steps.length === 0;
    trace.scrollTop = trace.scrollHeight;
  }

  // While a word is read: nothing to take, undo or copy until it is done.
  function showReading() {
    verdict.textContent = 'running';
    verdict.dataset.verdict = 'running';
    current.textContent = 'Reading the word.';
    events.replaceChildren();
    trace.replaceChildren();
    earlier.hidden = true;
    back.disabled = true;
    copyTrace.disabled = true;
    clearMarks();
  }

  function stopReading() {
    reading = null;
    delete controls.dataset.running;
  }

  // Runs `text` from the start. The call holds the page's thread for as long as the library
  // takes, so for a long word the page first shows that it runs: after the next frame is
  // painted. A short one is read at once, with no flash of "running".
  const afterPaint = new MessageChannel();
  function readWord(text) {
    if (text.length <= SHORT_WORD) {
      stopReading();
      run = runOf(text);
      show();
      return;
    }
    reading = { number: ++readings, word: text };
    controls.dataset.running = 'true';
    showReading();
    const { number } = reading;
    requestAnimationFrame(() => afterPaint.port2.postMessage(number));
  }
  afterPaint.port1.onmessage = ({ data }) => {
    // A run asked for and since given up is not made.
    if (reading?.number !== data) return;
    run = runOf(reading.word);
    stopReading();
    show();
  };

  // The run of the word so far and `symbol`.
  const runWith = (symbol) => runOf(`${wordSoFar()} ${symbol}`);

  function take(symbol) {
    if (!page.simulating || reading !== null || statesNow().length === 0) return;
    run = runWith(symbol);
    show();
  }

  function setSimulating(on) {
    if (on) readMachine();
    stopReading();
    page.simulating = on && drawnFrom !== null;
    toggle.setAttribute('aria-pressed', String(page.simulating));
    run = page.simulating ? runOf('') : null;
    show();
  }

  toggle.addEventListener('click', () => setSimulating(!page.simulating));

  back.addEventListener('click', () => {
    if (reading !== null || run === null || run.error !== undefined) return;
    if (run.steps.length > 0) run = runOf(run.steps.slice(0, -1).map(({ symbol }) => symbol).join(' '));
    show();
  });

  word.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || !page.simulating) return;
    event.preventDefault();
    readWord(word.value);
  });

  copyTrace.addEventListener('click', async () => {
    if (reading !== null || run === null || run.error !== undefined || run.steps.length === 0) return;
    const count = run.steps.length;
    let text;
    try {
      text = traceText(names, run);
    } catch (failure) {
      // A string longer than the engine holds.
      if (!(failure instanceof RangeError)) throw failure;
      page.say(`The trace of ${formatCount(count)} steps is too long to copy.`);
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
      page.say(`Copied the trace of ${formatCount(count)} ${count === 1 ? 'step' : 'steps'}.`);
    } catch (failure) {
      page.say(`Could not copy: ${failure?.message ?? failure}`);
    }
  });

  // A click on a transition leaving a current state, on its line or its label, takes the first
  // of the machine's symbols whose step the library makes through it.
  const context = document.createElement('canvas').getContext('2d');
  page.diagram.addEventListener('click', (event) => {
    if (!page.simulating || page.dragging || drawnFrom === null || reading !== null) return;
    const svg = page.shownSvg();
    const matrix = svg?.getScreenCTM();
    if (!matrix) return;
    const at = new DOMPoint(event.clientX, event.clientY).matrixTransform(matrix.inverse());
    const reach = REACH / Math.hypot(matrix.a, matrix.b);
    const { map } = drawnFrom;
    const leaving = leavingNow();
    const onLabel = leaving.find((t) => map.transitions[t].texts.some((index) => {
      const { box } = textAt.get(index);
      return at.x >= box.minX - reach && at.x <= box.maxX + reach
        && at.y >= box.minY - reach && at.y <= box.maxY + reach;
    }));
    context.lineWidth = 2 * reach;
    const hit = onLabel ?? leaving.find((t) => context.isPointInStroke(
      new Path2D(slice(map.transitions[t].path)), at.x, at.y));
    if (hit === undefined || statesNow().length === 0) return;
    for (const symbol of drawnFrom.analysis.alphabet) {
      const next = runWith(symbol);
      if (next.steps?.at(-1)?.taken.includes(hit)) {
        run = next;
        show();
        return;
      }
    }
  });

  page.onDrawn(() => {
    toggle.disabled = page.inspection === null;
    if (!page.simulating) return;
    readMachine();
    show();
  });
  toggle.disabled = page.inspection === null;
}
