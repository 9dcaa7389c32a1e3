// What the playground shows of a fault, from the package's own failures: the heading with the
// token's place as the editor counts it and the message without the reader's place, and the
// excerpt with carets under the token, whatever ends the lines and stands before it.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { faults } from './fault_cases.mjs';
import { loadQuillmap, sourceDir } from './support.mjs';

const { faultExcerpt, faultHeading } =
  await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'fault_text.js')).href);
const quillmap = await loadQuillmap();

test('a fault is shown at its token, with the reason and the member it stands in', () => {
  for (const { name, text, heading, excerpt } of faults) {
    const { error } = quillmap.inspect(text);
    assert.deepEqual({ heading: faultHeading(error), excerpt: faultExcerpt(text, error).split('\n') },
                     { heading, excerpt }, name);
  }
});

test('a fault without a span is shown where the reader stopped, and one without a place alone', () => {
  const text = 'first\r\n\tsecond line\rthird';
  const at = (line, column) => ({ reason: 'Why', where: null, line, column, span: null });
  const cases = [
    [at(2, 3), 'Line 2, column 3: Why', ['   2 | \tsecond line', '     | \t ^']],
    [at(3, 0), 'Line 3, column 0: Why', ['   3 | third', '     | ^']],
    [at(4, 1), 'Line 4, column 1: Why', ['']],
    [at(null, null), 'Why', ['']],
  ];
  for (const [error, heading, excerpt] of cases) {
    assert.deepEqual([faultHeading(error), faultExcerpt(text, error).split('\n')], [heading, excerpt],
                     JSON.stringify(error));
  }
});
