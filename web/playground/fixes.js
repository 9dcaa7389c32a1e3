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

// The edit that turns a sweep or position value into the other one of its pair, or null.
function otherChoice(value) {
  if (value?.type === 'string' && Object.hasOwn(OTHER, value.value)) {
    return { begin: value.begin, end: value.end, text: JSON.stringify(OTHER[value.value]) };
  }
  if (value?.type === 'object' && value.members.length === 1
      && Object.hasOwn(OTHER, value.members[0].key)) {
    const only = value.members[0];
    return { begin: only.keyBegin, end: only.keyEnd, text: JSON.stringify(OTHER[only.key]) };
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

// What the fix of `warning` does, read from the drawing's map (inspect's `map`) alone: the label
// of its button, or null where the advice needs the author's words (a label to shorten, two
// labels to join).
export function fixLabel(warning, map) {
  const found = warning.transitions.map((t) => map.transitions[t]);
  if (found.length === 0 || found.includes(undefined)) return null;
  const [first, second] = found;
  switch (warning.kind) {
    case 'clipped':
    case 'through-state':
      if (found.length !== 1) return null;
      if (first.type === 'arc') return 'Take the other sweep';
      return first.type === 'straight' && warning.kind === 'through-state' ? 'Draw it as an arc' : null;
    case 'overlapping-transitions':
      // An arrow and its reverse become arcs, which bow apart; of two arcs or two loops on one
      // path, the second takes the other side. The same arrow twice wants its labels joined.
      if (found.length !== 2 || first.type !== second.type) return null;
      if (first.type === 'arc') return 'Take the other sweep for the second';
      if (first.type === 'self-arc') return 'Put the second loop on the other side';
      return first.from === second.to && first.to === second.from && first.from !== first.to
        ? 'Draw both as arcs' : null;
    default:
      return null;
  }
}

// The fix of `warning` in `text`, the text whose inspection gave `map` and the warning:
// { label, edits } with the edits in increasing order, or null where there is none.
export function fixFor(text, warning, map) {
  const label = fixLabel(warning, map);
  if (label === null) return null;
  const nodes = transitionNodes(parseWithSpans(text));
  const found = warning.transitions.map((t) => nodes?.[t]);
  if (found.some((node) => node?.type !== 'object' && node?.type !== 'array')) return null;
  const [first, second] = found;
  const types = found.map(typeOf);
  const expected = warning.transitions.map((t) => map.transitions[t].type);
  if (types.some((type, i) => type !== expected[i])) return null;
  const edits = types[0] === 'straight' ? found.flatMap((node) => straightToArc(text, node) ?? [null])
    : types[0] === 'self-arc' ? [flipPosition(second)]
      : [flipSweep(second ?? first)];
  if (edits.includes(null)) return null;
  return { label, edits: edits.map(({ begin, end, text: put }) => ({ begin, end, text: put }))
    .sort((a, b) => a.begin - b.begin) };
}
