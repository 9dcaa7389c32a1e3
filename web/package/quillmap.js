// quillmap in JavaScript: the program's own core, compiled to WebAssembly, rendering a machine
// to the very document the program writes. One ES module for Node.js 18+ and browsers alike:
// nothing Node-only is imported unless the module was loaded from a file.

import createQuillmapModule from './quillmap_module.js';

const VERSION = '@PROJECT_VERSION@';
// The module's outcomes past 0 (a document), in its own order.
const FAILURE_KINDS = ['specification', 'unknown-state', 'out-of-memory'];
const OUT_OF_MEMORY = Object.freeze({
  error: Object.freeze({
    kind: 'out-of-memory', message: 'Out of memory', reason: 'Out of memory', line: null,
    column: null, where: null,
  }),
});
// An inspection's failures carry a span, which this one has not.
const INSPECTION_OUT_OF_MEMORY = Object.freeze({
  error: Object.freeze({ ...OUT_OF_MEMORY.error, span: null }),
});

// The module's memory only grows, so an instance whose memory a render took past this size is
// let go after that render, and the next one starts afresh at the starting 16 MiB.
const RETAINED_MEMORY = 64 * 1024 * 1024;
// The most the module's memory may grow to: no input larger can be copied in. (The module's
// allocator takes a size as 32 bits, so a larger one would reach it cut short.)
const LARGEST_INPUT = 2 * 1024 * 1024 * 1024;

// The face every form made for a page draws its texts in: the standalone file (and so the PNG
// drawn from it) names it, and the playground's display gives its texts the same. These are the
// advances the map's text boxes, and so its warnings, are estimated from.
export const FONT_STACK = '"Times New Roman", "Liberation Serif", Tinos, Times, serif';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The .wasm bytes beside this file, and a random source where the platform has no global one.
async function moduleSource() {
  const url = new URL('./quillmap.wasm', import.meta.url);
  if (url.protocol === 'file:') {
    const [{ readFile }, { webcrypto }] =
        await Promise.all([import('node:fs/promises'), import('node:crypto')]);
    const options = {};
    if (typeof globalThis.crypto?.getRandomValues !== 'function') {
      options.getRandomValues = (bytes) => webcrypto.getRandomValues(bytes);
    }
    return { bytes: await readFile(url), options };
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`quillmap: ${url} could not be loaded (${response.status})`);
  return { bytes: new Uint8Array(await response.arrayBuffer()), options: {} };
}

// A new instance of the compiled module with its runtime started, made before this returns so
// that a render never waits for one: { module } or { failure }, the reason there is none (most
// often no memory for another instance).
function instantiate(compiled, options) {
  let failure = null;
  const module = {
    ...options,
    instantiateWasm(imports, receive) {
      try {
        const instance = new WebAssembly.Instance(compiled, imports);
        receive(instance, compiled);
        return instance.exports;
      } catch (error) {
        // The runtime then never starts; what went wrong is told by the caller, not logged.
        failure = error;
        return {};
      }
    },
  };
  try {
    createQuillmapModule(module);
  } catch (error) {
    failure ??= error;
    module.ready?.catch(() => {});  // rejected too, and answered here
  }
  if (failure === null && module.calledRun !== true) failure = new Error('the runtime did not start');
  return failure === null ? { module } : { failure };
}

const isHighSurrogate = (unit) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit) => unit >= 0xdc00 && unit <= 0xdfff;
const LONE_SURROGATE = /\p{Cs}/gu;
const wellFormed = typeof String.prototype.isWellFormed === 'function'
  ? (text) => text.isWellFormed()
  : (text) => !/\p{Cs}/u.test(text);

// A string is measured a slice at a time, into room of its own that stays small.
const MEASURED_UNITS = 1 << 16;
let measuring = null;

// The size of a string's WTF-8 bytes. TextEncoder writes a lone surrogate as U+FFFD, three
// bytes as its own form is, so the count is the same.
function wtf8Size(text) {
  measuring ??= new Uint8Array(3 * (MEASURED_UNITS + 1));
  let size = 0;
  for (let start = 0; start < text.length;) {
    let end = Math.min(start + MEASURED_UNITS, text.length);
    if (end < text.length && isHighSurrogate(text.charCodeAt(end - 1))) ++end;  // a pair whole
    size += encoder.encodeInto(text.slice(start, end), measuring).written;
    start = end;
  }
  return size;
}

