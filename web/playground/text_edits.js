// The picture's edits as edits of the machine's text. Each function takes the text and its tree
// (parseWithSpans) and gives the smallest list of { begin, end, text } replacements that makes
// the change: only the values that change are written, everything else (spacing, member order,
// "$comment" members, escapes in names) stays byte for byte. A change that cannot be made (a
// cell that is taken, a part that is not there, a text that is not a machine) gives [].
//
// Cells are { row, column } as in `states`; transitions are indices into `transitions`, which
// is the order the map lists them in. New values follow the look of their neighbours: a new
// transition copies the separators of the last one, and is written as an array when that one
// is.

import { member } from './json_spans.js';

// The four members of the machine, in the object form or the array form, or null.
function machine(tree) {
  let parts = null;
  if (tree?.type === 'object') {
    const value = (key) => member(tree, key)?.value ?? null;
    parts = { states: value('states'), accept: value('accept'), start: value('start'),
              transitions: value('transitions') };
  } else if (tree?.type === 'array' && tree.items.length === 4) {
    const [states, accept, start, transitions] = tree.items;
    parts = { states, accept, start, transitions };
  }
  if (parts === null || parts.states?.type !== 'array' || parts.accept?.type !== 'array'
      || parts.start?.type !== 'string' || parts.transitions?.type !== 'array') {
    return null;
  }
  return parts;
}

// The grid as rows of names and nulls, or null when a row or cell is not what the reader takes.
function readGrid(states) {
  const grid = [];
  for (const row of states.items) {
    if (row.type !== 'array') return null;
    const cells = [];
    for (const cell of row.items) {
      if (cell.type === 'null') cells.push(null);
      else if (cell.type === 'string') cells.push(cell.value);
      else return null;
    }
    grid.push(cells);
  }
  return grid;
}

const FIELDS = { straight: ['from', 'to', 'label'], arc: ['from', 'to', 'label', 'sweep'],
                 'self-arc': ['state', 'label', 'position'] };

function transitionType(node) {
  if (node.type === 'object') return member(node, 'type')?.value?.value ?? null;
  if (node.type === 'array') return node.items[0]?.value ?? null;
  return null;
}

// The value node of a transition's member, in either form, or null.
function field(node, key) {
  if (node.type === 'object') return member(node, key)?.value ?? null;
  const index = FIELDS[transitionType(node)]?.indexOf(key) ?? -1;
  return index < 0 ? null : node.items[index + 1] ?? null;
}

const fieldText = (node, key) => {
  const value = field(node, key);
  return value?.type === 'string' ? value.value : null;
};

const json = (value) => JSON.stringify(value);
const replace = (node, text) => ({ begin: node.begin, end: node.end, text });

// What stands between the items of an array: the text between its last two, or the line break
// and indentation before a lone item after a comma, or ", ".
function separator(text, array) {
  const { items } = array;
  if (items.length >= 2) return text.slice(items.at(-2).end, items.at(-1).begin);
  if (items.length === 1) {
    const lead = text.slice(array.begin + 1, items[0].begin);
    if (lead.includes('\n')) return `,${lead}`;
  }
  return ', ';
}

function append(text, array, texts) {
  if (texts.length === 0) return [];
  if (array.items.length === 0) {
    return [{ begin: array.begin + 1, end: array.end - 1, text: texts.join(', ') }];
  }
  const sep = separator(text, array);
  const at = array.items.at(-1).end;
  return [{ begin: at, end: at, text: texts.map((t) => sep + t).join('') }];
}

// Keeps the first `count` items.
function truncate(array, count) {
  const { items } = array;
  if (count >= items.length) return [];
  if (count === 0) return [{ begin: array.begin + 1, end: array.end - 1, text: '' }];
  return [{ begin: items[count - 1].end, end: items.at(-1).end, text: '' }];
}

// Removes the items whose indices `drop` holds, each with one of the separators beside it.
function removeItems(array, drop) {
  const { items } = array;
  if (items.every((_, i) => drop.has(i))) return truncate(array, 0);
  const edits = [];
  for (let first = 0; first < items.length; ++first) {
    if (!drop.has(first)) continue;
    let last = first;
    while (drop.has(last + 1)) ++last;
    // A run in the middle goes with the separator after it, a run at the end with the one
    // before it.
    edits.push(last + 1 < items.length
      ? { begin: items[first].begin, end: items[last + 1].begin, text: '' }
      : { begin: items[first - 1].end, end: items[last].end, text: '' });
    first = last;
  }
  return edits;
}

// The edits that turn `states` into `grid`: cells that change are rewritten in place, rows and
// cells past the new ends are cut, new ones appended.
function gridEdits(text, states, grid) {
  const edits = [];
  const rows = states.items;
  for (let i = 0; i < Math.min(rows.length, grid.length); ++i) {
    const row = rows[i];
    const cells = grid[i];
    for (let j = 0; j < Math.min(row.items.length, cells.length); ++j) {
      const cell = row.items[j];
      if ((cell.type === 'null' ? null : cell.value) !== cells[j]) edits.push(replace(cell, json(cells[j])));
    }
    edits.push(...truncate(row, cells.length),
               ...append(text, row, cells.slice(row.items.length).map(json)));
  }
  edits.push(...truncate(states, grid.length),
             ...append(text, states, grid.slice(rows.length).map((cells) => `[${cells.map(json).join(', ')}]`)));
  return edits;
}

const cellOf = (grid, { row, column }) => grid[row]?.[column] ?? null;

function place(grid, { row, column }, name) {
  while (grid.length <= row) grid.push([]);
  const cells = grid[row];
  while (cells.length < column) cells.push(null);
  cells[column] = name;
}

