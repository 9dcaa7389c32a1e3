// The playground: the machine's JSON on the left, the document quillmap draws from it on the
// right, drawn again on the next animation frame after each edit. The package sits one folder
// up (build/wasm/package/), and the examples were written beside this file by the build.
//
// The page's parts (linking the picture and the text, editing in the picture, running the
// machine) are modules handed the `page` object below: the editor, the diagram, the last
// inspection, and the one way to change the text.

import { createQuillmap } from '../quillmap.js';
import { inlineSvg } from '../markdown.js';
import { examples } from './examples.js';
import { attachPictureEditing } from './picture_editing.js';
import { createModel } from './model.js';
import { attachView } from './view.js';
import { attachLinking } from './linking.js';
import { attachSimulation } from './simulation.js';
import { attachAnalysisLine } from './analysis_line.js';
import { attachTestTable } from './test_table.js';
import { showDocument } from './shown_document.js';
import { withEdits } from './text_edits.js';
import { faultExcerpt, faultHeading, faultPlace } from './fault_text.js';

const DEFAULT_EXAMPLE = 'worker.json';

const spec = document.getElementById('spec');
const lines = document.getElementById('lines');
const numbers = document.getElementById('line-numbers');
const picker = document.getElementById('examples');
const diagram = document.getElementById('diagram');
const error = document.getElementById('error');
const excerpt = document.getElementById('error-excerpt');
const status = document.getElementById('status');
const linkWarning = document.getElementById('link-warning');
const fitToggle = document.getElementById('fit');

const quillmap = await createQuillmap();

// Why the picture made no edit of a text that draws: the library found none to make.
const CANNOT_EDIT = 'The picture cannot make this change to the text as it stands. Edit the text itself.';

// A number as the page's messages write it: 2,000,000.
const formatCount = (n) => n.toLocaleString('en-US');

// The last document drawn, with its view box widened over everything drawn while "Whole
// picture" is on (as it starts), exactly as the program writes it while it is off, and the text
// it came from. The downloads and the copy are of this document: they hold what is shown.
let drawn = null;
let drawnFrom = null;
// The shown document as showDocument split it, to tell what the next one changes.
let shownDocument = null;