// Writes a string's WTF-8 bytes into `target`, which has room for exactly them: its UTF-8,
// except that a lone surrogate is the three bytes of its code point, as UTF-8 would write it
// if it were a character, in place of the U+FFFD that TextEncoder would put there.
function writeWtf8(text, target) {
  if (wellFormed(text)) {
    encoder.encodeInto(text, target);
    return;
  }
  let offset = 0;
  let from = 0;
  for (const { index } of text.matchAll(LONE_SURROGATE)) {
    offset += encoder.encodeInto(text.slice(from, index), target.subarray(offset)).written;
    const unit = text.charCodeAt(index);
    target[offset] = 0xe0 | (unit >> 12);
    target[offset + 1] = 0x80 | ((unit >> 6) & 0x3f);
    target[offset + 2] = 0x80 | (unit & 0x3f);
    offset += 3;
    from = index + 1;
  }
  encoder.encodeInto(text.slice(from), target.subarray(offset));
}

// Copies the input into the module's memory: a string as its WTF-8 bytes, so a lone surrogate
// reaches the reader as the bytes it stands for and is refused as those bytes are in a file; a
// Uint8Array as it is. Returns the block's address and size, or null when the module has no
// room for it.
function copyIn(module, text) {
  if (typeof text === 'string') {
    // Most machines are ASCII and take one pass straight into place; the rest are measured
    // first.
    const room = Math.max(text.length, 1);
    let block = module._malloc(room);
    if (block === 0) return null;
    const { read, written } = encoder.encodeInto(text, module.HEAPU8.subarray(block, block + room));
    if (read === text.length) return { block, size: written };
    module._free(block);
    const size = wtf8Size(text);
    if (size >= LARGEST_INPUT) return null;
    block = module._malloc(size);
    if (block === 0) return null;
    writeWtf8(text, module.HEAPU8.subarray(block, block + size));
    return { block, size };
  }
  if (text.length >= LARGEST_INPUT) return null;
  const block = module._malloc(Math.max(text.length, 1));
  if (block === 0) return null;
  module.HEAPU8.set(text, block);
  return { block, size: text.length };
}

// The failure the module holds, whose message `shown` was decoded from `data`: its kind, the
// message, the message without the reader's place (`reason`, for a surface that shows the
// fault at its span), the reader's place, and for an unknown state the member that names it.
function failureIn(module, outcome, shown, data) {
  const line = module._quillmap_result_line();
  const column = module._quillmap_result_column();
  const reasonSize = module._quillmap_result_reason_size() >>> 0;
  const whereData = module._quillmap_result_where_data() >>> 0;
  const whereSize = module._quillmap_result_where_size() >>> 0;
  return {
    kind: FAILURE_KINDS[outcome - 1],
    message: shown,
    reason: decoder.decode(module.HEAPU8.subarray(data, data + reasonSize)),
    line: line === 0 ? null : line,
    column: line === 0 ? null : column,
    where: whereSize === 0 ? null : decoder.decode(module.HEAPU8.subarray(whereData, whereData + whereSize)),
  };
}

// One call of the module's `entry` on the text and the numbers after it, whose result comes
// back as `{ [name]: text }` or `{ error }`; the result it keeps is released before this returns.
function resultIn(module, text, name, entry, ...numbers) {
  const input = copyIn(module, text);
  if (input === null) return OUT_OF_MEMORY;
  const outcome = module[entry](input.block, input.size, ...numbers);
  module._free(input.block);
  try {
    const data = module._quillmap_result_data() >>> 0;
    const size = module._quillmap_result_size() >>> 0;
    let shown;
    try {
      shown = decoder.decode(module.HEAPU8.subarray(data, data + size));
    } catch {
      // Longer than a JavaScript string can be, or no memory for it.
      return OUT_OF_MEMORY;
    }
    if (outcome === 0) return { [name]: shown };
    return { error: failureIn(module, outcome, shown, data) };
  } finally {
    module._quillmap_release();
  }
}

function renderIn(module, text, { fit }) {
  return resultIn(module, text, 'svg', '_quillmap_render', fit ? 1 : 0);
}

function tikzIn(module, text, { fit, scale }) {
  return resultIn(module, text, 'tikz', '_quillmap_tikz', fit ? 1 : 0, scale);
}

function standaloneIn(module, svg) {
  return resultIn(module, svg, 'file', '_quillmap_standalone');
}

