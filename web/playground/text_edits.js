// Text edits as the library gives them ({ begin, end, text }, UTF-16 offsets into the text,
// not overlapping): made in a text, and found between two texts.

// `text` with `edits` made, in any order.
export function withEdits(text, edits) {
  let out = '';
  let at = 0;
  for (const edit of [...edits].sort((a, b) => a.begin - b.begin)) {
    out += text.slice(at, edit.begin) + edit.text;
    at = edit.end;
  }
  return out + text.slice(at);
}

// The one edit that makes `after` of `before`: the stretch between their common start and
// end, never splitting a surrogate pair.
export function editBetween(before, after) {
  let start = 0;
  const shortest = Math.min(before.length, after.length);
  while (start < shortest && before.charCodeAt(start) === after.charCodeAt(start)) ++start;
  if (start > 0 && (before.charCodeAt(start - 1) & 0xfc00) === 0xd800) --start;
  let tail = 0;
  while (tail < shortest - start
         && before.charCodeAt(before.length - 1 - tail) === after.charCodeAt(after.length - 1 - tail)) {
    ++tail;
  }
  if (tail > 0 && (before.charCodeAt(before.length - tail) & 0xfc00) === 0xdc00) --tail;
  return { begin: start, end: before.length - tail, text: after.slice(start, after.length - tail) };
}
