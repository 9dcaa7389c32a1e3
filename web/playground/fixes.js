// The fixes a warning's advice makes mechanical, as edits of the machine's text: take the other
// sweep of an arc, draw a straight arrow as an arc, put a loop on the other side of its state.
// Each rewrites only the values that change (or adds the one member an arc needs) and keeps the
// rest of the text as written, the form of a sweep or position included: a string stays a
// string, and {"clockwise": null} keeps its braces and only changes its key.
//
// An edit is { begin, end, text }: the text to put in place of [begin, end), in UTF-16 offsets
// of the text the fix was made for.

import { member, parseWithSpans } from './json_spans.js';

const OTHER = {
  clockwise: 'anti-clockwise',
  'anti-clockwise': 'clockwise',
  top: 'bottom',
  bottom: 'top',
};

// The transitions' nodes: the "transitions" member of the object form, the fourth element of
// the array form.
function transitionNodes(root) {
  if (root?.type === 'object') return member(root, 'transitions')?.value.items ?? null;
  if (root?.type === 'array' && root.items.length === 4) return root.items[3].items ?? null;
  return null;
}

function typeOf(node) {
  const type = node.type === 'object' ? member(node, 'type')?.value : node.items?.[0];
  return type?.type === 'string' ? type.value : null;
}

// The value of a transition's member `key`, which the array form holds at `position`.
function valueOf(node, key, position) {
  return node.type === 'object' ? member(node, key)?.value ?? null : node.items[position] ?? null;
}

// The edit that turns a sweep or position value into the other one of its pair, or null; its
// `other` is the name it writes.
function otherChoice(value) {
  if (value?.type === 'string' && value.value in OTHER) {
    return { begin: value.begin, end: value.end, text: JSON.stringify(OTHER[value.value]),
             other: OTHER[value.value] };
  }
  if (value?.type === 'object' && value.members.length === 1 && value.members[0].key in OTHER) {
    const only = value.members[0];
    return { begin: only.keyBegin, end: only.keyEnd, text: JSON.stringify(OTHER[only.key]),
             other: OTHER[only.key] };
  }
  return null;
}

const flipSweep = (node) => otherChoice(valueOf(node, 'sweep', 4));
const flipPosition = (node) => otherChoice(valueOf(node, 'position', 3));

// The edits that make a straight arrow an arc bowing clockwise. A new member or element is
// written after the last one, with the separator the text already has between the last two,
// so that one transition to a line stays so and a compact one stays compact.
function straightToArc(text, node) {
  const type = node.type === 'object' ? member(node, 'type').value : node.items[0];
  const edits = [{ begin: type.begin, end: type.end, text: '"arc"' }];
  const clockwise = '"clockwise"';
  if (node.type === 'array') {
    if (node.items.length !== 4) return null;
    const [, , previous, last] = node.items;
    edits.push({ begin: last.end, end: last.end, text: text.slice(previous.end, last.begin) + clockwise });
    return edits;
  }
  // A straight arrow skips a sweep member; an arc reads it.
  const sweep = member(node, 'sweep');
  if (sweep !== null) {
    edits.push({ begin: sweep.value.begin, end: sweep.value.end, text: clockwise });
    return edits;
  }
  const members = node.members;
  const last = members.at(-1);
  const separator = members.length >= 2 ? text.slice(members.at(-2).value.end, last.keyBegin) : ', ';
  const colon = text.slice(last.keyEnd, last.value.begin);
  edits.push({ begin: last.value.end, end: last.value.end, text: `${separator}"sweep"${colon}${clockwise}` });
  return edits;
}

const FIXABLE = new Set(['clipped', 'through-state', 'overlapping-transitions']);

// Whether a warning of this kind may have a fix, before the text is read for one.
export const mayFix = (kind) => FIXABLE.has(kind);

// What to change for `warning` (as inspect gives it) in `text`, the text it was found in:
// { label, edits } with the edits in increasing order, or null where no change is mechanical.
// `root` is the text's tree, when the caller has it already.
export function fixFor(text, warning, root = undefined) {
  if (!FIXABLE.has(warning.kind)) return null;
  const nodes = transitionNodes(root === undefined ? parseWithSpans(text) : root);
  if (nodes === null || warning.transitions.length === 0) return null;
  const found = warning.transitions.map((t) => nodes[t]);
  if (found.some((node) => node?.type !== 'object' && node?.type !== 'array')) return null;
  const types = found.map(typeOf);
  const fix = (label, ...edits) => (edits.includes(null) ? null : {
    label,
    edits: edits.map(({ begin, end, text }) => ({ begin, end, text })).sort((a, b) => a.begin - b.begin),
  });
  const otherSide = (choice, key, what) => choice && fix(`Use "${key}": "${choice.other}"${what}`, choice);

  if (warning.kind === 'clipped' || warning.kind === 'through-state') {
    if (found.length !== 1) return null;
    if (types[0] === 'arc') return otherSide(flipSweep(found[0]), 'sweep', '');
    if (types[0] === 'straight' && warning.kind === 'through-state') {
      const edits = straightToArc(text, found[0]);
      return edits && fix('Draw it as an arc', ...edits);
    }
    return null;
  }
  // Two transitions on one path: an arrow and its reverse become arcs, which bow apart; of two
  // arcs or two loops on one path, the second takes the other side.
  if (found.length !== 2 || types[0] !== types[1]) return null;
  const [first, second] = found;
  if (types[0] === 'straight') {
    const ends = (node) => (node.type === 'object'
      ? [member(node, 'from')?.value.value, member(node, 'to')?.value.value]
      : [node.items[1]?.value, node.items[2]?.value]);
    const [from, to] = ends(first);
    const [backFrom, backTo] = ends(second);
    // The same arrow twice wants its labels joined, which is the author's to word.
    if (from !== backTo || to !== backFrom || from === to) return null;
    const there = straightToArc(text, first);
    const back = straightToArc(text, second);
    return there && back && fix('Draw both as arcs', ...there, ...back);
  }
  if (types[0] === 'arc') return otherSide(flipSweep(second), 'sweep', ' for the second');
  if (types[0] === 'self-arc') return otherSide(flipPosition(second), 'position', ' for the second');
  return null;
}