// For each of the sorted byte offsets into a string's WTF-8 bytes, the offsets of the same place
// in its UTF-16 code units, [before, after]: a unit below U+0080 is one byte, below U+0800 two,
// a surrogate pair four for its two units, and any other unit (a lone surrogate too) three. An
// offset inside a character's bytes lies after the character's start and before its end, so a
// span that begins or ends there still takes in the whole character.
function unitOffsets(text, byteOffsets) {
  const units = new Map();
  let byte = 0;
  let unit = 0;
  for (const target of byteOffsets) {
    let after = -1;
    while (byte < target && unit < text.length) {
      const code = text.charCodeAt(unit);
      let bytes = 3;
      let width = 1;
      if (code < 0x80) {
        bytes = 1;
      } else if (code < 0x800) {
        bytes = 2;
      } else if (isHighSurrogate(code) && unit + 1 < text.length
                 && isLowSurrogate(text.charCodeAt(unit + 1))) {
        bytes = 4;
        width = 2;
      }
      if (byte + bytes > target) {
        after = unit + width;
        break;
      }
      byte += bytes;
      unit += width;
    }
    units.set(target, [unit, after === -1 ? unit : after]);
  }
  return units;
}

// Makes the span of a string's failure count UTF-16 code units, as the string's indices do; line
// and column stay the reader's. (An inspection's parts count theirs as they are decoded.)
function countUnits(result, text) {
  if (result.error.span) countSpanUnits([result.error.span], text);
}

function countSpanUnits(spans, text) {
  if (spans.length === 0) return;
  const offsets = new Set();
  for (const span of spans) {
    offsets.add(span.begin);
    offsets.add(span.end);
  }
  const units = unitOffsets(text, [...offsets].sort((a, b) => a - b));
  for (const span of spans) {
    span.begin = units.get(span.begin)[0];
    span.end = units.get(span.end)[1];
  }
}

const TRANSITION_TYPES = ['straight', 'arc', 'self-arc'];

// Reads the module's details in the order the module writes them, from `start` on: numbers
// from a Float64Array, texts from one JSON array of strings. A reader given a list of `spans`
// adds each span and edit it makes to it.
function detailsReader(numbers, texts, start = 0) {
  let at = start;
  let text = 0;
  const reader = {
    spans: null,
    number: () => numbers[at++],
    flag: () => numbers[at++] !== 0,
    text: () => texts[text++],
    span() {
      const present = numbers[at] !== 0;
      const span = present
        ? { begin: numbers[at + 1], end: numbers[at + 2], line: numbers[at + 3], column: numbers[at + 4] }
        : null;
      at += 5;
      if (present) reader.spans?.push(span);
      return span;
    },
    indices() {
      const count = numbers[at++];
      const list = new Array(count);
      for (let i = 0; i < count; i++) list[i] = numbers[at++];
      return list;
    },
    point: () => ({ x: reader.number(), y: reader.number() }),
    box: () => ({ minX: reader.number(), minY: reader.number(), maxX: reader.number(), maxY: reader.number() }),
    path: () => ({ begin: reader.number(), end: reader.number() }),
  };
  return reader;
}

function readEdits(read) {
  const edits = new Array(read.number());
  for (let e = 0; e < edits.length; e++) {
    const begin = read.number();
    const end = read.number();
    edits[e] = { begin, end, text: read.text() };
  }
  // An edit's begin and end are places of the text, counted as a span's are.
  read.spans?.push(...edits);
  return edits;
}

// The parts of an inspection as the module writes them, each from where the table after the four
// counts says it begins among the numbers and in the texts' bytes; END is where what follows the
// inspection (a fix run's fixes) begins.
const [MAP, STATES, TRANSITIONS, TEXTS, WARNINGS, ANALYSIS, TESTS, TEST_PROBLEMS, END] =
  [0, 1, 2, 3, 4, 5, 6, 7, 8];
const PART_TABLE = 4;

// An inspection's details copied out of the module, to be decoded a part at a time as the
// result's members are first read. `units` is the text whose UTF-16 units the spans are to
// count, or null when they count bytes as the module does.
function inspectionSource(module, units) {
  const numbersData = module._quillmap_details_numbers() >>> 0;
  const count = module._quillmap_details_count() >>> 0;
  const textsData = module._quillmap_details_texts() >>> 0;
  const textsSize = module._quillmap_details_texts_size() >>> 0;
  return {
    numbers: new Float64Array(module.HEAPU8.buffer, numbersData, count).slice(),
    bytes: module.HEAPU8.slice(textsData, textsData + textsSize),
    units,
  };
}

