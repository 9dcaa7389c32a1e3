// The machine's tests as a table: a row a word of the file's `tests` member, in the file's
// order, with its expected verdict and whether the machine gives it (from the inspection of
// each drawing, so it follows every change of the machine). Rows are added, changed, removed
// and pasted in the table, each change the library's edit of the text (quillmap.edit's
// add-test, set-test and remove-test) made through page.edit, one step of the editor's undo;
// the table copies as CSV. The words stay as the file holds them, the empty word shown as ε.

import { csvOf, isWordList, pastedWords } from './test_csv.js';
import { editBetween, withEdits } from './text_edits.js';

const EMPTY_WORD = 'ε';
// The most words a paste adds. Each is the library's edit of the text as the last left it, so a
// paste costs the square of its words: 1,000 take some 0.3 s in Chromium, 2,000 some 0.7 s and
// 5,000 some 3 s (bench/README.md).
const MAX_PASTED = 2000;
const VERDICTS = ['accepted', 'rejected'];

function element(tag, properties = {}, ...children) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

function verdictPicker(label) {
  const select = element('select', { className: 'qm-test-verdict' });
  select.setAttribute('aria-label', label);
  for (const verdict of VERDICTS) select.append(element('option', { value: verdict, textContent: verdict }));
  return select;
}

function wordBox(label) {
  const input = element('input', { type: 'text', className: 'qm-test-word', placeholder: EMPTY_WORD,
                                   spellcheck: false, autocomplete: 'off' });
  input.setAttribute('aria-label', label);
  return input;
}

// The table's parts, made in the container: the rows' body, the new word's row, the summary,
// the copy button and the list of the member's problems.
function build(container) {
  const summary = element('span', { className: 'qm-tests-summary' });
  summary.setAttribute('role', 'status');
  const copy = element('button', { type: 'button', className: 'qm-tests-copy', textContent: 'Copy CSV' });
  const head = element('thead', {}, element('tr', {},
    ...['Word', 'Expected', 'Run gives', ''].map((name) => element('th', { scope: 'col', textContent: name }))));
  const rows = element('tbody');
  const newWord = wordBox('New word');
  newWord.setAttribute('aria-describedby', 'qm-tests-help');
  const newVerdict = verdictPicker('Verdict of new and pasted words');
  const add = element('button', { type: 'button', className: 'qm-tests-add', textContent: 'Add' });
  const foot = element('tfoot', {}, element('tr', { className: 'qm-test-new' },
    element('td', {}, newWord), element('td', {}, newVerdict), element('td'), element('td', {}, add)));
  const table = element('table', {}, head, rows, foot);
  const help = element('p', { id: 'qm-tests-help', className: 'qm-tests-help',
    textContent: 'Words are read as the run reads them; leave one empty for the empty word. '
      + 'Paste words here, one a line, or CSV lines word,verdict: a word without a verdict '
      + 'takes the one chosen beside it.' });
  const problems = element('ul', { className: 'qm-tests-problems' });
  const fields = element('fieldset', {},
    element('legend', { textContent: 'Tests' }), element('div', { className: 'controls' }, summary, copy),
    table, help, problems);
  container.replaceChildren(fields);
  return { fields, summary, copy, rows, newWord, newVerdict, add, problems };
}

// A row of the table, its controls found through it.
function makeRow() {
  const word = wordBox('');
  const expected = verdictPicker('');
  const result = element('td', { className: 'qm-test-result' });
  const remove = element('button', { type: 'button', className: 'qm-test-remove', textContent: '×' });
  const row = element('tr', {}, element('td', {}, word), element('td', {}, expected), result,
                      element('td', {}, remove));
  // Its controls, kept beside the element's own members.
  row.qm = { word, expected, result, remove, shownWord: null, shownValue: null, key: null };
  return row;
}