// What the page's parts share. The text, its reading, the choice, the mode and the history are
// the model's (model.js); `page` gives them to the page's parts.
const model = createModel();
const drawnListeners = [];
const selectedListeners = [];
// The chosen part's place in the map as last told to `onSelected`, to tell only of changes.
let toldSelected = null;
// The drag just ended: the click that ends it chooses nothing.
let dragEnded = false;
const page = {
  spec,
  diagram,
  quillmap,
  model,
  // The inspection of the text last drawn: { text, svg, map, warnings, analysis, tests,
  // testProblems }, or null before the first drawing. It stays while the text fails to read
  // (the diagram is then stale).
  get inspection() {
    return model.inspection;
  },
  // Why the text last read gives no diagram ({ text, error } with the error as inspect gives
  // it, its span included), or null when it drew.
  get failure() {
    return model.failure;
  },
  // `listener(page)` is called after each reading of a changed text, drawn or failed.
  onDrawn(listener) {
    drawnListeners.push(listener);
  },
  // The shown document's root element, or null.
  shownSvg() {
    return diagram.querySelector(':scope > svg');
  },
  // Replaces the stretches [begin, end) of the editor's text (UTF-16 offsets into its current
  // value, not overlapping) as one step of the text's history, and draws again; `choose` is the
  // part to choose once drawn (by default the choice is found again).
  edit(edits, { choose } = {}) {
    if (edits.length === 0) return;
    const next = withEdits(spec.value, edits);
    model.edited(next, choose === undefined ? model.chosen : choose);
    showText(next);
  },
  // Undo and redo of the text: the text and the choice of the step before or after, or a word
  // in the status line when there is none.
  undo: () => goBack(model.undo(), 'Nothing to undo.'),
  redo: () => goBack(model.redo(), 'Nothing to redo.'),
  // Selects a span of the text (as inspect gives spans) and scrolls it into view; the editor
  // takes the focus unless `focus` is false (a part chosen in the picture keeps the keys there,
  // so that Delete acts on the part and not on the selected text).
  select(span, { focus = true } = {}) {
    if (!span) return;
    if (focus) spec.focus();
    spec.setSelectionRange(span.begin, span.end);
    scrollToLine(span.line);
  },
  requestDraw: () => requestDraw(),
  // Puts `text` in the page's status line: what an action did, or why it could not be done.
  say: (text) => say(text),
  // Says why an edit asked of the picture or of a warning's fix was not made, for a text that
  // draws but that the page's reading of it for edits does not follow.
  cannotEdit: () => say(CANNOT_EDIT),
  // The part chosen in the picture or the text, as its place in the map ({ kind: 'state' |
  // 'transition', index } or { kind: 'start' }), or null; the model keeps it by identity.
  // `listener(page)` hears of each change.
  get selected() {
    return model.found;
  },
  setSelected(item) {
    const now = model.found;
    const same = item === now || (item !== null && now !== null && item.kind === now.kind && item.index === now.index);
    if (!same) model.chooseAt(item);
  },
  onSelected(listener) {
    selectedListeners.push(listener);
  },
  // True while a run of the machine is shown: a click in the picture then takes a transition
  // instead of choosing a part. The run sets it, which takes the model into its running mode
  // and out of it again.
  get simulating() {
    return model.mode === 'running';
  },
  set simulating(on) {
    if (on && model.mode !== 'idle' && model.mode !== 'running') model.fire('cancel');
    model.fire(on ? 'run' : 'stop');
  },
  // True while the pointer drags something in the picture, and until the click that ends it,
  // which chooses nothing.
  get dragging() {
    return model.mode === 'dragging' || model.mode === 'drawing' || dragEnded;
  },
  // Called as a drag ends, so that its click is not taken for a choice.
  dragDone() {
    dragEnded = true;
    setTimeout(() => {
      dragEnded = false;
    });
  },
  // The one element drawn over the shown document, the last child of its root so that the
  // map's text indices still count the document's own children: each part of the page puts its
  // highlights there (paths built from the map's runs of the path data) with classes of its own.
  overlay() {
    const svg = page.shownSvg();
    if (svg === null) return null;
    let layer = svg.querySelector(':scope > g[data-qm-overlay]');
    if (layer === null) {
      layer = document.createElementNS('http://www.w3.org/2000/svg', 'g');
      layer.setAttribute('data-qm-overlay', '');
    }
    if (layer !== svg.lastElementChild) svg.append(layer);
    return layer;
  },
};

// ---------------------------------------------------------------------------------------------
// Line numbers beside the editor, one of which is marked when the reader names it. Only the
// lines in view have a number element, so a text of a million lines costs a screen's worth.
// ---------------------------------------------------------------------------------------------
let lineCount = 1;
let markedLine = null;

function countLines(text) {
  let count = 1;
  for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) ++count;
  return count;
}

// The editor's line height and top padding, read again only when it is resized: reading them
// from its style on every keystroke would have the browser work out the page's style anew.
let editorMetrics = null;
function metrics() {
  if (editorMetrics === null) {
    const style = getComputedStyle(spec);
    editorMetrics = { height: parseFloat(style.lineHeight) || 18, padding: parseFloat(style.paddingTop) || 0 };
  }
  return editorMetrics;
}

const lineHeight = () => metrics().height;

// What the numbers show: the first and last line in view, the marked line and the offset.
let painted = null;