// A reader of one part: its texts are the JSON array's elements in its stretch of the bytes (the
// last part's ends before the closing bracket). Where the spans are to count units, the reader
// gathers the spans it makes.
function partReader(source, part) {
  const { numbers, bytes } = source;
  const begin = numbers[PART_TABLE + 2 * part + 1];
  const end = part < END ? numbers[PART_TABLE + 2 * part + 3] : bytes.length - 1;
  let texts = [];
  if (begin < end) {
    const json = decoder.decode(bytes.subarray(begin, end));
    texts = JSON.parse(`[${json.charCodeAt(0) === 0x2c ? json.slice(1) : json}]`);
  }
  const read = detailsReader(numbers, texts, numbers[PART_TABLE + 2 * part]);
  if (source.units !== null) read.spans = [];
  return read;
}

// Defines `name` on `target` as a member decoded when first read, a plain value from then on.
function lazyMember(target, name, decode) {
  const settle = (value) => Reflect.defineProperty(target, name,
    { value, writable: true, enumerable: true, configurable: true });
  let made = null;
  Object.defineProperty(target, name, {
    enumerable: true,
    configurable: true,
    get() {
      made ??= { value: decode() };
      settle(made.value);
      return made.value;
    },
    set: settle,
  });
}

// Adds an inspection's map, warnings, analysis, tests and test problems to `result`, in that
// order: the map's lists and the members after it are decoded when first read, each from its own
// part, and the copied details are let go once every one has been.
function addInspection(result, source) {
  const counts = [...source.numbers.subarray(0, PART_TABLE)];
  let pending = 7;
  const part = (index, decode) => () => {
    const read = partReader(source, index);
    const made = decode(read);
    if (read.spans) countSpanUnits(read.spans, source.units);
    if (--pending === 0) source.numbers = source.bytes = null;
    return made;
  };
  const read = partReader(source, MAP);
  const viewBox = { x: read.number(), y: read.number(), width: read.number(), height: read.number() };
  const extent = read.box();
  const grid = { origin: read.point(), pitch: read.number(), radius: read.number() };
  const startSpan = read.span();
  const startPath = read.path();
  const start = { state: read.text(), span: startSpan, path: startPath, texts: read.indices() };
  if (read.spans) countSpanUnits(read.spans, source.units);
  const map = {};
  lazyMember(map, 'states', part(STATES, (states) => readStates(states, counts[0])));
  lazyMember(map, 'transitions', part(TRANSITIONS, (transitions) => readTransitions(transitions, counts[1])));
  map.start = start;
  lazyMember(map, 'texts', part(TEXTS, (texts) => readTexts(texts, counts[2])));
  map.viewBox = viewBox;
  map.extent = extent;
  map.grid = grid;
  result.map = map;
  lazyMember(result, 'warnings', part(WARNINGS, (warnings) => readWarnings(warnings, counts[3])));
  lazyMember(result, 'analysis', part(ANALYSIS, readAnalysis));
  lazyMember(result, 'tests', part(TESTS, readTests));
  lazyMember(result, 'testProblems', part(TEST_PROBLEMS, readTestProblems));
  return result;
}

function readStates(read, count) {
  const states = new Array(count);
  for (let i = 0; i < count; i++) {
    const row = read.number();
    const column = read.number();
    const centre = read.point();
    const radius = read.number();
    const accepting = read.flag();
    const isStart = read.flag();
    const span = read.span();
    const path = read.path();
    const texts = read.indices();
    states[i] = { name: read.text(), row, column, centre, radius, accepting, start: isStart, span, path, texts };
  }
  return states;
}

function readTransitions(read, count) {
  const transitions = new Array(count);
  for (let i = 0; i < count; i++) {
    const index = read.number();
    const type = TRANSITION_TYPES[read.number()];
    const span = read.span();
    const path = read.path();
    const extent = read.box();
    const texts = read.indices();
    transitions[i] = type === 'self-arc'
      ? { index, type, state: read.text(), label: read.text(), span, path, texts, extent }
      : { index, type, from: read.text(), to: read.text(), label: read.text(), span, path, texts, extent };
  }
  return transitions;
}

function readTexts(read, count) {
  const texts = new Array(count);
  for (let i = 0; i < count; i++) {
    texts[i] = { index: read.number(), anchor: read.point(), rotation: read.number(), box: read.box() };
  }
  return texts;
}