// Fills `row` with `test`, the word it shows left alone while it is being typed over. The box
// holds no line break: `shownValue` is the word as the box shows it, which stands for the word.
function fillRow(row, test, number) {
  const { word, expected, remove, result } = row.qm;
  const label = test.word === '' ? EMPTY_WORD : test.word;
  if (row.qm.shownWord !== test.word || document.activeElement !== word) {
    if (word.value !== test.word) word.value = test.word;
    row.qm.shownValue = word.value;
  }
  row.qm.shownWord = test.word;
  // A row that shows the same is left as it is, so that a drawing costs little more than the
  // rows that changed.
  const key = [number, test.word, test.expected, test.verdict, test.passed, test.message].join('\n');
  if (row.qm.key === key && expected.value === test.expected) return;
  row.qm.key = key;
  expected.value = test.expected;
  word.setAttribute('aria-label', `Word ${number}`);
  expected.setAttribute('aria-label', `Expected verdict of ${label}`);
  remove.setAttribute('aria-label', `Remove ${label}`);
  row.dataset.passed = String(test.passed);
  const mark = test.passed ? 'pass' : 'fail';
  const outcome = test.error?.message ?? test.verdict;
  if (result.textContent !== `${mark}: ${outcome}`) {
    result.replaceChildren(element('span', { className: 'qm-test-mark', textContent: mark }), `: ${outcome}`);
  }
  row.title = test.passed ? '' : test.message;
}

// Why a change asked of the table was not made: the library found no edit to make it.
const cannotEdit = (page) => page.say('The table cannot make this change to the text as it stands. Edit the text itself.');

// Where each test stands in its own list, as the edits count it: the words of that verdict
// before it.
function listIndices(tests) {
  const counts = { accepted: 0, rejected: 0 };
  return tests.map((test) => counts[test.expected]++);
}

// The `k`th test's place in its list as the edits count it. A word of the list that is no
// string counts there but is no test, so the count is checked against the word's own span.
function indexInList(page, inspection, shown, k) {
  const { expected, span } = shown.tests[k];
  const covers = (index) => page.quillmap.edit(inspection.text, { kind: 'remove-test', verdict: expected, index })
    .some((edit) => span === null || (edit.begin <= span.begin && edit.end >= span.end));
  const first = shown.indices[k];
  for (let index = first; index <= first + inspection.testProblems.length; ++index) {
    if (covers(index)) return index;
  }
  return null;
}

// The table's changes made as edits of the text, `shown` the tests the rows show.
function tableEdits(page, parts, shown) {
  const { spec } = page;
  // The text to edit: the one drawn, when the editor still holds it and it reads.
  const current = () => {
    const inspection = page.inspection;
    return inspection === null || page.failure !== null || inspection.text !== spec.value ? null : inspection;
  };
  // While the page makes an edit, the focus passes through the editor: the change events
  // fired in the table meanwhile are not the reader's.
  let applying = false;

  // Makes `edits` of the text as one undo step, keeping the keys on `focus`.
  function apply(edits, focus) {
    if (edits.length === 0) return false;
    applying = true;
    try {
      page.edit(edits);
      focus?.focus({ preventScroll: true });
    } finally {
      applying = false;
    }
    return true;
  }

  function changeRow(row, change) {
    const k = [...parts.rows.children].indexOf(row);
    const test = shown.tests[k];
    if (applying || test === undefined) return;
    const { word, expected, remove, shownValue } = row.qm;
    const typed = word.value === shownValue ? test.word : word.value;
    if (change === 'set' && typed === test.word && expected.value === test.expected) return;
    // A drawing is on its way: the row is filled again from it.
    if (page.failure === null && page.inspection?.text !== spec.value) return;
    const inspection = current();
    const index = inspection === null ? null : indexInList(page, inspection, shown, k);
    const action = change === 'remove' ? { kind: 'remove-test', verdict: test.expected, index }
      : { kind: 'set-test', verdict: test.expected, index, word: typed, to: expected.value };
    // The rows keep their places: after a removal, the row's button is the next word's.
    const focus = change === 'set' ? document.activeElement
      : k + 1 < shown.tests.length ? remove : parts.newWord;
    if (index === null || !apply(page.quillmap.edit(inspection.text, action), focus)) {
      word.value = shownValue;
      expected.value = test.expected;
      cannotEdit(page);
    }
  }

  // Adds the words ({ word, verdict }) at the ends of their lists, all in one edit.
  function addWords(words) {
    const inspection = current();
    if (inspection === null) return cannotEdit(page);
    let text = inspection.text;
    for (const { word, verdict } of words) {
      const edits = page.quillmap.edit(text, { kind: 'add-test', word, verdict });
      if (edits.length === 0) return cannotEdit(page);
      text = withEdits(text, edits);
    }
    if (text === inspection.text) return;
    apply([editBetween(inspection.text, text)], parts.newWord);
    parts.newWord.value = '';
    if (words.length > 1) page.say(`Added ${words.length.toLocaleString('en-US')} words to the tests.`);
  }

  return { changeRow, addWords };
}

