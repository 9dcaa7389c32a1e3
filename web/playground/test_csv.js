// The test table's words as text: the table copied as CSV, and pasted lines read back into
// words and verdicts. Nothing here touches the page.

const VERDICTS = new Map([['accepted', 'accepted'], ['accept', 'accepted'],
                          ['rejected', 'rejected'], ['reject', 'rejected']]);
const RESULTS = new Set(['pass', 'fail']);
const HEADER = 'word,verdict,result';

const verdictOf = (field) => VERDICTS.get(field.trim().toLowerCase()) ?? null;
const isResult = (field) => RESULTS.has(field.trim().toLowerCase());

// A field as CSV writes it: quoted when it holds a quote, a comma or a line break, or starts
// or ends with white space that a reader might trim.
export function csvField(text) {
  if (!/[",\r\n]|^\s|\s$/.test(text)) return text;
  return `"${text.replaceAll('"', '""')}"`;
}

// The table as CSV: a header, then a line a word in the file's order, the word as the file
// holds it (the empty word an empty field), its expected verdict, and whether it passes.
export function csvOf(tests) {
  const lines = [HEADER];
  for (const test of tests) {
    lines.push(`${csvField(test.word)},${test.expected},${test.passed ? 'pass' : 'fail'}`);
  }
  return `${lines.join('\n')}\n`;
}

// The records of CSV text, each a list of { text, quoted } fields. A quoted field may hold
// commas, doubled quotes and line breaks; CRLF, LF and CR end a record.
export function csvRecords(text) {
  const records = [];
  let fields = [];
  let field = { text: '', quoted: false };
  let at = 0;
  const endField = () => {
    fields.push(field);
    field = { text: '', quoted: false };
  };
  while (at < text.length) {
    const c = text[at];
    if (c === '"' && field.text.trim() === '' && !field.quoted) {
      const close = quotedEnd(text, at + 1);
      field = { text: text.slice(at + 1, close).replaceAll('""', '"'), quoted: true };
      at = close + 1;
    } else if (c === ',') {
      endField();
      ++at;
    } else if (c === '\r' || c === '\n') {
      endField();
      records.push(fields);
      fields = [];
      at += c === '\r' && text[at + 1] === '\n' ? 2 : 1;
    } else {
      // Text after a closing quote is kept with the field.
      field.text += c;
      ++at;
    }
  }
  if (field.text !== '' || field.quoted || fields.length > 0) {
    endField();
    records.push(fields);
  }
  return records;
}

// Where the quoted field opened before `from` closes: its closing quote, or the text's end.
function quotedEnd(text, from) {
  let at = from;
  for (;;) {
    const quote = text.indexOf('"', at);
    if (quote < 0) return text.length;
    if (text[quote + 1] !== '"') return quote;
    at = quote + 2;
  }
}

// The words of a pasted text, each { word, verdict }: a line a word, or CSV lines
// `word,verdict` (a third field `pass` or `fail`, as the table is copied, is left out). A line
// whose last field is no verdict is a word, commas and all, and takes `verdict`. Blank lines
// and a first line that is the copied table's header are skipped; an unquoted word is trimmed.
export function pastedWords(text, verdict) {
  const words = [];
  csvRecords(text).forEach((fields, k) => {
    const plain = fields.map((f) => f.text);
    if (k === 0 && [HEADER, 'word,verdict'].includes(plain.join(',').trim().toLowerCase())) return;
    if (fields.length === 1 && !fields[0].quoted && plain[0].trim() === '') return;
    let n = fields.length;
    if (n >= 3 && isResult(plain[n - 1]) && verdictOf(plain[n - 2]) !== null) --n;
    const given = n >= 2 ? verdictOf(plain[n - 1]) : null;
    const wordFields = given === null ? fields.slice(0, n) : fields.slice(0, n - 1);
    const word = wordFields.length === 1 && wordFields[0].quoted ? wordFields[0].text
      : wordFields.map((f) => f.text).join(',').trim();
    words.push({ word, verdict: given ?? verdict });
  });
  return words;
}

// Whether a paste into the new word's box is a list of words rather than one word: it has a
// line break, or its one line ends in a verdict.
export function isWordList(text) {
  if (/[\r\n]./.test(text.replace(/[\r\n]+$/, ''))) return true;
  const [record] = csvRecords(text);
  return record !== undefined && record.length >= 2 && verdictOf(record.at(-1).text) !== null;
}