// Numbers the lines in view, from the editor's scroll position: the editor does not wrap, so
// line n starts (n - 1) line heights below its top padding, which the numbers' column shares.
// The elements are touched only when what is in view changed, as it has not for most keys.
function paintLineNumbers() {
  const { height, padding } = metrics();
  const scrollTop = spec.scrollTop;
  const top = scrollTop - padding;
  const first = Math.max(1, Math.min(lineCount, Math.floor(top / height) + 1));
  const last = Math.max(first, Math.min(lineCount, Math.ceil((top + spec.clientHeight) / height)));
  const now = { first, last, markedLine, offset: (first - 1) * height - scrollTop };
  if (painted !== null && Object.keys(now).every((key) => now[key] === painted[key])) return;
  painted = now;
  const shown = last - first + 1;
  while (numbers.childElementCount > shown) numbers.lastElementChild.remove();
  while (numbers.childElementCount < shown) numbers.append(document.createElement('span'));
  let number = numbers.firstElementChild;
  for (let n = first; n <= last; ++n, number = number.nextElementSibling) {
    const written = String(n);
    if (number.textContent !== written) number.textContent = written;
    number.classList.toggle('error-line', n === markedLine);
  }
  numbers.style.transform = `translateY(${now.offset}px)`;
}

function showLineNumbers(text) {
  const count = countLines(text);
  if (count !== lineCount) {
    lineCount = count;
    // As wide as the longest number, not just the ones in view, so it keeps still as one scrolls.
    lines.style.minWidth = `max(2.5em, ${String(count).length}ch)`;
  }
  paintLineNumbers();
}

function markLine(line) {
  if (line === markedLine) return;
  markedLine = line;
  paintLineNumbers();
}

// Scrolls the editor so that `line` (counted from 1) is in view, without moving the caret.
function scrollToLine(line) {
  const height = lineHeight();
  const top = (line - 1) * height;
  if (top < spec.scrollTop || top + height > spec.scrollTop + spec.clientHeight) {
    spec.scrollTop = Math.max(0, top - spec.clientHeight / 2);
  }
  paintLineNumbers();
}

// ---------------------------------------------------------------------------------------------
// Drawing: at most one render per animation frame, and none while one runs.
// ---------------------------------------------------------------------------------------------
let frameRequested = false;
let rendering = false;

// The largest machine the page draws, in bytes of UTF-8, and so the largest it reads from a
// link. Drawing takes up to a second and a half a MiB in Chromium (the render, the document put
// in the page and laid out), all of it on the page's one thread: 2 MiB is a machine of some
// 13,000 states, drawn in under three seconds, where 64 MiB takes the tab down.
const MAX_MACHINE_BYTES = 2 * 1024 * 1024;
const TOO_LARGE = 'larger than 2 MiB, the most the playground draws';

// Whether the text's UTF-8 is longer than the bound, counted without encoding it; a lone
// surrogate counts as the three bytes it is written as.
function overMachineBound(text) {
  if (text.length > MAX_MACHINE_BYTES) return true;
  if (text.length * 3 <= MAX_MACHINE_BYTES) return false;
  let bytes = 0;
  for (let i = 0; i < text.length && bytes <= MAX_MACHINE_BYTES; ++i) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 4;
      ++i;
    } else bytes += 3;
  }
  return bytes > MAX_MACHINE_BYTES;
}

// The grid of a machine with no state, which reads but does not draw, or null for any other
// failure: the library adds a first state to it, and the machine so made draws with that one
// state. Its grid is where the page's first state goes.
function blankGrid(text) {
  if (overMachineBound(text)) return null;
  const edits = quillmap.edit(text, { kind: 'add-state', cell: { row: 0, column: 0 }, name: 'q' });
  if (edits.length === 0) return null;
  const drawnOnce = quillmap.inspect(withEdits(text, edits), { fit: fitToggle.checked });
  return drawnOnce.map?.states.length === 1 ? drawnOnce.map.grid : null;
}

// The diagram's panel is named and described for a reader as the copied figure is (its name and
// description, written when the page is idle); the document's root inside it is hidden from
// readers, which would otherwise read its texts one after another as the image's name.
function hideShownRoot() {
  const root = page.shownSvg();
  if (root !== null && root.getAttribute('aria-hidden') !== 'true') root.setAttribute('aria-hidden', 'true');
}