function readWarnings(read, count) {
  const warnings = new Array(count);
  for (let i = 0; i < count; i++) {
    const span = read.span();
    const states = read.indices();
    const transitions = read.indices();
    const kind = read.text();
    const message = read.text();
    const fixes = new Array(read.number());
    for (let f = 0; f < fixes.length; f++) fixes[f] = { title: read.text(), edits: readEdits(read) };
    warnings[i] = { kind, message, span, states, transitions, fixes };
  }
  return warnings;
}

function readTests(read) {
  const tests = new Array(read.number());
  for (let i = 0; i < tests.length; i++) {
    const expected = VERDICTS[read.number()];
    const verdict = VERDICTS[read.number()];
    const passed = read.flag();
    const span = read.span();
    const failed = read.flag();
    const word = read.text();
    const message = read.text();
    tests[i] = { word, expected, verdict, passed, message, span, error: failed ? readWordError(read, word) : null };
  }
  return tests;
}

function readTestProblems(read) {
  const testProblems = new Array(read.number());
  for (let i = 0; i < testProblems.length; i++) {
    const span = read.span();
    testProblems[i] = { message: read.text(), span };
  }
  return testProblems;
}

const VERDICTS = ['accepted', 'rejected', 'stuck'];

function readAnalysis(read) {
  const alphabet = new Array(read.number());
  for (let i = 0; i < alphabet.length; i++) alphabet[i] = read.text();
  const deterministic = read.flag();
  const nondeterminism = new Array(read.number());
  for (let i = 0; i < nondeterminism.length; i++) {
    const state = read.number();
    const transitions = read.indices();
    nondeterminism[i] = { state, symbol: read.text(), transitions };
  }
  const complete = read.flag();
  const missing = new Array(read.number());
  for (let i = 0; i < missing.length; i++) {
    const state = read.number();
    const count = read.number();
    const symbols = new Array(read.number());
    for (let k = 0; k < symbols.length; k++) symbols[k] = read.text();
    missing[i] = { state, symbols, count };
  }
  return { alphabet, deterministic, nondeterminism, complete, missing };
}

// A word's fault: the module counts its offset in bytes, a string's indices count UTF-16 units.
function readWordError(read, word) {
  const offset = read.number();
  const message = read.text();
  const part = read.text();
  const index = decoder.decode(encoder.encode(word).subarray(0, offset)).length;
  return { kind: 'unknown-symbol', message, part, index };
}

function readRun(read, { trace, next }) {
  const verdict = VERDICTS[read.number()];
  const count = read.number();
  const start = read.indices();
  const silent = read.indices();
  const active = read.indices();
  const firstStep = read.number();
  const moves = new Array(read.number());
  for (let i = 0; i < moves.length; i++) moves[i] = { transition: read.number(), symbol: read.text() };
  const traceText = read.text();
  const steps = new Array(read.number());
  for (let i = 0; i < steps.length; i++) {
    const before = read.indices();
    const after = read.indices();
    const transitions = read.indices();
    const silentMoves = read.indices();
    steps[i] = { symbol: read.text(), before, after, taken: transitions, silent: silentMoves };
  }
  const run = { verdict, read: count, start, silent, steps, firstStep, active };
  if (trace) run.trace = traceText;
  if (next) run.next = moves;
  return run;
}

// One inspection in `module`; the result and details it keeps are released before this returns.
function inspectIn(module, text, fit) {
  const input = copyIn(module, text);
  if (input === null) return INSPECTION_OUT_OF_MEMORY;
  const outcome = module._quillmap_inspect(input.block, input.size, fit ? 1 : 0);
  module._free(input.block);
  try {
    const data = module._quillmap_result_data() >>> 0;
    const size = module._quillmap_result_size() >>> 0;
    const numbersData = module._quillmap_details_numbers() >>> 0;
    const count = module._quillmap_details_count() >>> 0;
    const numbers = new Float64Array(module.HEAPU8.buffer, numbersData, count);
    // A string whose bytes are as many as its units is ASCII: its offsets already count units.
    const units = typeof text === 'string' && input.size !== text.length ? text : null;
    let result;
    try {
      const shown = decoder.decode(module.HEAPU8.subarray(data, data + size));
      if (outcome === 0) return addInspection({ svg: shown }, inspectionSource(module, units));
      const span = count === 0 ? null : detailsReader(numbers, []).span();
      result = { error: { ...failureIn(module, outcome, shown, data), span } };
    } catch {
      // Longer than a JavaScript string can be, or no memory for it.
      return INSPECTION_OUT_OF_MEMORY;
    }
    if (units !== null) countUnits(result, units);
    return result;
  } finally {
    module._quillmap_release();
  }
}

