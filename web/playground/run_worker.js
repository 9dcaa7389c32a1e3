// Makes the page's runs: each message { id, text, word, options } is answered with
// { id, result }, the package's run of the word on the machine.
import { createQuillmap } from '../quillmap.js';

const ready = createQuillmap();

self.onmessage = async ({ data: { id, text, word, options } }) => {
  const quillmap = await ready;
  let result;
  try {
    result = quillmap.run(text, word, options);
  } catch (failure) {
    result = { error: { kind: 'worker', message: String(failure?.message ?? failure) } };
  }
  self.postMessage({ id, result });
};