function draw() {
  frameRequested = false;
  if (rendering) return;
  rendering = true;
  const started = performance.now();
  try {
    const text = spec.value;
    showLineNumbers(text);
    if (text === drawnFrom) return;
    drawnFrom = text;
    const result = overMachineBound(text)
        ? { error: { message: `The machine is ${TOO_LARGE}.`, reason: `The machine is ${TOO_LARGE}.`,
                     line: null, column: null, where: null, span: null } }
        : quillmap.inspect(text, { fit: fitToggle.checked });
    if (result.svg !== undefined) {
      drawn = result.svg;
      shownDocument = showDocument(diagram, result.svg, shownDocument);
      hideShownRoot();
      diagram.classList.remove('stale');
      error.textContent = '';
      excerpt.textContent = '';
      markLine(null);
      model.read({ inspection: { text, svg: result.svg, map: result.map, warnings: result.warnings,
                                 analysis: result.analysis, tests: result.tests,
                                 testProblems: result.testProblems } });
    } else {
      model.read({ failure: { text, error: result.error }, blank: blankGrid(text) });
      // The message quotes names from the input, so it goes in as text only. The last good
      // diagram stays, dimmed. The fault's span may stand a line before the place the reader
      // stopped at: the heading, the excerpt and the marked line show the span.
      const line = faultPlace(result.error)?.line ?? null;
      error.textContent = faultHeading(result.error);
      diagram.classList.toggle('stale', drawn !== null);
      excerpt.textContent = faultExcerpt(text, result.error);
      markLine(line);
      if (line !== null) scrollToLine(line);
    }
    saveToFragment(text);
    for (const listener of drawnListeners) listener(page);
    tellSelected();
    diagram.dispatchEvent(new CustomEvent('quillmap:drawn', {
      detail: { ok: result.svg !== undefined, ms: performance.now() - started },
    }));
  } finally {
    rendering = false;
  }
}

function requestDraw() {
  // The fragment is behind the text until the draw that follows saves it.
  document.documentElement.dataset.fragment = 'pending';
  if (frameRequested) return;
  frameRequested = true;
  requestAnimationFrame(draw);
}

// ---------------------------------------------------------------------------------------------
// The text's history: typing in the editor, the picture's edits, undo and redo are steps of the
// model's; the editor's own undo is not used, so that one undo takes back one action wherever
// it was made.
// ---------------------------------------------------------------------------------------------

// Puts `text` in the editor, replacing only the stretch that differs, and draws it.
function showText(text) {
  const old = spec.value;
  let begin = 0;
  const most = Math.min(old.length, text.length);
  while (begin < most && old.charCodeAt(begin) === text.charCodeAt(begin)) ++begin;
  let end = 0;
  while (end < most - begin && old.charCodeAt(old.length - 1 - end) === text.charCodeAt(text.length - 1 - end)) ++end;
  spec.setRangeText(text.slice(begin, text.length - end), begin, old.length - end, 'end');
  requestDraw();
}

function goBack(step, nothing) {
  if (step === null) {
    say(nothing);
    return false;
  }
  showText(step.text);
  tellSelected();
  return true;
}

// Tells the choice's listeners when the chosen part's place in the map changed.
function tellSelected() {
  const now = model.found;
  const same = now === toldSelected || (now !== null && toldSelected !== null
    && now.kind === toldSelected.kind && now.index === toldSelected.index);
  toldSelected = now;
  if (!same) for (const listener of selectedListeners) listener(page);
}
model.on('change', tellSelected);

spec.addEventListener('input', () => {
  if (spec.value !== model.text) model.typed(spec.value);
  requestDraw();
});
const UNDO_KEYS = { z: 'undo', Z: 'redo', y: 'redo', Y: 'redo' };
spec.addEventListener('keydown', (event) => {
  const which = (event.ctrlKey || event.metaKey) && !event.altKey ? UNDO_KEYS[event.key] : undefined;
  if (which === undefined) return;
  event.preventDefault();
  page[event.key === 'Z' || event.shiftKey ? 'redo' : which]();
});
// Undo from the editor's menu.
spec.addEventListener('beforeinput', (event) => {
  if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') return;
  event.preventDefault();
  page[event.inputType === 'historyUndo' ? 'undo' : 'redo']();
});
fitToggle.addEventListener('change', () => {
  drawnFrom = null;
  requestDraw();
});
spec.addEventListener('scroll', paintLineNumbers);
new ResizeObserver(() => {
  editorMetrics = null;
  painted = null;
  paintLineNumbers();
}).observe(spec);