// One run in `module`: the word is copied in beside the machine, and what the module keeps is
// released before this returns.
function runOnce(module, text, { word, options }) {
  const input = copyIn(module, text);
  if (input === null) return INSPECTION_OUT_OF_MEMORY;
  const typed = copyIn(module, word);
  if (typed === null) {
    module._free(input.block);
    return INSPECTION_OUT_OF_MEMORY;
  }
  const flags = (options.steps ? 1 : 0) | (options.fromEnd ? 2 : 0) | (options.trace ? 4 : 0)
    | (options.next ? 8 : 0);
  const count = options.stepCount === Infinity ? -1 : options.stepCount;
  const outcome = module._quillmap_run(input.block, input.size, typed.block, typed.size, flags,
                                       options.firstStep, count);
  module._free(input.block);
  module._free(typed.block);
  try {
    const numbersData = module._quillmap_details_numbers() >>> 0;
    const count = module._quillmap_details_count() >>> 0;
    const numbers = new Float64Array(module.HEAPU8.buffer, numbersData, count);
    try {
      if (outcome === 0 || outcome === WORD_FAULT) {
        const textsData = module._quillmap_details_texts() >>> 0;
        const textsSize = module._quillmap_details_texts_size() >>> 0;
        const texts = JSON.parse(decoder.decode(module.HEAPU8.subarray(textsData, textsData + textsSize)));
        const read = detailsReader(numbers, texts);
        return outcome === 0 ? readRun(read, options) : { error: readWordError(read, word) };
      }
      const data = module._quillmap_result_data() >>> 0;
      const size = module._quillmap_result_size() >>> 0;
      const shown = decoder.decode(module.HEAPU8.subarray(data, data + size));
      const span = count === 0 ? null : detailsReader(numbers, []).span();
      const result = { error: { ...failureIn(module, outcome, shown, data), span } };
      if (typeof text === 'string' && input.size !== text.length) countUnits(result, text);
      return result;
    } catch {
      return INSPECTION_OUT_OF_MEMORY;
    }
  } finally {
    module._quillmap_release();
  }
}

// The details the module keeps, read where they lie: its numbers and its texts.
function moduleDetails(module) {
  const numbersData = module._quillmap_details_numbers() >>> 0;
  const count = module._quillmap_details_count() >>> 0;
  const numbers = new Float64Array(module.HEAPU8.buffer, numbersData, count);
  const textsData = module._quillmap_details_texts() >>> 0;
  const textsSize = module._quillmap_details_texts_size() >>> 0;
  const texts = textsSize === 0 ? []
    : JSON.parse(decoder.decode(module.HEAPU8.subarray(textsData, textsData + textsSize)));
  return { numbers, count, texts };
}

// One run of the fixes in `module`, as inspectIn is one inspection: the fixed machine as `text`
// (a string for a string, else bytes), the fixes made, and the inspection of the fixed machine.
function fixIn(module, text, fit) {
  const input = copyIn(module, text);
  if (input === null) return INSPECTION_OUT_OF_MEMORY;
  const outcome = module._quillmap_fix(input.block, input.size, fit ? 1 : 0);
  module._free(input.block);
  try {
    const data = module._quillmap_result_data() >>> 0;
    const size = module._quillmap_result_size() >>> 0;
    try {
      const shown = decoder.decode(module.HEAPU8.subarray(data, data + size));
      if (outcome !== 0) return failureOf(module, outcome, shown, moduleDetails(module));
      const fixedData = module._quillmap_fixed_text_data() >>> 0;
      const fixedBytes = module.HEAPU8.slice(fixedData, fixedData + (module._quillmap_fixed_text_size() >>> 0));
      const fixedText = typeof text === 'string' ? decoder.decode(fixedBytes) : fixedBytes;
      // The fixed machine's inspection counts its places in the fixed text.
      const units = typeof text === 'string' && fixedText.length !== fixedBytes.length ? fixedText : null;
      const source = inspectionSource(module, units);
      const read = partReader(source, END);
      const fixed = new Array(read.number());
      for (let i = 0; i < fixed.length; i++) {
        const span = read.span();
        fixed[i] = { kind: read.text(), message: read.text(), title: read.text(),
                     line: span?.line ?? null, column: span?.column ?? null };
      }
      return addInspection({ text: fixedText, fixed, svg: shown }, source);
    } catch {
      return INSPECTION_OUT_OF_MEMORY;
    }
  } finally {
    module._quillmap_release();
  }
}

