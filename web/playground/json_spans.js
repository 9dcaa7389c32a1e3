// The machine's JSON text as a tree of values, each with where it stands in the text: offsets
// [begin, end) in UTF-16 code units, as a textarea counts them. The editor's changes to the
// picture are made as small edits of this text, so that the rest of it (spacing, member order,
// comments in "$comment" members) stays as the author wrote it.
//
//   { type: 'object', begin, end, members: [{ key, keyBegin, keyEnd, value }] }
//   { type: 'array', begin, end, items: [value, ...] }
//   { type: 'string' | 'number' | 'boolean' | 'null', begin, end, value }
//
// Text that is not JSON gives null.

const WHITE = new Set([' ', '\t', '\n', '\r']);

class NotJson extends Error {}

export function parseWithSpans(text) {
  let at = 0;
  const fail = () => {
    throw new NotJson();
  };
  const skip = () => {
    while (at < text.length && WHITE.has(text[at])) ++at;
  };
  const string = () => {
    const begin = at;
    if (text[at] !== '"') fail();
    ++at;
    let value = '';
    for (;;) {
      if (at >= text.length) fail();
      const c = text[at];
      if (c === '"') break;
      if (c === '\\') {
        const e = text[at + 1];
        const simple = { '"': '"', '\\': '\\', '/': '/', b: '\b', f: '\f', n: '\n', r: '\r', t: '\t' };
        if (e in simple) {
          value += simple[e];
          at += 2;
        } else if (e === 'u' && /^[0-9a-fA-F]{4}$/.test(text.slice(at + 2, at + 6))) {
          value += String.fromCharCode(parseInt(text.slice(at + 2, at + 6), 16));
          at += 6;
        } else {
          fail();
        }
      } else {
        if (c < ' ') fail();
        value += c;
        ++at;
      }
    }
    ++at;
    return { type: 'string', begin, end: at, value };
  };
  const value = (depth) => {
    if (depth > 512) fail();
    skip();
    const begin = at;
    const c = text[at];
    if (c === '{') {
      ++at;
      const members = [];
      skip();
      if (text[at] === '}') {
        ++at;
        return { type: 'object', begin, end: at, members };
      }
      for (;;) {
        skip();
        const key = string();
        skip();
        if (text[at] !== ':') fail();
        ++at;
        const item = value(depth + 1);
        members.push({ key: key.value, keyBegin: key.begin, keyEnd: key.end, value: item });
        skip();
        if (text[at] === ',') {
          ++at;
          continue;
        }
        if (text[at] === '}') {
          ++at;
          return { type: 'object', begin, end: at, members };
        }
        fail();
      }
    }
    if (c === '[') {
      ++at;
      const items = [];
      skip();
      if (text[at] === ']') {
        ++at;
        return { type: 'array', begin, end: at, items };
      }
      for (;;) {
        items.push(value(depth + 1));
        skip();
        if (text[at] === ',') {
          ++at;
          continue;
        }
        if (text[at] === ']') {
          ++at;
          return { type: 'array', begin, end: at, items };
        }
        fail();
      }
    }
    if (c === '"') return string();
    for (const [word, type, literal] of [['true', 'boolean', true], ['false', 'boolean', false],
      ['null', 'null', null]]) {
      if (text.startsWith(word, at)) {
        at += word.length;
        return { type, begin, end: at, value: literal };
      }
    }
    const number = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?/.exec(text.slice(at, at + 400));
    if (number === null) fail();
    at += number[0].length;
    return { type: 'number', begin, end: at, value: Number(number[0]) };
  };
  try {
    const root = value(0);
    skip();
    if (at !== text.length) fail();
    return root;
  } catch (failure) {
    if (failure instanceof NotJson) return null;
    throw failure;
  }
}

// The member of an object node named `key` (the last of that name, as a reader keeps it), or
// null.
export function member(node, key) {
  if (node?.type !== 'object') return null;
  for (let i = node.members.length - 1; i >= 0; --i) {
    if (node.members[i].key === key) return node.members[i];
  }
  return null;
}