// ---------------------------------------------------------------------------------------------
// The text in the URL's fragment, so that a link draws the same diagram: #m= and the text's
// UTF-8 bytes, deflated and in base64url. Written a moment after the last edit.
// ---------------------------------------------------------------------------------------------
const FRAGMENT = '#m=';

// After the text, the link keeps "Whole picture" (`&whole=0` when it is off) and the example the
// text came from (`&example=NAME`).
function linkSettings() {
  return (fitToggle.checked ? '' : '&whole=0')
    + (picker.value ? `&example=${encodeURIComponent(picker.value)}` : '');
}

let linkedExample = null;
function readLinkSettings(settings) {
  for (const setting of settings) {
    const [name, value = ''] = setting.split('=');
    if (name === 'whole') fitToggle.checked = value !== '0';
    if (name === 'example') linkedExample = decodeURIComponent(value);
  }
}

// The last text is kept in the browser, and offered when the page opens without a link.
const KEPT = 'quillmap-playground-text';
function keepText(text) {
  try {
    localStorage.setItem(KEPT, text);
  } catch {
    // Storage full or refused: the link keeps the text still.
  }
}

function offerKeptText() {
  let kept = null;
  try {
    kept = localStorage.getItem(KEPT);
  } catch {
    return;
  }
  if (kept === null || kept === spec.value || Object.values(examples).includes(kept)) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'restore-kept';
  button.textContent = 'Open the machine from last time';
  button.addEventListener('click', () => {
    picker.value = '';
    setText(kept, { step: true });
    button.remove();
  });
  status.replaceChildren(button);
}
let fragmentTimer = 0;

// Chromium opens a link of up to 2 MiB (2,097,152 characters) and refuses a longer one, though
// the page can write a longer one to the address bar. Past this bound the link is not written.
const MAX_LINK_LENGTH = 2_000_000;

// The most lines the page puts in the editor from a link. The editor lays out every line of its
// text whatever is in view, some 13 microseconds a line in Chromium: a link of a million line
// feeds, 1.3 KB, would hold the page for a dozen seconds.
const MAX_LINK_LINES = 100_000;

// A link's machine is inflated a slice at a time, so that one over the bounds is given up within
// a MiB of them (deflate packs at most 1,032 bytes into one), whatever the rest would inflate to.
const INFLATE_SLICE = 1024;

class LinkRefused extends Error {}

// Lines as the editor counts them: CR, LF and CRLF each end one.
function countLineEnds(bytes, afterCR) {
  let ends = 0;
  for (const byte of bytes) {
    if (byte === 0x0a && !afterCR) ++ends;
    if (byte === 0x0d) ++ends;
    afterCR = byte === 0x0d;
  }
  return ends;
}

async function packText(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
}

async function unpackText(packed) {
  const binary = atob(packed.replaceAll('-', '+').replaceAll('_', '/'));
  const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
  const inflate = new DecompressionStream('deflate-raw');
  const writer = inflate.writable.getWriter();
  const feeding = (async () => {
    for (let at = 0; at < bytes.length; at += INFLATE_SLICE) {
      await writer.write(bytes.subarray(at, at + INFLATE_SLICE));
    }
    await writer.close();
  })();
  feeding.catch(() => {});  // a failure shows again on the reading side
  const reader = inflate.readable.getReader();
  const chunks = [];
  let size = 0;
  let lineCount = 1;
  let afterCR = false;
  for (let read = await reader.read(); !read.done; read = await reader.read()) {
    lineCount += countLineEnds(read.value, afterCR);
    if (read.value.length > 0) afterCR = read.value.at(-1) === 0x0d;
    size += read.value.length;
    const refusal = size > MAX_MACHINE_BYTES ? TOO_LARGE
      : lineCount > MAX_LINK_LINES
        ? `longer than ${formatCount(MAX_LINK_LINES)} lines, the most the playground's editor `
          + 'takes'
        : null;
    if (refusal !== null) {
      await reader.cancel();
      throw new LinkRefused(refusal);
    }
    chunks.push(read.value);
  }
  await feeding;
  return new Blob(chunks).text();
}

