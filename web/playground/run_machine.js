// The page's runs, made by the library in a Worker of their own so that a long word never holds
// the page's thread. One run is asked for at a time: asking for another while one is being made
// gives that one up (its Worker is ended and a new one started), so an edit or a new word never
// waits for a run nobody will see.
//
// Nothing here decides what a run does; the windows below say only which of its steps to ask for.

// The steps the trace lists before the current place, and how many more a window holds on each
// side of them, so that stepping asks the library again only every so many steps.
export const TRACE_ROWS = 50;
export const MARGIN = 64;

// The window of steps to ask for to show the place after `position` symbols: the rows before it
// and a margin on each side.
export function windowFor(position) {
  const firstStep = Math.max(0, position - TRACE_ROWS - MARGIN);
  return { firstStep, stepCount: position - firstStep + MARGIN };
}

// Whether `run` (a run with a window of steps) holds what the place after `position` symbols
// shows: the steps of its trace rows, the last of them the step just taken.
export function holds(run, position) {
  if (position === 0) return true;
  const first = Math.max(0, position - TRACE_ROWS);
  return run.firstStep <= first && position <= run.firstStep + run.steps.length;
}

// The steps of `run` from number `from` to `to` (not included), as far as its window holds them.
export function stepsOf(run, from, to) {
  return run.steps.slice(Math.max(0, from - run.firstStep), Math.max(0, to - run.firstStep));
}

export function createRunner(workerUrl) {
  let worker = null;
  let pending = null;
  let asked = 0;

  function started() {
    const made = new Worker(workerUrl, { type: 'module' });
    made.onmessage = ({ data }) => {
      if (pending?.id !== data.id) return;
      const { resolve } = pending;
      pending = null;
      resolve(data.result);
    };
    made.onerror = (event) => {
      event.preventDefault();
      if (pending === null) return;
      const { resolve } = pending;
      pending = null;
      resolve({ error: { kind: 'worker', message: event.message || 'The run could not be made' } });
    };
    return made;
  }

  // Gives up the run being made, if any: it resolves to null.
  function cancel() {
    if (pending === null) return;
    worker.terminate();
    worker = null;
    const { resolve } = pending;
    pending = null;
    resolve(null);
  }

  // The library's run of `word` on the machine `text` with `options`, or null when given up.
  function run(text, word, options) {
    cancel();
    worker ??= started();
    return new Promise((resolve) => {
      pending = { id: ++asked, resolve };
      worker.postMessage({ id: pending.id, text, word, options });
    });
  }

  return { run, cancel, get busy() { return pending !== null; } };
}