// The module's outcome of a run whose word is no word of the machine.
const WORD_FAULT = 4;

const EDIT_KINDS = ['move-state', 'add-state', 'delete-state', 'toggle-accepting', 'make-start',
  'add-transition', 'set-label', 'delete-transition', 'delete-start', 'rename-state', 'set-end',
  'flip-arc', 'set-shape', 'add-test', 'remove-test', 'set-test'];
const TEST_KINDS = ['add-test', 'remove-test', 'set-test'];

// The three texts an action gives the module: a name, another name and a label; those of the
// tests' actions are the list, the list it goes to and the word.
function actionStrings(action) {
  if (TEST_KINDS.includes(action.kind)) return [action.verdict, action.to ?? action.verdict, action.word ?? ''];
  return [action.name ?? action.from ?? '', action.to ?? '', action.label ?? ''];
}

// The edits a picture makes, in `module`: see edit().
function editIn(module, text, action, fit) {
  const kind = EDIT_KINDS.indexOf(action.kind);
  // An end or a shape of no known name changes nothing.
  if (action.kind === 'set-end' && action.end !== 'from' && action.end !== 'to') return [];
  if (action.kind === 'set-shape' && action.shape !== 'arc' && action.shape !== 'straight') return [];
  const strings = actionStrings(action).map((value) => (typeof value === 'string' ? value : ''));
  const blocks = [];
  try {
    for (const value of [text, ...strings]) {
      const block = copyIn(module, value);
      if (block === null) return null;
      blocks.push(block);
    }
    const cell = action.cell ?? action.from ?? {};
    const to = typeof action.to === 'object' && action.to !== null ? action.to : {};
    // Row or column -1 is the one before the first; any other number that is no cell is none.
    const number = (value) => (Number.isInteger(value) && value >= -1 ? value : 2 ** 53);
    const [input, name, toName, label] = blocks;
    const outcome = module._quillmap_edit(input.block, input.size, kind, number(cell.row), number(cell.column),
      number(to.row), number(to.column), name.block, name.size, toName.block, toName.size,
      label.block, label.size, action.arc || action.shape === 'arc' ? 1 : 0, number(action.index),
      action.end === 'to' ? 1 : 0, fit ? 1 : 0);
    if (outcome !== 0) return null;
    const { numbers, texts } = moduleDetails(module);
    const edits = readEdits(detailsReader(numbers, texts));
    if (typeof text === 'string' && input.size !== text.length) countSpanUnits(edits, text);
    return edits;
  } finally {
    for (const { block } of blocks) module._free(block);
    module._quillmap_release();
  }
}

// A failure as inspect gives it, from the module's outcome, message and details.
function failureOf(module, outcome, message, { numbers, count }) {
  const line = module._quillmap_result_line();
  const column = module._quillmap_result_column();
  return {
    error: {
      kind: FAILURE_KINDS[outcome - 1],
      message,
      line: line === 0 ? null : line,
      column: line === 0 ? null : column,
      span: count === 0 ? null : detailsReader(numbers, []).span(),
    },
  };
}

// The options of render and inspect: { fit } (false unless given).
function drawingOptions(options, name) {
  if (options === undefined) return { fit: false };
  if (typeof options !== 'object' || options === null) {
    throw new TypeError(`quillmap.${name} takes its options as an object`);
  }
  return { fit: Boolean(options.fit) };
}

function pictureOptions(options) {
  const { fit } = drawingOptions(options, 'tikz');
  const scale = options?.scale ?? 1;
  if (typeof scale !== 'number') throw new TypeError('quillmap.tikz takes its scale as a number');
  return { fit, scale };
}

// A step's number or a count of steps: a whole number, not negative, that a double holds exactly.
function stepNumber(value, name, infinite) {
  if (value === Infinity && infinite) return value;
  if (!Number.isSafeInteger(value) || value < 0) {
    throw new TypeError(`quillmap.run takes ${name} as a whole number, 0 or more`);
  }
  return value;
}

function runOptions(options) {
  return {
    steps: options?.steps === undefined ? true : Boolean(options.steps),
    firstStep: stepNumber(options?.firstStep ?? 0, 'firstStep', false),
    stepCount: stepNumber(options?.stepCount ?? Infinity, 'stepCount', true),
    fromEnd: Boolean(options?.fromEnd),
    trace: Boolean(options?.trace),
    next: Boolean(options?.next),
  };
}