let fragmentText = null;

function saveToFragment(text) {
  clearTimeout(fragmentTimer);
  fragmentTimer = setTimeout(async () => {
    const packed = overMachineBound(text) ? null : await packText(text);
    if (spec.value !== text) return;
    const page = location.href.split('#', 1)[0];
    const link = packed === null ? null : page + FRAGMENT + packed + linkSettings();
    fragmentText = text;
    keepText(text);
    if (link !== null && link.length <= MAX_LINK_LENGTH) {
      history.replaceState(null, '', link);
      linkWarning.textContent = '';
      document.documentElement.dataset.fragment = 'saved';
      return;
    }
    // The link to an earlier text would be wrong, and one that cannot be opened is no link, so
    // the address bar is left without one. A machine too large to draw says so already.
    history.replaceState(null, '', page);
    linkWarning.textContent = link === null ? ''
      : `The link to this machine would be ${formatCount(link.length)} characters long, more `
        + `than a browser is sure to open (${formatCount(MAX_LINK_LENGTH)}), so the address bar `
        + 'holds none: save the machine\'s text to keep it.';
    document.documentElement.dataset.fragment = 'none';
  }, 200);
}

// The link's text, or null (with the reason in the status line) when there is none to draw.
async function textFromFragment(instead) {
  if (!location.hash.startsWith(FRAGMENT)) return null;
  try {
    const [packed, ...settings] = location.hash.slice(FRAGMENT.length).split('&');
    readLinkSettings(settings);
    return await unpackText(packed);
  } catch (failure) {
    status.textContent = failure instanceof LinkRefused
      ? `The link's machine is ${failure.message}; ${instead}.`
      : `The link's machine could not be read; ${instead}.`;
    return null;
  }
}

window.addEventListener('hashchange', async () => {
  const text = await textFromFragment('keeping the machine in the editor');
  if (text !== null && text !== fragmentText) setText(text);
});

// ---------------------------------------------------------------------------------------------
// Examples, downloads and the clipboard.
// ---------------------------------------------------------------------------------------------
// A text of the page's own choosing: the first, or an example chosen (a step that undo takes
// back), or a link's (the history starts from it).
function setText(text, { step = false } = {}) {
  if (step) model.edited(text, null);
  else model.reset(text);
  spec.value = text;
  spec.scrollTop = 0;
  requestDraw();
}

for (const name of Object.keys(examples)) {
  const option = document.createElement('option');
  option.value = name;
  option.textContent = name;
  picker.append(option);
}
picker.addEventListener('change', () => setText(examples[picker.value], { step: true }));

function offer(blob, filename) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = filename;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

function fileName(extension) {
  const first = page.inspection?.text === spec.value ? page.inspection.map.states[0]?.name : undefined;
  const named = first?.replace(/[^\p{L}\p{N}_-]+/gu, '-').replace(/^-+|-+$/g, '');
  const base = picker.value ? picker.value.replace(/\.json$/, '') : named || 'machine';
  return `${base}.${extension}`;
}

function say(text) {
  status.textContent = text;
}

document.getElementById('download-svg').addEventListener('click', () => {
  if (drawn === null) return say('Nothing drawn yet.');
  offer(new Blob([quillmap.standalone(drawn)], { type: 'image/svg+xml' }), fileName('svg'));
});

// The diagram on a canvas at two pixels per unit, over white.
//
// Chromium draws on a canvas of up to 65,535 pixels a side and 268,435,456 (16,384 squared) in
// all; a larger one stays blank and gives no picture. A browser with smaller bounds is found out
// on the canvas itself: its last pixel, painted, does not read back.
const MAX_CANVAS_SIDE = 65_535;
const MAX_CANVAS_AREA = 268_435_456;

function tooLargeForPng(width, height, more) {
  return `The PNG would be ${formatCount(width)} × ${formatCount(height)} pixels, more than `
    + `the browser draws${more}; download the SVG instead.`;
}

