// What the playground shows of a fault in the text: a heading with its place and reason, and an
// excerpt of its line with carets under it. Places are counted as the editor counts them: lines
// end at a line feed, a carriage return and line feed, or a carriage return alone, and a column
// is a character from 1, a tab one. Offsets are UTF-16 code units, as the editor's are.

const isBreak = (c) => c === '\n' || c === '\r';
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

// The line of `text` that holds the offset `at`, without its line break. An offset on a line
// break is on the line that break ends.
function lineAround(text, at) {
  let start = at;
  while (start > 0 && !isBreak(text[start - 1])) --start;
  let end = at;
  while (end < text.length && !isBreak(text[end])) ++end;
  return { start, end };
}

// Where line `line` (from 1) of `text` starts, or -1 past the last line.
function lineStart(text, line) {
  let at = 0;
  for (let n = 1; n < line; ++n) {
    while (at < text.length && !isBreak(text[at])) ++at;
    if (at === text.length) return -1;
    at += text.startsWith('\r\n', at) ? 2 : 1;
  }
  return at;
}

const count = (text) => Array.from(graphemes.segment(text)).length;

// What stands under `before` in the excerpt so that what follows falls under the next character:
// its tabs as they are, which the line above shows as they are, and a space for each other
// character as a reader sees one (a letter and its combining marks, a pair of surrogates).
function padding(before) {
  return Array.from(graphemes.segment(before), ({ segment }) => (segment === '\t' ? '\t' : ' '))
    .join('');
}

// The fault's place, { line, column }: its span's, else where the reader stopped, else null.
export function faultPlace(error) {
  if (error.span) return { line: error.span.line, column: error.span.column };
  return error.line === null ? null : { line: error.line, column: error.column };
}

// "Line 3, column 28: REASON WHERE": the place, the message without the reader's own place
// (which may be the line after the fault), and for an unknown state the member that names it.
export function faultHeading(error) {
  const place = faultPlace(error);
  const reason = error.where ? `${error.reason} ${error.where}` : error.reason;
  return place === null ? reason : `Line ${place.line}, column ${place.column}: ${reason}`;
}

// The fault's line of `text`, numbered, and under it carets under the span's part on that line,
// or one under the reader's column when there is no span; '' when the fault has no place.
export function faultExcerpt(text, error) {
  const { span } = error;
  const place = faultPlace(error);
  let start, end, begin, under;
  if (span) {
    ({ start, end } = lineAround(text, span.begin));
    begin = span.begin;
    under = Math.max(1, count(text.slice(span.begin, Math.min(span.end, end))));
  } else if (place !== null && (start = lineStart(text, place.line)) >= 0) {
    ({ end } = lineAround(text, start));
    // The reader's column counts characters from 1; 0 stands for the line's start.
    begin = start;
    for (let n = 1; n < place.column && begin < end; ++n) {
      begin += text.codePointAt(begin) > 0xffff ? 2 : 1;
    }
    under = 1;
  } else {
    return '';
  }
  return `${String(place.line).padStart(4)} | ${text.slice(start, end)}\n`
    + `     | ${padding(text.slice(start, begin))}${'^'.repeat(under)}`;
}