function bind(compiled, options, first) {
  let module = first;

  // Runs `operation` on the module in use, which is renewed after a run that grew it too far.
  function runIn(operation, text, given, outOfMemory) {
    module ??= instantiate(compiled, options).module ?? null;
    if (module === null) return outOfMemory;
    let result;
    try {
      result = operation(module, text, given);
    } finally {
      // An instance whose memory grew past RETAINED_MEMORY is let go now, so the page keeps no
      // more than that between renders; one that a render left by throwing is not trusted again.
      if (result === undefined || module.HEAPU8.buffer.byteLength > RETAINED_MEMORY) {
        module = instantiate(compiled, options).module ?? null;
      }
    }
    return result;
  }

  function render(text, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.render takes a string or a Uint8Array');
    }
    return runIn(renderIn, text, drawingOptions(options, 'render'), OUT_OF_MEMORY);
  }

  function inspect(text, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.inspect takes a string or a Uint8Array');
    }
    const { fit } = drawingOptions(options, 'inspect');
    return runIn(inspectIn, text, fit, INSPECTION_OUT_OF_MEMORY);
  }

  // Runs the machine on `word`: { verdict, read, start, silent, steps, active }, the word's fault
  // as { error: { kind: 'unknown-symbol', ... } }, or the machine's failure as inspect gives it.
  function run(text, word, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.run takes a string or a Uint8Array');
    }
    if (typeof word !== 'string') throw new TypeError('quillmap.run takes the word as a string');
    if (options !== undefined && (typeof options !== 'object' || options === null)) {
      throw new TypeError('quillmap.run takes its options as an object');
    }
    return runIn(runOnce, text, { word, options: runOptions(options) }, INSPECTION_OUT_OF_MEMORY);
  }

  function fix(text, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.fix takes a string or a Uint8Array');
    }
    const { fit } = drawingOptions(options, 'fix');
    return runIn(fixIn, text, fit, INSPECTION_OUT_OF_MEMORY);
  }

  function edit(text, action, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.edit takes a string or a Uint8Array');
    }
    if (typeof action !== 'object' || action === null || !EDIT_KINDS.includes(action.kind)) {
      throw new TypeError(`quillmap.edit takes an action whose kind is one of ${EDIT_KINDS.join(', ')}`);
    }
    const { fit } = drawingOptions(options, 'edit');
    return runIn((module, input, fitted) => editIn(module, input, action, fitted), text, fit, null) ?? [];
  }

  // The machine as a TikZ picture that draws what its document draws (the library decides).
  function tikz(text, options) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.tikz takes a string or a Uint8Array');
    }
    return runIn(tikzIn, text, pictureOptions(options), OUT_OF_MEMORY);
  }

  // The document as a file of its own: its root names the SVG namespace, which inline in an
  // HTML page it needs not, and its style sheet names the face its texts are drawn in, which
  // inline they take from the page.
  function standalone(svg) {
    if (typeof svg !== 'string') {
      throw new TypeError('quillmap.standalone takes a document that render gave');
    }
    // The library decides the file, as it does for quillmap-export --format svg.
    const made = runIn(standaloneIn, svg, undefined, OUT_OF_MEMORY);
    if (made.file !== undefined) return made.file;
    if (made.error.kind === 'out-of-memory') throw new RangeError('quillmap.standalone: Out of memory');
    if (made.error.message.startsWith('Not a document')) {
      throw new TypeError('quillmap.standalone takes a document that render gave');
    }
    throw new RangeError(`quillmap.standalone: ${made.error.message}`);
  }

  const quillmap = { version: VERSION, render, inspect, run, fix, edit, standalone, tikz };
  // The module in use, for the package's own tests of its memory; not part of the API.
  Object.defineProperty(quillmap, Symbol.for('quillmap.module'), { get: () => module });
  return Object.freeze(quillmap);
}

let loading = null;

// Loads and compiles the module on the first call; every later call shares the object it gives.
export function createQuillmap() {
  if (loading === null) {
    loading = moduleSource().then(async ({ bytes, options }) => {
      const compiled = await WebAssembly.compile(bytes);
      const { module, failure } = instantiate(compiled, options);
      if (failure) {
        throw new Error(`quillmap: the module could not be instantiated (${failure})`, { cause: failure });
      }
      return bind(compiled, options, module);
    });
    loading.catch(() => { loading = null; });
  }
  return loading;
}
