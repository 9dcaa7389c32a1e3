// The test table's words as text: pasted lines read as words and verdicts, the table copied as
// CSV and pasted back to the same words, and the one edit that stands for several.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { sourceDir } from './support.mjs';

const { csvOf, isWordList, pastedWords } =
  await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'test_csv.js')).href);
const { editBetween, withEdits } =
  await import(pathToFileURL(join(sourceDir, 'web', 'playground', 'text_edits.js')).href);

test('pasted lines are words taking the chosen verdict, or CSV lines with their own', () => {
  // [pasted text, the words and verdicts read from it with 'rejected' chosen]
  const cases = [
    ['coin\npush\r\ncoin push\r\r', [['coin', 'rejected'], ['push', 'rejected'], ['coin push', 'rejected']]],
    ['coin,accepted\npush, Rejected \n  \npush coin,accept', [['coin', 'accepted'], ['push', 'rejected'], ['push coin', 'accepted']]],
    // A line whose last field is no verdict is one word, commas and all.
    ['a,b\na,b,accepted\na,b,c', [['a,b', 'rejected'], ['a,b', 'accepted'], ['a,b,c', 'rejected']]],
    // The empty word, unquoted or quoted; ε is a word like any other.
    [',accepted\n"",rejected\nε,accepted', [['', 'accepted'], ['', 'rejected'], ['ε', 'accepted']]],
    // Quoted words keep commas, quotes, spaces and line breaks.
    ['"a, ""b""",accepted\n" a ",rejected\n"x\ny",accepted', [['a, "b"', 'accepted'], [' a ', 'rejected'], ['x\ny', 'accepted']]],
    // The copied table's header is skipped, and so is its result column.
    ['word,verdict,result\n0,accepted,pass\n1,rejected,fail', [['0', 'accepted'], ['1', 'rejected']]],
    ['word,verdict\n0,accepted', [['0', 'accepted']]],
    // A header after the first line is a word.
    ['0\nword,verdict', [['0', 'rejected'], ['word,verdict', 'rejected']]],
  ];
  for (const [text, words] of cases) {
    assert.deepEqual(pastedWords(text, 'rejected').map(({ word, verdict }) => [word, verdict]), words,
                     JSON.stringify(text));
  }
});

test('a paste into the new word\'s box is a list when it has lines or ends in a verdict', () => {
  const cases = [['coin', false], ['coin\n', false], ['a,b', false], ['coin\npush', true],
                 ['coin,accepted', true], ['"a,b",Rejected\n', true]];
  for (const [text, list] of cases) assert.equal(isWordList(text), list, JSON.stringify(text));
});

test('the table copied as CSV pastes back to the same words and verdicts', () => {
  const tests = [
    { word: '', expected: 'accepted', passed: true },
    { word: 'coin push', expected: 'accepted', passed: false },
    { word: 'a,b', expected: 'rejected', passed: true },
    { word: 'say "hi"', expected: 'rejected', passed: true },
    { word: ' spaced ', expected: 'accepted', passed: true },
    { word: 'two\nlines', expected: 'rejected', passed: false },
    { word: 'accepted', expected: 'rejected', passed: true },
  ];
  const csv = csvOf(tests);
  assert.equal(csv, 'word,verdict,result\n,accepted,pass\ncoin push,accepted,fail\n"a,b",rejected,pass\n'
    + '"say ""hi""",rejected,pass\n" spaced ",accepted,pass\n"two\nlines",rejected,fail\naccepted,rejected,pass\n');
  assert.deepEqual(pastedWords(csv, 'accepted'), tests.map(({ word, expected }) => ({ word, verdict: expected })));
});

test('the edit between two texts is the stretch that differs, whole characters only', () => {
  const cases = [
    ['abc', 'abXc'], ['abc', 'abc'], ['', 'x'], ['aaa', 'aaaa'], ['abc', ''],
    // The texts differ in the low half of a pair: the edit takes the whole pair.
    ['x\u{1F600}y', 'x\u{1F601}y'], ['\u{1F600}', '\u{1F600}\u{1F600}'],
  ];
  for (const [before, after] of cases) {
    const edit = editBetween(before, after);
    assert.equal(withEdits(before, [edit]), after, JSON.stringify([before, after]));
    assert.ok(!/[\ud800-\udbff]$|^[\udc00-\udfff]/.test(edit.text), JSON.stringify(edit));
  }
  assert.deepEqual(editBetween('x\u{1F600}y', 'x\u{1F601}y'), { begin: 1, end: 3, text: '\u{1F601}' });
});