document.getElementById('download-png').addEventListener('click', async () => {
  if (drawn === null) return say('Nothing drawn yet.');
  const svg = drawn;
  const [, , width, height] = /^<svg viewBox="([^"]*)"/.exec(svg)[1].split(' ').map(Number);
  const pixels = { width: Math.round(width * 2), height: Math.round(height * 2) };
  if (Math.max(pixels.width, pixels.height) > MAX_CANVAS_SIDE
      || pixels.width * pixels.height > MAX_CANVAS_AREA) {
    const bounds = `at most ${formatCount(MAX_CANVAS_SIDE)} a side and `
      + `${formatCount(MAX_CANVAS_AREA)} in all`;
    return say(tooLargeForPng(pixels.width, pixels.height, ` (${bounds})`));
  }
  const canvas = document.createElement('canvas');
  let url = null;
  try {
    canvas.width = pixels.width;
    canvas.height = pixels.height;
    const context = canvas.getContext('2d');
    context?.fillRect(canvas.width - 1, canvas.height - 1, 1, 1);
    if (context?.getImageData(canvas.width - 1, canvas.height - 1, 1, 1).data[3] !== 255) {
      return say(tooLargeForPng(pixels.width, pixels.height, ''));
    }
    url = URL.createObjectURL(new Blob([quillmap.standalone(svg)], { type: 'image/svg+xml' }));
    const image = new Image();
    image.src = url;
    await image.decode();
    context.fillStyle = 'white';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(image, 0, 0, canvas.width, canvas.height);
    const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (png === null) return say(tooLargeForPng(pixels.width, pixels.height, ' as a PNG'));
    offer(png, fileName('png'));
  } catch (failure) {
    say(`The PNG could not be made: ${failure?.message ?? failure}`);
  } finally {
    if (url !== null) URL.revokeObjectURL(url);
    // The canvas's pixels go now, not when it is collected.
    canvas.width = 0;
    canvas.height = 0;
  }
});

document.getElementById('copy-inline').addEventListener('click', async () => {
  if (drawn === null) return say('Nothing drawn yet.');
  try {
    // Scoped to an id of its own and named for screen readers, so that it sits in any page.
    await navigator.clipboard.writeText(inlineSvg(drawn, page.inspection.map));
    say('Copied the inline document.');
  } catch (failure) {
    say(`Could not copy: ${failure?.message ?? failure}`);
  }
});

// The TikZ picture of the text as it is drawn (the whole picture when it is asked for), or why
// there is none: the library draws it from the same text.
function tikzPicture() {
  if (drawn === null) {
    say('Nothing drawn yet.');
    return null;
  }
  const made = quillmap.tikz(spec.value, { fit: fitToggle.checked });
  if (made.error) {
    say(`No TikZ picture: ${made.error.message}`);
    return null;
  }
  return made.tikz;
}

document.getElementById('download-tikz').addEventListener('click', () => {
  const picture = tikzPicture();
  if (picture !== null) offer(new Blob([picture], { type: 'application/x-tex' }), fileName('tex'));
});

document.getElementById('copy-tikz').addEventListener('click', async () => {
  const picture = tikzPicture();
  if (picture === null) return;
  try {
    await navigator.clipboard.writeText(picture);
    say('Copied the TikZ picture.');
  } catch (failure) {
    say(`Could not copy: ${failure?.message ?? failure}`);
  }
});

attachPictureEditing(page, attachView(page));

// ---------------------------------------------------------------------------------------------
// The first text: the link's, else the worked example.
// ---------------------------------------------------------------------------------------------
attachSimulation(page);
attachAnalysisLine(page);
attachTestTable(page, document.getElementById('test-table'));
attachLinking(page);
const linked = await textFromFragment('showing the example instead');
if (linked === null) picker.value = DEFAULT_EXAMPLE;
else if (linkedExample !== null && linkedExample in examples) picker.value = linkedExample;
else picker.value = Object.keys(examples).find((name) => examples[name] === linked) ?? '';
setText(linked ?? examples[DEFAULT_EXAMPLE]);
if (linked === null) offerKeptText();
document.documentElement.dataset.ready = 'true';