// Fills the table from the last inspection; while the text does not read, its rows stay and
// take no change.
function showTests(page, parts, shown) {
  const inspection = page.inspection;
  shown.tests = inspection?.tests ?? [];
  shown.indices = listIndices(shown.tests);
  const { rows } = parts;
  const count = shown.tests.length;
  while (rows.childElementCount > count) rows.lastElementChild.remove();
  while (rows.childElementCount < count) rows.append(makeRow());
  shown.tests.forEach((test, k) => fillRow(rows.children[k], test, k + 1));
  const passed = shown.tests.filter((test) => test.passed).length;
  parts.summary.textContent = count === 0 ? 'No tests: add words and the verdict they should get.'
    : `${passed} of ${count} ${count === 1 ? 'word passes' : 'words pass'}`;
  parts.problems.replaceChildren(...(inspection?.testProblems ?? []).map((problem) => {
    const button = element('button', { type: 'button', className: 'qm-place', textContent: problem.message });
    button.addEventListener('click', () => page.select(problem.span));
    return element('li', {}, button);
  }));
  parts.fields.disabled = page.failure !== null || inspection === null;
  parts.fields.classList.toggle('stale', page.failure !== null);
}

// Shows the machine's tests in `container` and makes the changes asked of it.
export function attachTestTable(page, container) {
  const parts = build(container);
  const shown = { tests: [], indices: [] };
  attachEvents(page, parts, tableEdits(page, parts, shown));
  page.onDrawn(() => showTests(page, parts, shown));
}

function attachEvents(page, parts, { changeRow, addWords }) {
  const rowOf = (target) => target.closest('tr');
  parts.rows.addEventListener('change', (event) => {
    const row = rowOf(event.target);
    if (row !== null) changeRow(row, 'set');
  });
  parts.rows.addEventListener('click', (event) => {
    if (event.target.classList.contains('qm-test-remove')) changeRow(rowOf(event.target), 'remove');
  });
  parts.rows.addEventListener('keydown', (event) => {
    const row = rowOf(event.target);
    if (event.target !== row?.word) return;
    // Enter takes the word typed (as a change), Escape gives it up.
    if (event.key === 'Escape') event.target.value = row.qm.shownValue;
  });
  const addTyped = () => addWords([{ word: parts.newWord.value, verdict: parts.newVerdict.value }]);
  parts.add.addEventListener('click', addTyped);
  parts.newWord.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') addTyped();
  });
  parts.newWord.addEventListener('paste', (event) => {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (!isWordList(text)) return;
    event.preventDefault();
    const words = pastedWords(text, parts.newVerdict.value);
    if (words.length > MAX_PASTED) {
      page.say(`The paste holds ${words.length.toLocaleString('en-US')} words; the table adds at most `
        + `${MAX_PASTED.toLocaleString('en-US')} at a time.`);
    } else if (words.length > 0) addWords(words);
  });
  parts.copy.addEventListener('click', () => copyTable(page));
  parts.fields.addEventListener('keydown', (event) => undoKeys(page, event));
}

async function copyTable(page) {
  const tests = page.inspection?.tests ?? [];
  try {
    await navigator.clipboard.writeText(csvOf(tests));
    page.say(`Copied the tests as CSV: ${tests.length.toLocaleString('en-US')} ${tests.length === 1 ? 'word' : 'words'}.`);
  } catch (failure) {
    page.say(`Could not copy: ${failure?.message ?? failure}`);
  }
}

// Ctrl+Z and Ctrl+Y in the table are the text's history, but in a word being typed over, whose
// own typing they take back.
function undoKeys(page, event) {
  const key = event.key;
  if (!(event.ctrlKey || event.metaKey) || event.altKey || !['z', 'Z', 'y'].includes(key)) return;
  const target = event.target;
  const row = target.closest('tbody tr');
  const typing = target.classList.contains('qm-test-word')
    && target.value !== (row === null ? '' : row.qm.shownValue);
  if (typing) return;
  event.preventDefault();
  if (key === 'y' || event.shiftKey) page.redo();
  else page.undo();
  target.focus({ preventScroll: true });
}
