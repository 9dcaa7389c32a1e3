// quillmap in JavaScript: the program's own core, compiled to WebAssembly, rendering a machine
// to the very document the program writes. One ES module for Node.js 18+ and browsers alike:
// nothing Node-only is imported unless the module was loaded from a file.

import createQuillmapModule from './quillmap_module.js';

const VERSION = '@PROJECT_VERSION@';
const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
// The module's outcomes past 0 (a document), in its own order.
const FAILURE_KINDS = ['specification', 'unknown-state', 'out-of-memory'];
const OUT_OF_MEMORY = Object.freeze({
  error: Object.freeze({ kind: 'out-of-memory', message: 'Out of memory', line: null, column: null }),
});

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The .wasm bytes beside this file, and a random source where the platform has no global one.
async function moduleOptions() {
  const url = new URL('./quillmap.wasm', import.meta.url);
  if (url.protocol === 'file:') {
    const [{ readFile }, { webcrypto }] =
        await Promise.all([import('node:fs/promises'), import('node:crypto')]);
    const options = { wasmBinary: await readFile(url) };
    if (typeof globalThis.crypto?.getRandomValues !== 'function') {
      options.getRandomValues = (bytes) => webcrypto.getRandomValues(bytes);
    }
    return options;
  }
  const response = await fetch(url);
  if (!response.ok) throw new Error(`quillmap: ${url} could not be loaded (${response.status})`);
  return { wasmBinary: new Uint8Array(await response.arrayBuffer()) };
}

// Copies the input into the module's memory: a string as its UTF-8 bytes, a Uint8Array as it
// is. Returns the block's address and size, or null when the module has no room for it.
function copyIn(module, text) {
  if (typeof text === 'string') {
    // Most machines are ASCII and take one pass straight into place; the rest are encoded
    // first, since their size is only known then.
    const room = Math.max(text.length, 1);
    const block = module._malloc(room);
    if (block === 0) return null;
    const { read, written } = encoder.encodeInto(text, module.HEAPU8.subarray(block, block + room));
    if (read === text.length) return { block, size: written };
    module._free(block);
    text = encoder.encode(text);
  }
  const block = module._malloc(Math.max(text.length, 1));
  if (block === 0) return null;
  module.HEAPU8.set(text, block);
  return { block, size: text.length };
}

function bind(module) {
  function render(text) {
    if (typeof text !== 'string' && !(text instanceof Uint8Array)) {
      throw new TypeError('quillmap.render takes a string or a Uint8Array');
    }
    const input = copyIn(module, text);
    if (input === null) return OUT_OF_MEMORY;
    const outcome = module._quillmap_render(input.block, input.size);
    module._free(input.block);
    const data = module._quillmap_result_data() >>> 0;
    const shown = decoder.decode(module.HEAPU8.subarray(data, data + (module._quillmap_result_size() >>> 0)));
    const line = module._quillmap_result_line();
    const column = module._quillmap_result_column();
    module._quillmap_release();
    if (outcome === 0) return { svg: shown };
    return {
      error: {
        kind: FAILURE_KINDS[outcome - 1],
        message: shown,
        line: line === 0 ? null : line,
        column: line === 0 ? null : column,
      },
    };
  }

  // The document as a file of its own: its root names the SVG namespace, which inline in an
  // HTML page it needs not.
  function standalone(svg) {
    if (typeof svg !== 'string' || !/^<svg[\s>]/.test(svg)) {
      throw new TypeError('quillmap.standalone takes a document that render gave');
    }
    const root = svg.slice(0, svg.indexOf('>'));
    if (/\sxmlns=/.test(root)) return svg;
    return `<svg xmlns="${SVG_NAMESPACE}"${svg.slice(4)}`;
  }

  const quillmap = { version: VERSION, render, standalone };
  // The module itself, for the package's own tests of its memory; not part of the API.
  Object.defineProperty(quillmap, Symbol.for('quillmap.module'), { value: module });
  return Object.freeze(quillmap);
}

let loading = null;

// Loads and instantiates the module on the first call; every later call shares the instance.
export function createQuillmap() {
  if (loading === null) {
    loading = moduleOptions().then(createQuillmapModule).then(bind);
    loading.catch(() => { loading = null; });
  }
  return loading;
}