// After a state left row `row`: the nulls it leaves at the row's end go, and so do the empty
// rows at the grid's end from that row on.
function trim(grid, row) {
  const cells = grid[row];
  while (cells.length > 0 && cells.at(-1) === null) cells.pop();
  while (grid.length > row && grid.at(-1).every((cell) => cell === null)) grid.pop();
}

const validCell = (cell) => Number.isInteger(cell?.row) && Number.isInteger(cell?.column)
  && cell.row >= 0 && cell.column >= 0;

// Moves the state in cell `from` to the empty cell `to`, growing the grid with nulls when `to`
// lies past its last row or column.
export function moveState(text, tree, from, to) {
  const parts = machine(tree);
  const grid = parts && readGrid(parts.states);
  if (grid === null || !validCell(to)) return [];
  const name = cellOf(grid, from);
  if (name === null || cellOf(grid, to) !== null) return [];
  grid[from.row][from.column] = null;
  place(grid, to, name);
  trim(grid, from.row);
  return gridEdits(text, parts.states, grid);
}

// Puts a new state named `name` in the empty cell `cell`.
export function addState(text, tree, cell, name) {
  const parts = machine(tree);
  const grid = parts && readGrid(parts.states);
  if (grid === null || !validCell(cell) || cellOf(grid, cell) !== null) return [];
  place(grid, cell, name);
  return gridEdits(text, parts.states, grid);
}

// Removes the state in `cell`. When its name stands in no other cell, the name also leaves
// `accept`, every transition that names it goes, and if it was the start the start passes to
// the first state left in grid order (with no state left, `start` is kept: the machine draws
// nothing either way).
export function deleteState(text, tree, cell) {
  const parts = machine(tree);
  const grid = parts && readGrid(parts.states);
  const name = grid && cellOf(grid, cell);
  if (name === null || name === undefined) return [];
  grid[cell.row][cell.column] = null;
  trim(grid, cell.row);
  const edits = gridEdits(text, parts.states, grid);
  if (grid.some((cells) => cells.includes(name))) return edits;
  const accepted = new Set(parts.accept.items.flatMap((item, i) => (item.value === name ? [i] : [])));
  if (accepted.size > 0) edits.push(...removeItems(parts.accept, accepted));
  const naming = new Set(parts.transitions.items.flatMap((node, i) => (
    ['from', 'to', 'state'].some((key) => fieldText(node, key) === name) ? [i] : [])));
  if (naming.size > 0) edits.push(...removeItems(parts.transitions, naming));
  if (parts.start.value === name) {
    const next = grid.flat().find((cellName) => cellName !== null);
    if (next !== undefined) edits.push(replace(parts.start, json(next)));
  }
  return edits;
}

// Adds `name` to `accept`, or takes every mention of it out.
export function toggleAccepting(text, tree, name) {
  const parts = machine(tree);
  if (parts === null) return [];
  const mentions = new Set(parts.accept.items.flatMap((item, i) => (item.value === name ? [i] : [])));
  return mentions.size > 0 ? removeItems(parts.accept, mentions) : append(text, parts.accept, [json(name)]);
}

export function makeStart(text, tree, name) {
  const parts = machine(tree);
  if (parts === null || parts.start.value === name) return [];
  return [replace(parts.start, json(name))];
}

// The look of the last transition object: what stands after its brace, around its colons,
// between its members and before its closing brace.
function objectStyle(text, node) {
  const { members } = node;
  if (members.length === 0) {
    return { open: '', colon: ': ', comma: ', ', close: '' };
  }
  return {
    open: text.slice(node.begin + 1, members[0].keyBegin),
    colon: text.slice(members[0].keyEnd, members[0].value.begin),
    comma: members.length >= 2 ? text.slice(members[0].value.end, members[1].keyBegin) : ', ',
    close: text.slice(members.at(-1).value.end, node.end - 1),
  };
}

// Adds a transition from `from` to `to` with `label`: a self-loop when the two are the same
// (on top, or below when the state has a loop on top already), else an arc when `arc` is set
// (clockwise, or anti-clockwise when a clockwise arc the same way is there already) or a
// straight arrow.
export function addTransition(text, tree, { from, to, label, arc = false }) {
  const parts = machine(tree);
  if (parts === null) return [];
  const existing = parts.transitions.items;
  const alike = (type, pairs) => existing.some((node) => transitionType(node) === type
    && pairs.every(([key, value]) => fieldText(node, key) === value));
  let type, values;
  if (from === to) {
    type = 'self-arc';
    const position = alike('self-arc', [['state', from], ['position', 'top']]) ? 'bottom' : 'top';
    values = [from, label, position];
  } else if (arc) {
    type = 'arc';
    const sweep = alike('arc', [['from', from], ['to', to], ['sweep', 'clockwise']])
      ? 'anti-clockwise' : 'clockwise';
    values = [from, to, label, sweep];
  } else {
    type = 'straight';
    values = [from, to, label];
  }
  const last = existing.at(-1);
  let entry;
  if (last?.type === 'array' && last.items.length >= 2) {
    entry = `[${[type, ...values].map(json).join(separator(text, last))}]`;
  } else {
    const style = objectStyle(text, last?.type === 'object' ? last : { type: 'object', members: [] });
    const members = [['type', type], ...FIELDS[type].map((key, i) => [key, values[i]])];
    entry = `{${style.open}${members.map(([key, value]) => json(key) + style.colon + json(value))
      .join(style.comma)}${style.close}}`;
  }
  return append(text, parts.transitions, [entry]);
}

// Gives transition `index` the label `label`.
export function setLabel(text, tree, index, label) {
  const parts = machine(tree);
  const node = parts?.transitions.items[index];
  const value = node && field(node, 'label');
  if (!value) return [];
  return value.type === 'string' && value.value === label ? [] : [replace(value, json(label))];
}
